// tools/content_instruments.cpp: the tachometer dial, the gear digits and the pitboard
// drawn over the race.
#include "tools/content.h"
#include "tools/data_set.h"
#include "tools/font_glyphs.h"
#include "tools/png_rgba.h"
#include <cmath>

static const int TACH_SIZE = 256;
static const int SHIFTER_SIZE = 256;  // a texture's sides are powers of two; the cells are thirds
static const int PITBOARD_SIZE = 256;
static const double PI = 3.14159265358979323846;

static void put(tool_image *image, int x, int y, int r, int g, int b, int a)
{
    if (x < 0 || y < 0 || x >= image->width || y >= image->height)
        return;
    uint8_t *p = image_pixel(image, x, y);
    p[0] = (uint8_t)r, p[1] = (uint8_t)g, p[2] = (uint8_t)b, p[3] = (uint8_t)a;
}

// A glyph of the tool's alphabet scaled up into a box of the picture.
static void draw_glyph(tool_image *image, int code, int left, int top, int scale, int r, int g, int b)
{
    const uint8_t *rows = font_glyph_rows(code);
    for (int row = 0; row < FONT_GLYPH_ROWS; row++)
        for (int col = 0; col < FONT_GLYPH_COLUMNS; col++)
            if (rows[row] & (0x10 >> col))
                for (int y = 0; y < scale; y++)
                    for (int x = 0; x < scale; x++)
                        put(image, left + col * scale + x, top + row * scale + y, r, g, b, 255);
}

// The needle sweeps 270 degrees from 0 (lower left) to 16000 rpm (lower right).
static tool_image tach_image(void)
{
    tool_image image = image_make(TACH_SIZE, TACH_SIZE, 4);
    double c = TACH_SIZE / 2.0 - 0.5;
    for (int y = 0; y < TACH_SIZE; y++)
        for (int x = 0; x < TACH_SIZE; x++) {
            double dx = (x - c) / c, dy = (c - y) / c, d = std::sqrt(dx * dx + dy * dy);
            double angle = std::atan2(dx, dy);  // 0 up, clockwise
            double rpm = (angle / (2.0 * PI) + 0.375) / 4.6875e-05;
            if (d > 1.0)
                continue;
            if (d > 0.94)
                put(&image, x, y, 200, 200, 200, 255);
            else if (d > 0.8 && std::fabs(angle) <= 0.75 * PI + 0.01 &&
                     std::fmod(rpm + 60.0, 1000.0) < 120.0)
                put(&image, x, y, 255, 255, 255, 255);
            else if (d > 0.8 && rpm >= 13000.0 && std::fabs(angle) <= 0.75 * PI)
                put(&image, x, y, 220, 30, 20, 255);
            else
                put(&image, x, y, 20, 20, 24, 200);
        }
    return image;
}

// Cell g (row-major, 3 x 3) shows gear g + 1; the cells past sixth stay clear.
static tool_image shifter_image(void)
{
    tool_image image = image_make(SHIFTER_SIZE, SHIFTER_SIZE, 4);
    int scale = 6, cell = SHIFTER_SIZE / 3;
    for (int g = 0; g < 6; g++) {
        int left = (g % 3) * SHIFTER_SIZE / 3 + (cell - FONT_GLYPH_COLUMNS * scale) / 2;
        int top = (g / 3) * SHIFTER_SIZE / 3 + (cell - 7 * scale) / 2;
        draw_glyph(&image, '1' + g, left, top, scale, 255, 210, 40);
    }
    return image;
}

// A white board with a dark rim; the game shows rows 48..224 of it.
static tool_image pitboard_image(void)
{
    tool_image image = image_make(PITBOARD_SIZE, PITBOARD_SIZE, 4);
    for (int y = 48; y < 224; y++)
        for (int x = 0; x < PITBOARD_SIZE; x++) {
            int rim = x < 6 || x >= PITBOARD_SIZE - 6 || y < 54 || y >= 218;
            if (rim)
                put(&image, x, y, 40, 40, 40, 255);
            else
                put(&image, x, y, 240, 240, 232, 230);
        }
    return image;
}

static void add_png(data_set *set, const char *name, const tool_image &image)
{
    std::vector<uint8_t> bytes = png_rgba_bytes(&image);
    data_set_add(set, name, bytes.data(), bytes.size());
}

void content_instruments_write(data_set *set)
{
    add_png(set, "tach.png", tach_image());
    add_png(set, "shifter.png", shifter_image());
    add_png(set, "pitboard.png", pitboard_image());
}
