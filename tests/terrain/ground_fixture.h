// tests/terrain/ground_fixture.h: a small field with solid-colour tile textures, shading and
// its ground textures, for the tests that read back what was rendered.
#pragma once
#include <vector>
#include "gfx/image.h"
#include "gfx/texture.h"
#include "terrain/terrain_textures.h"
#include "tests/terrain/terrain_fixture.h"
#include "tests/terrain/track_fixture.h"

inline unsigned int solid_texture(int r, int g, int b, int a = 255)
{
    std::vector<unsigned char> p(image_chain_pixels(8, 8) * 4);
    for (size_t k = 0; k < p.size(); k += 4) {
        p[k] = (unsigned char)r;
        p[k + 1] = (unsigned char)g;
        p[k + 2] = (unsigned char)b;
        p[k + 3] = (unsigned char)a;
    }
    return (unsigned int)texture_upload(p.data(), 8, 8, 4, 0, 0);
}

// Flat field of 2^n tiles, cell 1 ft; tile type 0 red, 1 blue; shading grey everywhere.
inline terrain *ground_field(int n, int grey = 128)
{
    terrain *t = fixture_terrain(n, 1.0f, [](int, int) { return 0.0f; });
    size_t vertices = (size_t)t->side * t->side;
    t->shading = (uint8_t *)malloc(vertices * 3);
    std::memset(t->shading, grey, vertices * 3);
    t->tile_texture[0] = solid_texture(200, 0, 0);
    t->tile_texture[1] = solid_texture(0, 0, 200);
    t->tile_type_count = 2;
    t->decals = {};
    low_detail_textures_build(t);
    ground_textures_prepare(t);
    return t;
}

// Level 0 of a texture as RGB rows, bottom row (t = 0) first.
inline std::vector<unsigned char> texture_pixels(unsigned int id, int *width)
{
    glBindTexture(GL_TEXTURE_2D, id);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    std::vector<unsigned char> p((size_t)w * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    *width = w;
    return p;
}

// Pixel (x, y) of a texture read with texture_pixels, as {r, g, b}.
inline std::vector<int> texel(const std::vector<unsigned char> &p, int width, int x, int y)
{
    const unsigned char *c = &p[((size_t)y * width + x) * 3];
    return {c[0], c[1], c[2]};
}
