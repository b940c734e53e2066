// gfx/texture_outline.h: for each clamped RGBA texture, the convex outline in texture
// coordinates outside which no sample can have alpha above 0, one per coarsest mip level a
// sample may reach. A sprite drawn as its outline instead of its whole quad shades fewer
// pixels for the same picture: what it leaves out would have blended nothing.
#pragma once

constexpr int TEXTURE_OUTLINE_CORNERS = 8;
constexpr int TEXTURE_OUTLINE_LEVELS = 16;

struct texture_outline_shape {
    int count;                               // corners, 0 when nothing shows at all
    float uv[TEXTURE_OUTLINE_CORNERS][2];    // in order round the outline
};

// Each level's reach two ways: its bounding box, split as a whole quad is, and the octagon,
// fewer pixels but more edges inside it (llvmpipe shades a 4 x 4 block once per triangle
// that touches it, so the octagon pays only on sprites large on the screen).
struct texture_outline_level {
    texture_outline_shape box;      // bottom left (u0, v1), bottom right, top right, top left
    texture_outline_shape octagon;
};

struct texture_outline {
    int known;        // 0: draw the whole quad
    int width, height;  // level 0
    int levels;
    // at[k] holds what levels 0..k can show.
    texture_outline_level at[TEXTURE_OUTLINE_LEVELS];
};

// pixels are level 0 and its chain, 4 bytes a texel; the texture must clamp on both axes.
void texture_outline_note(unsigned id, const unsigned char *pixels, int width, int height);
void texture_outline_forget(unsigned id);  // deleted, animated or not clamped
const texture_outline *texture_outline_of(unsigned id);  // null: draw the whole quad
// The outline for a sprite of the texture when no pixel of it maps more than
// texels_per_pixel level-0 texels; null for the whole quad.
const texture_outline_level *texture_outline_level_for(const texture_outline *o, float texels_per_pixel);
