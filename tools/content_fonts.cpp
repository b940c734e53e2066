// tools/content_fonts.cpp: the three font images drawn from the tool's bitmap alphabet, with the
// marker pixels that the game scans for its glyph cells.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "tools/content.h"
#include "tools/font_glyphs.h"
#include "tools/png_rgba.h"

static const uint8_t MARKER[4] = {255, 0, 255, 255};
static const uint8_t CLEAR[4] = {255, 255, 255, 0};
static const uint8_t INK[4] = {255, 255, 255, 255};

struct font_layout {
    const char *characters;
    int width, rows, cell_height;
    int scale_x, scale_y;  // image pixels per glyph pixel
    int top;               // rows of space above the glyph
    int margin;            // columns of space each side of the glyph
    int cell_width;        // 0: as wide as the glyph's inked columns
    int glyph_rows;        // rows of the alphabet drawn (the digits need no descenders)
};

static void put(tool_image *image, int x, int y, const uint8_t colour[4])
{
    memcpy(image_pixel(image, x, y), colour, 4);
}

// The first and last inked columns; the whole width for a blank glyph.
static void inked_columns(const uint8_t *rows, int count, int *first, int *last)
{
    uint8_t all = 0;
    for (int y = 0; y < count; y++)
        all |= rows[y];
    *first = 0;
    *last = FONT_GLYPH_COLUMNS - 1;
    if (!all)
        return;
    while (!(all & (0x10 >> *first)))
        (*first)++;
    while (!(all & (0x10 >> *last)))
        (*last)--;
}

static int cell_width(const font_layout *f, unsigned char c)
{
    if (f->cell_width)
        return f->cell_width;
    int first, last;
    inked_columns(font_glyph_rows(c), f->glyph_rows, &first, &last);
    return (last - first + 1) * f->scale_x + 2 * f->margin;
}

static void draw_glyph(tool_image *image, const font_layout *f, unsigned char c, int x0, int y0, int w)
{
    const uint8_t *rows = font_glyph_rows(c);
    int first, last;
    inked_columns(rows, f->glyph_rows, &first, &last);
    int inked = (last - first + 1) * f->scale_x;
    int left = x0 + (w - inked) / 2;
    for (int gy = 0; gy < f->glyph_rows; gy++)
        for (int gx = first; gx <= last; gx++) {
            if (!(rows[gy] & (0x10 >> gx)))
                continue;
            for (int dy = 0; dy < f->scale_y; dy++)
                for (int dx = 0; dx < f->scale_x; dx++)
                    put(image, left + (gx - first) * f->scale_x + dx, y0 + f->top + gy * f->scale_y + dy, INK);
        }
}

static std::vector<uint8_t> font_image(const font_layout *f)
{
    tool_image image = image_make(f->width, f->rows * f->cell_height, 4);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++)
            put(&image, x, y, CLEAR);
    int count = (int)strlen(f->characters), done = 0;
    for (int row = 0; row < f->rows; row++) {
        int y0 = row * f->cell_height, x = 0;
        int end = count * (row + 1) / f->rows;
        for (; done < end; done++) {
            unsigned char c = (unsigned char)f->characters[done];
            int w = cell_width(f, c);
            put(&image, x, y0, MARKER);
            draw_glyph(&image, f, c, x, y0, w);
            x += w;
        }
        if (x >= f->width) {
            fprintf(stderr, "qv-data: font row %d is %d pixels, wider than %d\n", row, x, f->width);
            exit(1);
        }
        put(&image, x, y0, MARKER);  // closes the row's last cell
    }
    return png_rgba_bytes(&image);
}

void content_fonts_write(data_set *set)
{
    std::string printable;
    for (int c = '!'; c <= '~'; c++)
        printable += (char)c;
    // One line of text is one 32-pixel row: capitals 21 pixels, descenders below.
    font_layout main_font = {printable.c_str(), 512, 4, 32, 3, 3, 2, 2, 0, FONT_GLYPH_ROWS};
    // Plates are 128 pixels square: two digits fit the wide font, three the condensed one.
    font_layout numbers = {"0123456789", 600, 1, 96, 10, 12, 6, 3, 56, 7};
    font_layout condensed = {"0123456789", 420, 1, 96, 7, 12, 6, 2, 40, 7};
    std::vector<uint8_t> bytes = font_image(&main_font);
    data_set_add(set, "font.png", bytes.data(), bytes.size());
    bytes = font_image(&numbers);
    data_set_add(set, "numbers.png", bytes.data(), bytes.size());
    bytes = font_image(&condensed);
    data_set_add(set, "numbers-condensed.png", bytes.data(), bytes.size());
}
