// tools/png_rgba.h: RGBA PNG files for pictures that need their transparency (the fonts).
#pragma once
#include "tools/image_write.h"

// An 8-bit RGBA PNG of a depth-4 picture, rows top first; deterministic bytes.
std::vector<uint8_t> png_rgba_bytes(const tool_image *image);
