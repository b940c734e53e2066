// gfx/font.cpp: finding the glyph cells of a font image, the three fonts, and painting
// numbers into pixel buffers for the number plates.
#include "gfx/font.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "gfx/image.h"
#include "gfx/texture.h"
#include "gfx/texture_hooks.h"

// Cuts a font image into character cells by looking for pixels with the colour of its top left
// pixel: those in column 0 start the rows, those along the top of a row divide its cells.
// font_load finds the cells first, then clears the markers and builds the smaller levels.
// font_load_all turns font_main into a texture and drops its pixels, while the two number fonts
// keep theirs. text_render_pixels measures a text, chooses between these two fonts and blends the
// cells into the caller's buffer.
static const float NO_CELL_ADVANCE = 2.0f / 3.0f;

static void font_clear(font *f);

static font font_cleared(void)
{
    font f;
    font_clear(&f);
    return f;
}

// Cleared from the start, so widths answer 2/3 per character before the fonts are loaded.
font font_main = font_cleared();
font font_numbers = font_cleared();
font font_numbers_condensed = font_cleared();

static void font_clear(font *f)
{
    f->texture = 0;
    f->pixels = nullptr;
    f->width = 0;
    f->height = 0;
    memset(f->glyph, 0, sizeof f->glyph);
    for (int c = 0; c < 256; c++)
        f->advance[c] = NO_CELL_ADVANCE;
}

// The colour is a copy of the top left pixel with its alpha, so a pixel that differs in alpha
// alone is no marker.
struct marker_scan {
    const unsigned char *pixels;
    int width, height;
    unsigned char colour[4];
};

static int is_marker(const marker_scan *m, int x, int y)
{
    return memcmp(m->pixels + ((size_t)y * m->width + x) * 4, m->colour, 4) == 0;
}

// The first marker of row y after x, or the width.
static int next_marker_x(const marker_scan *m, int x, int y)
{
    for (x++; x < m->width; x++)
        if (is_marker(m, x, y))
            return x;
    return m->width;
}

// The first row top in column 0 below y, or the height.
static int next_marker_y(const marker_scan *m, int y)
{
    for (y++; y < m->height; y++)
        if (is_marker(m, 0, y))
            return y;
    return m->height;
}

// Gives the characters their cells from left to right, then row by row. With markers at x = 0, 10
// and 24 and the next row at y = 16, the first two characters get cells 10 and 14 pixels wide and
// advances of 10 / 16 = 0.625 and 0.875. The strip after the marker at 24 is no cell, because
// reaching the image width moves on to the next row. A row without a second marker gives one cell
// of the full width.
static void font_find_cells(font *f, const marker_scan *m, const char *characters)
{
    int y0 = 0, y1 = next_marker_y(m, 0);
    int x0 = 0, x1 = next_marker_x(m, 0, 0);
    for (const unsigned char *c = (const unsigned char *)characters; *c; c++) {
        if (x1 == m->width) {
            // Past the last cell of the bottom row the list starts over at the top row.
            y0 = y1 == m->height ? 0 : y1;
            x0 = 0;
            x1 = next_marker_x(m, 0, y0);
            y1 = next_marker_y(m, y0);
        }
        f->glyph[*c][0] = (float)x0 / (float)m->width;
        f->glyph[*c][1] = (float)y0 / (float)m->height;
        f->glyph[*c][2] = (float)x1 / (float)m->width;
        f->glyph[*c][3] = (float)y1 / (float)m->height;
        f->advance[*c] = (float)(x1 - x0) / (float)(y1 - y0);
        x0 = x1;
        x1 = next_marker_x(m, x1, y0);
    }
    // The space has no cell in the lists font_load_all passes, just this advance. In the digit
    // fonts the dash has none either, so both stay at 2/3.
    f->advance[' '] = f->advance['-'];
}

// The first pass leaves column 0 alone because it finds the rows by the markers there; the second
// then clears those, top to bottom.
static void font_clear_markers(marker_scan *m, unsigned char *pixels)
{
    static const unsigned char CLEAR[4] = {255, 255, 255, 0};
    for (int y = 0; y < m->height; y = next_marker_y(m, y))
        for (int x = next_marker_x(m, 0, y); x < m->width; x = next_marker_x(m, x, y))
            memcpy(pixels + ((size_t)y * m->width + x) * 4, CLEAR, 4);
    for (int y = next_marker_y(m, 0); y < m->height; y = next_marker_y(m, y))
        memcpy(pixels + (size_t)y * m->width * 4, CLEAR, 4);
    memcpy(pixels, CLEAR, 4);  // last: it is the marker colour of the whole pass
}

// The old pixels pointer is overwritten, not freed, so a caller that loads a font again frees its
// pixels first, as font_load_all does. On success the font owns the new buffer.
void font_load(font *f, const char *path, const char *characters)
{
    font_clear(f);
    unsigned char *pixels;
    int width, height;
    if (!image_read_rgba(path, &pixels, &width, &height))
        return;
    marker_scan m;
    m.pixels = pixels;
    m.width = width;
    m.height = height;
    memcpy(m.colour, pixels, 4);
    font_find_cells(f, &m, characters);
    font_clear_markers(&m, pixels);
    // Built after the markers are cleared, or their colour would be averaged into the smaller
    // levels.
    image_build_mips_rgba(pixels, width, height);
    f->pixels = pixels;
    f->width = width;
    f->height = height;
}

void font_load_all(void)
{
    font_load(&font_main, "@font.png", "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                       "abcdefghijklmnopqrstuvwxyz{|}~");
    if (font_main.pixels) {
        font_main.texture = texture_create(font_main.pixels, font_main.width, font_main.height, 4);
        free(font_main.pixels);
        font_main.pixels = nullptr;
    }
    // A second start (the tests make several) gives back the pictures of the first.
    free(font_numbers.pixels);
    free(font_numbers_condensed.pixels);
    font_load(&font_numbers, "@numbers.png", "0123456789");
    font_load(&font_numbers_condensed, "@numbers-condensed.png", "0123456789");
}

struct pixel_box {
    int x0, y0, x1, y1;
};

// The cell in whole pixels. The fractions came from whole pixels, so a product a hair below
// one still means that pixel, not the one before it.
static pixel_box font_box(const font *f, unsigned char c)
{
    const float *g = f->glyph[c];
    // A product of 48.9999 becomes about 49.0009 and truncates to 49, where the bare product would
    // give 48.
    const float near = 1.0f / 1024.0f;
    pixel_box box;
    box.x0 = (int)(g[0] * (float)f->width + near);
    box.y0 = (int)(g[1] * (float)f->height + near);
    box.x1 = (int)(g[2] * (float)f->width + near);
    box.y1 = (int)(g[3] * (float)f->height + near);
    return box;
}

// Adds up the same whole-pixel widths that text_render_pixels later steps by, so the centring
// matches what is painted. A character without a cell has an empty box and adds nothing.
static void font_measure(const font *f, const char *text, int *total, int *tallest)
{
    *total = 0;
    *tallest = 0;
    for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
        pixel_box box = font_box(f, *c);
        *total += box.x1 - box.x0;
        if (box.y1 - box.y0 > *tallest)
            *tallest = box.y1 - box.y0;
    }
}

// Truncates and keeps the low eight bits, so the value has to be within 0 to 1: 0.5 gives 127 and
// 1.0 gives 255, but 1.01 gives 257, which wraps to 1.
static unsigned char blend_channel(float value)
{
    return (unsigned char)((int)(value * 255.0f) & 255);
}

// Clips pixel by pixel against both the font image and the buffer, so x and y may be negative. The
// alpha is weighted by itself, as in GL's plain source alpha blending: a strength of 0.5 over an
// opaque pixel leaves 0.25 + 0.5 = 0.75, stored as 191.
static void paint_box(unsigned char *buffer, int width, int height, const font *f, pixel_box box, int x, int y,
                      const float tint[4])
{
    for (int sy = box.y0; sy < box.y1; sy++) {
        int dy = y + sy - box.y0;
        if (sy < 0 || sy >= f->height || dy < 0 || dy >= height)
            continue;
        for (int sx = box.x0; sx < box.x1; sx++) {
            int dx = x + sx - box.x0;
            if (sx < 0 || sx >= f->width || dx < 0 || dx >= width)
                continue;
            const unsigned char *s = f->pixels + ((size_t)sy * f->width + sx) * 4;
            unsigned char *d = buffer + ((size_t)dy * width + dx) * 4;
            float sa = (float)s[3] / 255.0f * tint[3];
            for (int i = 0; i < 3; i++)
                d[i] = blend_channel((float)s[i] / 255.0f * tint[i] * sa + (float)d[i] / 255.0f * (1 - sa));
            d[3] = blend_channel(sa * sa + (float)d[3] / 255.0f * (1 - sa));
        }
    }
}

void text_render_pixels(unsigned char *buffer, int width, int height, float r, float g, float b, float a,
                        const char *text)
{
    if (!font_numbers.pixels)
        return;
    const font *f = &font_numbers;
    int total, tallest;
    font_measure(f, text, &total, &tallest);
    // A text may be up to an eighth wider than the buffer before the condensed font is used. At a
    // width of 64 the limit is 72: a text of 70 pixels starts at x = 32 - 35 = -3 and loses its
    // edges in paint_box, one of 73 is measured again in the condensed font.
    if (width * 9 / 8 < total && font_numbers_condensed.pixels) {
        f = &font_numbers_condensed;
        font_measure(f, text, &total, &tallest);
    }
    const float tint[4] = {r, g, b, a};
    int x = width / 2 - total / 2, y = height / 2 - tallest / 2;
    for (const unsigned char *c = (const unsigned char *)text; *c; c++) {
        pixel_box box = font_box(f, *c);
        paint_box(buffer, width, height, f, box, x, y, tint);
        x += box.x1 - box.x0;
    }
}

// Answers 0 with the pixels untouched while the number font is not loaded, else paints in opaque
// white and answers 1.
int texture_text_paint(unsigned char *pixels, int width, int height, const char *text)
{
    if (!font_numbers.pixels)
        return 0;
    text_render_pixels(pixels, width, height, 1, 1, 1, 1, text);
    return 1;
}
