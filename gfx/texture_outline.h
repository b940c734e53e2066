// gfx/texture_outline.h: for each clamped RGBA texture, the box in texture coordinates
// outside which no sample can have alpha above 0, one per coarsest mip level a sample may
// reach. A sprite drawn as its box instead of its whole quad shades fewer pixels for the same
// picture: what it leaves out would have blended nothing.
#pragma once

constexpr int TEXTURE_OUTLINE_LEVELS = 16;

struct texture_outline_box {
    int empty;           // 1 when nothing shows at all
    float u0, v0, u1, v1;  // u0 <= u1, v0 <= v1, within 0..1
};

struct texture_outline {
    int known;          // 0: draw the whole quad
    int width, height;  // level 0
    int levels;
    // at[k] holds what levels 0..k can show.
    texture_outline_box at[TEXTURE_OUTLINE_LEVELS];
};

// pixels are level 0 and its chain, 4 bytes a texel; the texture must clamp on both axes.
void texture_outline_note(unsigned id, const unsigned char *pixels, int width, int height);
void texture_outline_forget(unsigned id);  // deleted, animated or not clamped
const texture_outline *texture_outline_of(unsigned id);  // null: draw the whole quad
// The box for a sprite of the texture when no pixel of it maps more than texels_per_pixel
// level-0 texels; null for the whole quad.
const texture_outline_box *texture_outline_box_for(const texture_outline *o, float texels_per_pixel);
