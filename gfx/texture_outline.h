// gfx/texture_outline.h: for each clamped RGBA texture, the convex outline in texture
// coordinates outside which no sample can have alpha above 0, one per coarsest mip level a
// sample may reach. A sprite drawn as its outline instead of its whole quad shades fewer
// pixels for the same picture: what it leaves out would have blended nothing.
#pragma once

constexpr int TEXTURE_OUTLINE_CORNERS = 8;
constexpr int TEXTURE_OUTLINE_LEVELS = 16;

struct texture_outline_shape {
    int count;                               // corners, 0 when nothing shows at all
    float uv[TEXTURE_OUTLINE_CORNERS][2];    // counter-clockwise in (u, v)
};

struct texture_outline {
    int known;        // 0: draw the whole quad
    int width, height;  // level 0
    int levels;
    // shapes[k] holds what levels 0..k can show.
    texture_outline_shape shapes[TEXTURE_OUTLINE_LEVELS];
};

// pixels are level 0 and its chain, 4 bytes a texel; the texture must clamp on both axes.
void texture_outline_note(unsigned id, const unsigned char *pixels, int width, int height);
void texture_outline_forget(unsigned id);  // deleted, animated or not clamped
const texture_outline *texture_outline_of(unsigned id);  // null: draw the whole quad
// The shape a sprite of the texture needs when no pixel of it maps more than texels_per_pixel
// level-0 texels; null for the whole quad.
const texture_outline_shape *texture_outline_shape_for(const texture_outline *o, float texels_per_pixel);
