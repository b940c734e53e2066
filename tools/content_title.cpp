// tools/content_title.cpp: the title picture of the loading screen ("title.ppm"): the name
// over a dusk sky, a hill and a dirt track running into it; and the game's desktop icon, the
// same scene under the name's first letter.
#include "tools/content.h"
#include "tools/font_glyphs.h"
#include "tools/image_write.h"
#include "tools/png_rgba.h"
#include <cmath>
#include <cstring>

static const int TITLE_SIZE = 256;
static const int LETTER_SCALE = 6;
static const int ICON_LETTER_SCALE = 22;

static void put(tool_image *image, int x, int y, int r, int g, int b)
{
    if (x < 0 || y < 0 || x >= image->width || y >= image->height)
        return;
    uint8_t *p = image_pixel(image, x, y);
    p[0] = (uint8_t)r;
    p[1] = (uint8_t)g;
    p[2] = (uint8_t)b;
}

// A letter of the tool's alphabet, each cell a square block, with a dark shadow.
static void letter(tool_image *image, int code, int x0, int y0, int scale)
{
    const uint8_t *rows = font_glyph_rows(code);
    for (int pass = 0; pass < 2; pass++)
        for (int row = 0; row < FONT_GLYPH_ROWS; row++)
            for (int col = 0; col < FONT_GLYPH_COLUMNS; col++) {
                if (!(rows[row] & (0x10 >> col)))
                    continue;
                int off = pass == 0 ? scale / 2 : 0;
                for (int dy = 0; dy < scale; dy++)
                    for (int dx = 0; dx < scale; dx++) {
                        int x = x0 + col * scale + dx + off, y = y0 + row * scale + dy + off;
                        if (pass == 0)
                            put(image, x, y, 30, 18, 10);
                        else
                            put(image, x, y, 250, 200 - dy * 48 / scale, 60);
                    }
            }
}

static tool_image title_scene(void)
{
    tool_image image = image_make(TITLE_SIZE, TITLE_SIZE, 3);
    for (int y = 0; y < TITLE_SIZE; y++)
        for (int x = 0; x < TITLE_SIZE; x++) {
            float t = (float)y / TITLE_SIZE;
            // Dusk sky, then a green hill whose crest is a slow wave, then the dirt.
            float crest = 150 + 14 * sinf(x * 0.031f) + 6 * sinf(x * 0.11f + 1.0f);
            if (y < crest)
                put(&image, x, y, (int)(40 + 160 * t), (int)(60 + 90 * t), (int)(120 + 40 * t));
            else
                put(&image, x, y, 50 + (x * 7 + y * 3) % 23, 110 + (x * 5 + y * 11) % 31, 40);
        }
    // The track: a band narrowing toward the hill, brown with darker ruts.
    for (int y = 170; y < TITLE_SIZE; y++) {
        float half = 6 + (y - 170) * 1.1f, centre = 128 + (y - 170) * 0.35f;
        for (int x = (int)(centre - half); x <= (int)(centre + half); x++) {
            int rut = std::fabs(std::fabs(x - centre) - half * 0.4f) < 1.5f;
            put(&image, x, y, rut ? 90 : 140, rut ? 60 : 95, rut ? 35 : 55);
        }
    }
    return image;
}

void content_title_write(data_set *set)
{
    tool_image image = title_scene();
    const char *name = "QORVANE";
    int n = (int)strlen(name), step = (FONT_GLYPH_COLUMNS + 1) * LETTER_SCALE;
    int x0 = (TITLE_SIZE - (n * step - LETTER_SCALE)) / 2;
    for (int i = 0; i < n; i++)
        letter(&image, name[i], x0 + i * step, 48, LETTER_SCALE);
    std::vector<uint8_t> bytes = image_ppm_bytes(&image);
    data_set_add(set, "title.ppm", bytes.data(), bytes.size(), 0);
}

std::vector<uint8_t> content_icon_png(int size)
{
    tool_image scene = title_scene();
    int width = FONT_GLYPH_COLUMNS * ICON_LETTER_SCALE;
    letter(&scene, 'Q', (TITLE_SIZE - width) / 2, 20, ICON_LETTER_SCALE);
    // Each icon pixel averages the scene's pixels whose centres fall in it; the corners are
    // rounded off, with one pixel of soft edge.
    tool_image icon = image_make(size, size, 4);
    float step = (float)TITLE_SIZE / size, radius = size * 0.14f;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            int sum[3] = {0, 0, 0}, n = 0;
            for (int sy = (int)ceilf(y * step - 0.5f); sy < (int)ceilf((y + 1) * step - 0.5f); sy++)
                for (int sx = (int)ceilf(x * step - 0.5f); sx < (int)ceilf((x + 1) * step - 0.5f); sx++, n++)
                    for (int c = 0; c < 3; c++)
                        sum[c] += image_pixel(&scene, sx, sy)[c];
            uint8_t *p = image_pixel(&icon, x, y);
            for (int c = 0; c < 3; c++)
                p[c] = (uint8_t)((sum[c] + n / 2) / n);
            float cx = std::fmin(std::fmax(x + 0.5f, radius), size - radius);
            float cy = std::fmin(std::fmax(y + 0.5f, radius), size - radius);
            float outside = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius + 0.5f;
            p[3] = (uint8_t)(255.0f * std::fmin(std::fmax(1.0f - outside, 0.0f), 1.0f));
        }
    return png_rgba_bytes(&icon);
}
