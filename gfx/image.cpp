// gfx/image.cpp
#include "gfx/image.h"
#include "gfx/png_file.h"
#include "core/console.h"
#include "core/mem.h"
#include "core/stream.h"
#include <cstdlib>
#include <cstring>

// Reads netpbm and predicted images from streams, and RGBA images from PNG or predicted files,
// into buffers the caller frees. The stream readers check the header's size against the limits and
// the bytes left before they allocate, and samples missing from a slightly short file do not make
// them fail. Where smaller levels are wanted, the buffer is sized by image_chain_pixels and filled
// by image_build_mips, level after level without gaps: 4 x 2 takes 8 + 2 + 1 = 11 pixels. Both
// halve the sides in the same way and must stay in step.
size_t image_chain_pixels(int width, int height)
{
    size_t total = 1;  // the final 1 x 1 level
    size_t w = width > 0 ? width : 1, h = height > 0 ? height : 1;
    while (w * h > 1) {
        total += w * h;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return total;
}

int image_check_size(int width, int height)
{
    if (width >= 1 && height >= 1 && width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE)
        return 1;
    console_printf("Bad image size %d x %d\n", width, height);
    return 0;
}

// A file may be this many bytes short and still be read. An RGB image of 1000 x 1000 needs 3000000
// bytes, so it passes with 1951424 left, while a tiny file whose header claims a huge picture is
// refused before the allocation.
static const long long IMAGE_SHORT_SLACK = 1 << 20;

// The callers count one byte per sample. Decimal samples take at least that, so the test does not
// refuse a complete text file.
int image_check_file_holds(long long needed, long long left, int width, int height)
{
    if (needed <= left + IMAGE_SHORT_SLACK)
        return 1;
    console_printf("Bad image: %d x %d is more than the file holds\n", width, height);
    return 0;
}

// Comment lines may come before every number of a header; -1 when the number is missing.
static int image_read_number(stream *s)
{
    char hash[2];
    // Takes one "#" after any white space and drops the rest of that line. Any other character
    // ends the loop and is left for the number below.
    while (stream_scanf(s, " %1[#]%*[^\n]", hash) == 1) {
    }
    int value;
    if (stream_scanf(s, "%d", &value) != 1)
        return -1;
    return value;
}

// Samples above the maximum are damage; they are held at full strength rather than wrapped.
static unsigned char image_scale_sample(int value, int maximum)
{
    if (value <= 0)
        return 0;
    // With a maximum of 15, a sample of 7 becomes 7 * 255 / 15 = 119, and one of 20 would become
    // 340 and is held at 255.
    long scaled = (long)value * 255 / maximum;
    return scaled > 255 ? 255 : (unsigned char)scaled;
}

// Width, height and maximum of a netpbm header; 0 after a console line when they are bad.
static int netpbm_read_header(stream *s, int *width, int *height, int *maximum)
{
    *width = image_read_number(s);
    *height = image_read_number(s);
    *maximum = image_read_number(s);
    if (*width < 0 || *height < 0 || *maximum < 0)
        return 0;
    if (*maximum == 0) {
        // Every sample would divide by it.
        console_print("Bad image: maximum value 0\n");
        return 0;
    }
    return image_check_size(*width, *height);
}

// Reads count samples into dest, raw ("P5", "P6") or as decimal numbers ("P2", "P3").
static void netpbm_read_samples(stream *s, int raw, unsigned char *dest, size_t count, int maximum)
{
    if (raw) {
        // Exactly one byte, because the first sample may itself have the value of a white space
        // character.
        stream_getc(s);  // the single white space after the maximum
        size_t done = 0;
        while (done < count) {
            // stream_read counts in int, so a larger size_t count is read in pieces of at most 1
            // << 30 bytes.
            int chunk = count - done > (1 << 30) ? (1 << 30) : (int)(count - done);
            int got = stream_read(s, dest + done, chunk);
            if (got <= 0)
                break;
            done += got;
        }
        if (maximum != 255)
            for (size_t i = 0; i < done; i++)
                dest[i] = image_scale_sample(dest[i], maximum);
        return;
    }
    // A missing number comes back as -1, which image_scale_sample turns into 0, so a text that
    // ends early leaves black.
    for (size_t i = 0; i < count; i++)
        dest[i] = image_scale_sample(image_read_number(s), maximum);
}

// chain 0 reads level 0 alone.
static int ppm_read_levels(const char *magic, stream *s, unsigned char **pixels, int *width, int *height, int chain)
{
    int raw = strcmp(magic, "P6") == 0;
    if (!raw && strcmp(magic, "P3") != 0)
        return 0;
    int w, h, maximum;
    if (!netpbm_read_header(s, &w, &h, &maximum) ||
        !image_check_file_holds((long long)w * h * 3, stream_bytes_left_max(s), w, h))
        return 0;
    size_t bytes = (chain ? image_chain_pixels(w, h) : (size_t)w * h) * 3;
    unsigned char *data = (unsigned char *)mem_alloc(bytes);
    memset(data, 0, bytes);  // what a short file does not supply stays black
    netpbm_read_samples(s, raw, data, (size_t)w * h * 3, maximum);
    if (chain)
        image_build_mips_rgb(data, w, h);
    *pixels = data;
    *width = w;
    *height = h;
    return 1;
}

int ppm_read(const char *magic, stream *s, unsigned char **pixels, int *width, int *height)
{
    return ppm_read_levels(magic, s, pixels, width, height, 1);
}

int pgm_read(stream *s, unsigned char **pixels, int *width, int *height)
{
    char magic[16];
    if (stream_scanf(s, "%15s", magic) != 1)
        return 0;
    int raw = strcmp(magic, "P5") == 0;
    if (!raw && strcmp(magic, "P2") != 0)
        return 0;
    int w, h, maximum;
    if (!netpbm_read_header(s, &w, &h, &maximum) ||
        !image_check_file_holds((long long)w * h, stream_bytes_left_max(s), w, h))
        return 0;
    // Room for level 0 alone: image_build_mips would write past the end of this buffer.
    size_t bytes = (size_t)w * h;
    unsigned char *data = (unsigned char *)mem_alloc(bytes);
    memset(data, 0, bytes);
    netpbm_read_samples(s, raw, data, bytes, maximum);
    *pixels = data;
    *width = w;
    *height = h;
    return 1;
}

// Here p is one channel of the pixel being decoded, with the left neighbour depth bytes back and
// the one above row_bytes back. Both must be decoded already, which the row by row order of the
// caller ensures. Inside the image the guess is left + above - above left, held to a byte: 100 +
// 120 - 90 gives 130, and 250 + 240 - 200 = 290 gives 255.
static int pred_predict(const unsigned char *p, int x, int y, int row_bytes, int depth)
{
    if (x == 0 && y == 0)
        return 0;
    if (y == 0)
        return p[-depth];
    if (x == 0)
        return p[-row_bytes];
    int guess = p[-depth] + p[-row_bytes] - p[-row_bytes - depth];
    return guess < 0 ? 0 : guess > 255 ? 255 : guess;
}

// The file stores channels bytes per pixel and the caller gets depth. Reading "W7" at depth 3
// skips the fourth residual of a pixel; a channel the file lacks has residual 0.
static int pred_read_levels(const char *magic, stream *s, unsigned char **pixels, int *width, int *height, int depth,
                            int chain)
{
    int channels;
    if (strcmp(magic, "W6") == 0)
        channels = 3;
    else if (strcmp(magic, "W7") == 0)
        channels = 4;
    else
        return 0;
    if (depth != 3 && depth != 4)
        return 0;
    int w = image_read_number(s);
    int h = image_read_number(s);
    if (w < 0 || h < 0 || !image_check_size(w, h) ||
        !image_check_file_holds((long long)w * h * channels, stream_bytes_left_max(s), w, h))
        return 0;
    stream_getc(s);  // the one white space after the height

    size_t bytes = (chain ? image_chain_pixels(w, h) : (size_t)w * h) * depth;
    unsigned char *data = (unsigned char *)mem_alloc(bytes);
    memset(data, 0, bytes);
    unsigned char *residuals = (unsigned char *)mem_alloc((size_t)w * channels);
    int row_bytes = w * depth;
    for (int y = 0; y < h; y++) {
        // Cleared for each row, so that a row cut short goes on from its predictions with
        // residuals of 0 and not with those of the row above.
        memset(residuals, 0, (size_t)w * channels);
        int got = stream_read(s, residuals, w * channels);
        if (got <= 0)
            break;  // the rest stays as allocated
        for (int x = 0; x < w; x++) {
            unsigned char *p = data + (size_t)y * row_bytes + (size_t)x * depth;
            for (int c = 0; c < depth; c++) {
                int residual = c < channels ? residuals[x * channels + c] : 0;
                // The sum wraps at 256, which lets a residual lower the guess: 130 with a residual
                // of 255 is 385, stored as 129.
                p[c] = (unsigned char)(pred_predict(p + c, x, y, row_bytes, depth) + residual);
            }
        }
        if (got < w * channels)
            break;
    }
    free(residuals);
    if (chain)
        image_build_mips(data, w, h, depth, 0);
    *pixels = data;
    *width = w;
    *height = h;
    return 1;
}

int pred_image_read(const char *magic, stream *s, unsigned char **pixels, int *width, int *height, int depth)
{
    return pred_read_levels(magic, s, pixels, width, height, depth, 1);
}

// The magic is taken off the stream here and handed on, because the readers below start at the
// header's numbers.
static int read_rgb_levels(stream *s, unsigned char **pixels, int *width, int *height, int chain)
{
    char magic[16];
    if (stream_scanf(s, "%15s", magic) != 1)
        return 0;
    if (strcmp(magic, "P3") == 0 || strcmp(magic, "P6") == 0)
        return ppm_read_levels(magic, s, pixels, width, height, chain);
    if (strcmp(magic, "W6") == 0 || strcmp(magic, "W7") == 0)
        return pred_read_levels(magic, s, pixels, width, height, 3, chain);
    return 0;
}

int image_read_rgb(stream *s, unsigned char **pixels, int *width, int *height)
{
    return read_rgb_levels(s, pixels, width, height, 1);
}

int image_read_rgb_top(stream *s, unsigned char **pixels, int *width, int *height)
{
    return read_rgb_levels(s, pixels, width, height, 0);
}

int image_read_rgba(const char *path, unsigned char **pixels, int *width, int *height)
{
    unsigned char *data;
    int w, h, depth;
    if (png_read(path, &data, &w, &h, &depth)) {
        if (depth == 4) {
            *pixels = data;
        } else {
            // Room for the whole chain, but only level 0 is filled. The smaller levels stay zero
            // until the caller runs image_build_mips_rgba.
            size_t bytes = image_chain_pixels(w, h) * 4;
            unsigned char *wide = (unsigned char *)mem_alloc(bytes);
            memset(wide, 0, bytes);
            for (size_t i = 0; i < (size_t)w * h; i++) {
                memcpy(wide + i * 4, data + i * 3, 3);
                wide[i * 4 + 3] = 255;
            }
            free(data);
            *pixels = wide;
        }
        *width = w;
        *height = h;
        return 1;
    }
    stream *s = stream_open(path, "rb");
    if (!s)
        return 0;
    char magic[16];
    int ok = 0;
    // Opened afresh, so the magic is read from the start of the file. Netpbm pictures are not
    // accepted on this path.
    if (stream_scanf(s, "%15s", magic) == 1 && (strcmp(magic, "W6") == 0 || strcmp(magic, "W7") == 0))
        ok = pred_image_read(magic, s, pixels, width, height, 4);
    stream_close(s);
    return ok;
}

// A weight of 0 (all transparent) or full (all opaque) would add nothing: average plainly.
static unsigned char reduce_weighted(const unsigned char *const *p, int n, int c, int total, int full)
{
    int sum = 0;
    if (total == 0 || total == full) {
        for (int i = 0; i < n; i++)
            sum += p[i][c];
        return (unsigned char)(sum / n);
    }
    // Weighting by alpha keeps the hidden colour of transparent pixels out. A value of 200 at
    // alpha 255 beside 0 at alpha 0 gives 200 * 255 / 255 = 200, where the plain average would be
    // 100.
    for (int i = 0; i < n; i++)
        sum += p[i][c] * p[i][3];
    return (unsigned char)(sum / total);
}

static void reduce_rgba(const unsigned char *const *p, int n, int flags, unsigned char *out)
{
    int total = 0, largest = 0;
    for (int i = 0; i < n; i++) {
        total += p[i][3];
        if (p[i][3] > largest)
            largest = p[i][3];
    }
    for (int c = 0; c < 3; c++)
        out[c] = reduce_weighted(p, n, c, total, 255 * n);
    // For alphas 255, 0, 0 and 0 the average is 63, while IMAGE_MAX_ALPHA keeps 255, so thin
    // opaque parts do not fade in the smaller levels.
    out[3] = (unsigned char)((flags & IMAGE_MAX_ALPHA) ? largest : total / n);
}

// The RGBA reduction of a level one pixel wide or high, of length pixels.
static void image_reduce_row(unsigned char *level, int length, int flags)
{
    unsigned char *out = level + (size_t)length * 4;
    // Pairs of pixels, eight bytes apart. The last pixel of an odd length is left out: 5 pixels
    // give 2.
    for (int i = 0; i < length / 2; i++) {
        const unsigned char *pair[2] = {level + (size_t)i * 8, level + (size_t)i * 8 + 4};
        reduce_rgba(pair, 2, flags, out + (size_t)i * 4);
    }
}

// Writes the next level directly behind this one, so the buffer must have room there. An odd last
// column or row is left out: 5 x 3 becomes 2 x 1 from the 4 x 2 pixels at the top left. A 1 x 1
// level has no successor.
void image_reduce(unsigned char *level, int width, int height, int depth, int flags)
{
    if (width <= 1 && height <= 1)
        return;
    // RGBA strips go their own way because their colours are weighted by alpha; other depths are
    // averaged channel by channel below.
    if (depth == 4 && (width == 1 || height == 1)) {
        image_reduce_row(level, width == 1 ? height : width, flags);
        return;
    }
    unsigned char *out = level + (size_t)width * height * depth;
    size_t row = (size_t)width * depth;
    if (width == 1 || height == 1) {
        int length = width == 1 ? height : width;
        for (int i = 0; i < length / 2; i++)
            for (int c = 0; c < depth; c++)
                out[(size_t)i * depth + c] =
                    (unsigned char)((level[(size_t)i * 2 * depth + c] + level[((size_t)i * 2 + 1) * depth + c]) / 2);
        return;
    }
    int out_width = width / 2, out_height = height / 2;
    for (int y = 0; y < out_height; y++) {
        for (int x = 0; x < out_width; x++) {
            const unsigned char *a = level + (size_t)(y * 2) * row + (size_t)(x * 2) * depth;
            const unsigned char *block[4] = {a, a + depth, a + row, a + row + depth};
            unsigned char *o = out + ((size_t)y * out_width + x) * depth;
            if (depth == 4) {
                reduce_rgba(block, 4, flags, o);
                continue;
            }
            for (int c = 0; c < depth; c++)
                o[c] = (unsigned char)((block[0][c] + block[1][c] + block[2][c] + block[3][c]) / 4);
        }
    }
}

// Expects level 0 filled and room for image_chain_pixels(width, height) * depth bytes.
void image_build_mips(unsigned char *pixels, int width, int height, int depth, int flags)
{
    int w = width, h = height;
    unsigned char *level = pixels;
    while (w > 1 || h > 1) {
        image_reduce(level, w, h, depth, flags);
        // Steps over the current level before its sides are halved, to where image_reduce has just
        // written. For 4 x 2 at depth 3 the levels start at bytes 0, 24 and 30, and the chain ends
        // at 33.
        level += (size_t)w * h * depth;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
}

void image_build_mips_rgb(unsigned char *pixels, int width, int height)
{
    image_build_mips(pixels, width, height, 3, 0);
}

void image_build_mips_rgba(unsigned char *pixels, int width, int height)
{
    image_build_mips(pixels, width, height, 4, 0);
}
