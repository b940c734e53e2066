// tools/content_objects.cpp: placed objects the tracks share: hay bales and tuff blocks
// ("objects/..."), with models, textures and collision shapes, and ground decals ("decals/...").
#include "tools/content.h"
#include "tools/mesh_write.h"
#include "tools/noise.h"
#include "tools/sprite_paint.h"
#include <algorithm>
#include <cmath>

// Builds two block-shaped obstacles, each as a mesh, a row of collision spheres and a painted
// texture, plus two see-through ground decals. The hay bale and the tuff block share one builder
// that takes only size, friction and spring, so their looks come from the texture painters.
// Pictures leave through one helper, which picks the file format from the image's depth: four
// channels become W7, otherwise PPM. The name passed in must therefore carry the matching ending.
static void add_image(data_set *set, const char *name, const tool_image *image)
{
    std::vector<uint8_t> bytes = image->depth == 4 ? image_w7_bytes(image) : image_ppm_bytes(image);
    data_set_add(set, name, bytes.data(), bytes.size());
}

// A block of size[0] x size[1] x size[2] feet standing on the ground, centred on x and z,
// with spheres along its length.
static void block_object(data_set *set, const char *base, const float size[3], float friction, float spring)
{
    tool_mesh mesh;
    const float lo[3] = {-size[0] / 2, 0, -size[2] / 2}, hi[3] = {size[0] / 2, size[1], size[2] / 2};
    mesh_box(&mesh, lo, hi, 0, 0, 1, 1);
    data_set_add_text(set, std::string(base) + ".wq", mesh_wq_text(&mesh, 4, 0.1f));
    std::vector<tool_sphere> spheres;
    float r = std::min(size[1], size[2]) / 2;
    // At least two, since the spacing below divides by count - 1. The hay bale has r 0.8, and 4 /
    // 1.2 rounds up to 4 spheres at x -1.2, -0.4, 0.4 and 1.2, so the outer ones just touch the
    // end faces.
    int count = std::max(2, (int)std::ceil(size[0] / (r * 1.5f)));
    for (int i = 0; i < count; i++) {
        float x = -size[0] / 2 + r + (size[0] - 2 * r) * i / (count - 1);
        spheres.push_back({x, r, 0, r, friction, spring, spring / 10});
    }
    data_set_add_text(set, std::string(base) + ".shp", shape_text(spheres));
}

static void hay_texture(data_set *set)
{
    tool_image image = image_make(64, 64, 3);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float straw = noise_value(31, (float)x / 1.5f, (float)y / 7, 0);
            float f = 0.75f + 0.45f * straw + 0.1f * (noise_unit(32, x, y) - 0.5f);
            uint8_t *p = image_pixel(&image, x, y);
            // Two cords, at columns 8-9 and 40-41, flat in colour because they skip the straw
            // factor f.
            int twine = (x % 32 == 8 || x % 32 == 9) ? 1 : 0;
            p[0] = (uint8_t)std::clamp((int)(twine ? 60 : 200 * f), 0, 255);
            p[1] = (uint8_t)std::clamp((int)(twine ? 50 : 170 * f), 0, 255);
            p[2] = (uint8_t)std::clamp((int)(twine ? 40 : 90 * f), 0, 255);
        }
    add_image(set, "objects/haybale.ppm", &image);
}

static void tuff_texture(data_set *set)
{
    tool_image image = image_make(64, 64, 4);
    sprite_rect(&image, 0, 0, 64, 64, {30, 70, 170, 255});
    sprite_rect(&image, 0, 24, 64, 40, {240, 240, 240, 255});
    for (int i = 0; i < 4; i++)  // a row of chevrons, pointing the way on
        sprite_capsule(&image, 6.0f + i * 16, 27, 12.0f + i * 16, 32, 1.6f, {220, 40, 30, 255}),
            sprite_capsule(&image, 12.0f + i * 16, 32, 6.0f + i * 16, 37, 1.6f, {220, 40, 30, 255});
    sprite_grain(&image, 33, 0.15f);
    // The painters above worked on four channels. Alpha is dropped here because add_image would
    // otherwise write W7 bytes under the ".ppm" name.
    tool_image rgb = image_make(64, 64, 3);
    for (size_t i = 0, k = 0; i < image.pixels.size(); i += 4)
        for (int c = 0; c < 3; c++)
            rgb.pixels[k++] = image.pixels[i + c];
    add_image(set, "objects/tuffblock.ppm", &rgb);
}

static void decal_textures(data_set *set)
{
    // Braking ruts: two dark bands of tread marks fading at their ends.
    tool_image ruts = image_make(64, 64, 4);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float band = std::min(std::fabs(x - 20.5f), std::fabs(x - 43.5f));
            // Each band is solid within 3.5 pixels of its centre and gone at 5.5. Every other
            // group of three rows is stronger, 0.85 against 0.55, which makes the tread.
            float a = std::clamp((5.5f - band) / 2, 0.0f, 1.0f) * (0.55f + 0.3f * ((y / 3) & 1));
            a *= noise_smoothstep(0, 10, (float)y) * noise_smoothstep(64, 54, (float)y);
            uint8_t *p = image_pixel(&ruts, x, y);
            p[0] = 46, p[1] = 30, p[2] = 20, p[3] = (uint8_t)(a * 200);
        }
    add_image(set, "decals/ruts.w7", &ruts);
    // Painted line across the start: a lime stripe with worn edges.
    tool_image line = image_make(64, 64, 4);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float wear = noise_fbm(34, (float)x / 6, (float)y / 6, 3);
            // The stripe is full within 12 rows of the middle and gone at 14. Wear below about
            // 0.18 leaves bare ground, and above about 0.64 solid paint.
            float a = std::clamp((14 - std::fabs(y - 31.5f)) / 2, 0.0f, 1.0f) * std::clamp(wear * 2.2f - 0.4f, 0.0f, 1.0f);
            uint8_t *p = image_pixel(&line, x, y);
            p[0] = 235, p[1] = 240, p[2] = 225, p[3] = (uint8_t)(a * 230);
        }
    add_image(set, "decals/startline.w7", &line);
}

void content_objects_write(data_set *set)
{
    const float hay[3] = {4.0f, 1.6f, 1.8f}, tuff[3] = {3.0f, 1.2f, 1.2f};
    block_object(set, "objects/haybale", hay, 0.6f, 15000);
    block_object(set, "objects/tuffblock", tuff, 0.4f, 20000);
    hay_texture(set);
    tuff_texture(set);
    decal_textures(set);
}
