// tools/ground_paint.h: ground tile textures that tile seamlessly where the game draws them.
#pragma once
#include "tools/image_write.h"
#include <cstdint>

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
