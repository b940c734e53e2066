// frontend/instruments_mask.cpp
#include "frontend/instruments_mask.h"
#include "frontend/cameras.h"
#include "frontend/instruments.h"
#include "gfx/gl_ext.h"
#include "gfx/texture.h"
#include "gfx/view_state.h"
#include "terrain/terrain.h"
#include "track/track.h"
#include <cmath>
#include <vector>

int hud_mask_frame = 0;

// The dust's half-resolution layer takes the scene's depth a layer pixel (two pixels) at a
// time and is filtered back over it: a masked depth reaches two layer pixels further.
static const int LAYER_REACH = 4;

static unsigned checked_texture = 0;
static int checked_generation = -1;
static int checked_opaque = 0;

// Clamping to the border or plain GL_CLAMP blends the edge texels with the border colour.
static int wrap_reaches_border(GLint wrap) { return wrap != GL_REPEAT && wrap != GL_CLAMP_TO_EDGE; }

// No level holds a texel below full alpha and no edge blends with a translucent border.
static int texture_opaque(unsigned texture)
{
    texture_bind(texture);
    GLint wrap_s = 0, wrap_t = 0, alpha_bits = 0;
    float border[4] = {0, 0, 0, 0};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    if ((wrap_reaches_border(wrap_s) || wrap_reaches_border(wrap_t)) && border[3] < 1.0f)
        return 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alpha_bits);
    if (alpha_bits == 0)
        return 1;  // RGB: alpha 1 everywhere
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    int opaque = 1;
    std::vector<unsigned char> alpha;
    for (int level = 0; level < 32 && opaque; level++) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        if (w <= 0 || h <= 0)
            break;
        alpha.assign((size_t)w * h, 0);
        glGetTexImage(GL_TEXTURE_2D, level, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
        for (unsigned char a : alpha)
            opaque = opaque && a == 255;
    }
    glPopClientAttrib();
    return opaque;
}

int hud_map_opaque(void)
{
    if (!track_map_texture)
        return 0;
    if (track_map_texture != checked_texture || texture_generation != checked_generation) {
        checked_opaque = texture_opaque(track_map_texture);
        checked_texture = track_map_texture;
        checked_generation = texture_generation;
    }
    return checked_opaque;
}

int hud_map_pixels(int width, int height, hud_rect *out)
{
    // The map's square reaches the top-right corner of the view plane (z = -1), which the
    // scene's projection spreads over the window.
    float side = view_half_height * HUD_MAP_SCALE;
    float left = (1.0f - 0.5f * side / view_half_width) * (float)width;
    float bottom = (1.0f - 0.5f * side / view_half_height) * (float)height;
    out->x0 = (int)ceilf(left);
    out->y0 = (int)ceilf(bottom);
    out->x1 = width;
    out->y1 = height;
    return out->x0 < out->x1 && out->y0 < out->y1;
}

int hud_mask_scene(const float position[3], const float orientation[9])
{
    hud_rect r;
    if (!hud_mask_frame || !track_map_texture || !track_terrain || track_terrain->field_size <= 0.0f ||
        !hud_map_pixels(screen_width, screen_height, &r) || !hud_map_opaque())
        return 0;
    r.x0 += LAYER_REACH;
    r.y0 += LAYER_REACH;
    // A flare reads the colour and depth the scene left at its light's pixel.
    if (r.x0 >= r.x1 || r.y0 >= r.y1 || lens_flares_read_within(position, orientation, r.x0, r.y0, r.x1, r.y1))
        return 0;
    glPushAttrib(GL_SCISSOR_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    glDepthMask(GL_TRUE);
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glPopAttrib();
    return (r.x1 - r.x0) * (r.y1 - r.y0);
}
