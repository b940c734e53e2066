// tools/sprite_paint.h: soft-edged shapes painted into RGBA pictures (billboards, decals).
#pragma once
#include "tools/image_write.h"
#include <cstdint>

struct sprite_colour {
    uint8_t r, g, b, a;
};

// Pixel coordinates, y down. Edges fade over one pixel; colour is laid over what is there.
void sprite_ellipse(tool_image *image, float cx, float cy, float rx, float ry, sprite_colour c);
void sprite_capsule(tool_image *image, float x0, float y0, float x1, float y1, float radius, sprite_colour c);
void sprite_rect(tool_image *image, float x0, float y0, float x1, float y1, sprite_colour c);
// Multiplies the colour (not alpha) by 1 + amount * (noise - 0.5): texture on flat paint.
void sprite_grain(tool_image *image, uint32_t seed, float amount);
