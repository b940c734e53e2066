// tools/ground_paint.h: ground tile textures that tile seamlessly where the game draws them.
#pragma once
#include "tools/image_write.h"
#include <cstdint>
#include <string>

struct ground_style {
    uint32_t seed;
    uint8_t dark[3], light[3];  // the colour range of the ground's mottling
    int mottle;                 // noise cells across the repeat (larger: finer)
    float speckle;              // 0..1 strength of the per-pixel grain
    float stones;               // 0..1 share of cells that hold a pebble
    float blades;               // 0..1 strength of upright grass streaks
};

// Only the inner 7/8 of a tile texture is drawn, tile against tile, so the picture repeats
// with a period of 7/8 of its side, starting 1/16 in.
tool_image ground_paint(const ground_style *style, int size);

// A transition tile between two ground textures of one size: corner k (bit k of mask) shows
// b where set, else a. Bit 0 is the corner toward +x and +z (right, bottom), bit 1 -x and +z,
// bit 2 +x and -z, bit 3 -x and -z. Along an edge the blend depends only on that edge's two
// corners, so neighbouring tiles meet without a seam.
tool_image ground_transition_paint(const tool_image *a, const tool_image *b, int mask);
// The tile texture name "A-B-cccc" the tile types decode (corners from bit 3 down to bit 0).
std::string ground_transition_name(const char *a, const char *b, int mask);
