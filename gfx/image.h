// gfx/image.h: pictures in memory with their mip chains, and the netpbm and predictive
// ("W6", "W7") readers.
#pragma once
#include <cstddef>

struct stream;

// Rows top first, left to right, channels red, green, blue (, alpha). The pixels belong to
// the caller (mem_alloc, released with free).
struct image {
    int width;
    int height;
    int depth;  // bytes per pixel: 3 or 4
    unsigned char *pixels;
};

constexpr int IMAGE_MAX_SIDE = 16384;
constexpr int IMAGE_MAX_ALPHA = 1;  // image_reduce flag: a level's alpha is the largest it covers

// Pixels of level 0 and every smaller level down to 1 x 1 (each side halved, at least 1).
size_t image_chain_pixels(int width, int height);
// 1 when both sides are 1..IMAGE_MAX_SIDE; otherwise 0 after a console line.
int image_check_size(int width, int height);
// 1 when a picture whose data take needed bytes can come from a file with left bytes still to
// read; a file may end early (the rest stays as allocated), but never by much more than a
// mebibyte, so a tiny header cannot make a reader allocate and clear a gigabyte. Otherwise 0
// after a console line.
int image_check_file_holds(long long needed, long long left, int width, int height);

// The magic token ("P6", "P3") was read by the caller. RGB with its chain.
int ppm_read(const char *magic, stream *s, unsigned char **pixels, int *width, int *height);
// Reads its own magic ("P5", "P2"); one byte per pixel, no chain.
int pgm_read(stream *s, unsigned char **pixels, int *width, int *height);
// "W6" or "W7", whose magic the caller read, into depth (3 or 4) bytes per pixel with its chain.
int pred_image_read(const char *magic, stream *s, unsigned char **pixels, int *width, int *height, int depth);
// "P3", "P6", "W6" or "W7" as RGB with its chain.
int image_read_rgb(stream *s, unsigned char **pixels, int *width, int *height);
// The same, level 0 alone (width x height x 3 bytes), for pictures that are never textures.
int image_read_rgb_top(stream *s, unsigned char **pixels, int *width, int *height);
// A PNG (RGBA as read, or RGB widened to RGBA with alpha 255 and the chain left to the
// caller), else "W6" or "W7" at depth 4 with its chain.
int image_read_rgba(const char *path, unsigned char **pixels, int *width, int *height);

void image_build_mips_rgb(unsigned char *pixels, int width, int height);
void image_build_mips_rgba(unsigned char *pixels, int width, int height);
void image_build_mips(unsigned char *pixels, int width, int height, int depth, int flags);

// Only the tests call these:
// Writes the next level right after this one.
void image_reduce(unsigned char *level, int width, int height, int depth, int flags);
