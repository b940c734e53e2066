// gfx/png_file.h: PNG pictures through libpng on the game's streams (archives, gzip).
#pragma once

// Text chunk keys that say how the mip chain is made.
constexpr const char *PNG_KEY_MAX_ALPHA = "[mip_max_alpha]";
constexpr const char *PNG_KEY_CUSTOM_MIPS = "[mip_custom]";

// RGB or RGBA (depth 3 or 4) with the mip chain after level 0; a "[mip_custom]" picture
// comes back as its top level (height two thirds of the file's) with its own levels.
int png_read(const char *path, unsigned char **pixels, int *width, int *height, int *depth);
// One 16-bit little-endian grey sample per pixel, rows top first, no chain; 8-bit pictures
// are widened to v x 257.
int png_read_grey16(const char *path, unsigned short **samples, int *width, int *height);
// 16-bit grey, samples little-endian in memory, rows top first.
int png_write_grey16(const char *path, const unsigned short *samples, int width, int height);
// 8-bit RGB; the rows in memory are bottom-up, as the frame buffer is read.
int png_write_rgb(const char *path, const unsigned char *pixels, int width, int height);
