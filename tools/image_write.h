// tools/image_write.h: the image files the data tool writes (PPM, PGM, W7), as bytes.
#pragma once
#include <cstdint>
#include <vector>

// An RGB or RGBA picture, rows top first.
struct tool_image {
    int width = 0, height = 0, depth = 3;  // depth 3 (RGB) or 4 (RGBA)
    std::vector<uint8_t> pixels;
};

tool_image image_make(int width, int height, int depth);
uint8_t *image_pixel(tool_image *image, int x, int y);
std::vector<uint8_t> image_ppm_bytes(const tool_image *image);  // "P6", RGB only
std::vector<uint8_t> image_pgm_bytes(int width, int height, const uint8_t *grey);  // "P5"
std::vector<uint8_t> image_w7_bytes(const tool_image *image);   // "W7", RGBA only
// An 8-bit RGB PNG made by the game's own writer; the tool stops when it cannot be made.
std::vector<uint8_t> image_png_bytes(const tool_image *image);
