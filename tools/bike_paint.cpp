// tools/bike_paint.cpp: the bike texture atlas and its painter.
#include "tools/bike_atlas.h"
#include "tools/noise.h"
#include <algorithm>
#include <cmath>

// Lays out the bike and wheel textures and paints the bike one. The enum value is the row in its
// table, so rows and enum must keep the same order. The models get their texture coordinates from
// the same rectangles that bike_paint fills, so moving a surface here moves both. The rectangles
// cover each square without gaps, and whatever is painted past an edge lands in a neighbour.
const int BIKE_REGION_PIXELS[BIKE_REGIONS][4] = {
    {0, 0, 128, 128},     {128, 0, 256, 64},    {128, 64, 256, 128},  {0, 128, 64, 192},
    {64, 128, 128, 192},  {128, 128, 192, 192}, {192, 128, 256, 192}, {0, 192, 64, 256},
    {64, 192, 128, 256},  {128, 192, 192, 256}, {192, 192, 256, 256},
};
const int WHEEL_REGION_PIXELS[WHEEL_REGIONS][4] = {
    {0, 0, 64, 64}, {64, 0, 128, 64}, {0, 64, 64, 128}, {64, 64, 96, 128}, {96, 64, 128, 128},
};

uv_rect bike_uv(bike_region region)
{
    const int *r = BIKE_REGION_PIXELS[region];
    return uv_pixels(r[0], r[1], r[2], r[3], BIKE_ATLAS_SIZE);
}

uv_rect wheel_uv(wheel_region region)
{
    const int *r = WHEEL_REGION_PIXELS[region];
    return uv_pixels(r[0], r[1], r[2], r[3], WHEEL_ATLAS_SIZE);
}

static void fill(tool_image *image, const int *r, sprite_colour c)
{
    sprite_rect(image, (float)r[0], (float)r[1], (float)r[2], (float)r[3], c);
}

// Factors above 1 lighten, so the result is clamped to a byte; alpha is set to 255 whatever the
// input had.
static sprite_colour shade(sprite_colour c, float f)
{
    auto s = [&](uint8_t v) { return (uint8_t)std::clamp((int)std::lround(v * f), 0, 255); };
    return {s(c.r), s(c.g), s(c.b), 255};
}

// The shroud and side-panel graphic: two sweeping bands over the plastic, darker at the
// bottom edge where the panel meets the frame.
static void paint_graphic(tool_image *image, const bike_scheme *s)
{
    const int *r = BIKE_REGION_PIXELS[BIKE_GRAPHIC];
    fill(image, r, s->plastic);
    float x0 = (float)r[0], y0 = (float)r[1];
    for (int k = 0; k < 2; k++) {
        sprite_colour c = k ? s->second : s->stripe;
        float off = 34.0f + 30.0f * (float)k;
        // The ends lie 10 pixels outside the 128-pixel panel, to keep the bands' ends out of
        // sight. The first runs from (-10, 84) to (138, 4), the second from (-10, 114) to (138,
        // 34).
        sprite_capsule(image, x0 - 10, y0 + off + 50, x0 + 138, y0 + off - 30, 9.0f - 3.0f * (float)k, c);
    }
    sprite_rect(image, x0, y0 + 112, x0 + 127, y0 + 127, shade(s->plastic, 0.55f));
}

static void paint_lines(tool_image *image, const int *r, sprite_colour c, int step, int vertical)
{
    // Starts half a step inside the edge: the seat's rows 128 to 192 with step 8 get lines at 132,
    // 140 and so on to 188.
    for (int k = r[vertical ? 0 : 1] + step / 2; k < r[vertical ? 2 : 3]; k += step) {
        if (vertical)
            sprite_rect(image, (float)k, (float)r[1], (float)k + 1, (float)r[3], c);
        else
            sprite_rect(image, (float)r[0], (float)k, (float)r[2], (float)k + 1, c);
    }
}

tool_image bike_paint(const bike_scheme *s, unsigned seed)
{
    tool_image image = image_make(BIKE_ATLAS_SIZE, BIKE_ATLAS_SIZE, 4);
    // Must come before the plain plastic, whose fill covers the bands' overrun on the right.
    paint_graphic(&image, s);
    fill(&image, BIKE_REGION_PIXELS[BIKE_PLASTIC], s->plastic);
    fill(&image, BIKE_REGION_PIXELS[BIKE_SECOND], s->second);
    fill(&image, BIKE_REGION_PIXELS[BIKE_SEAT], s->seat);
    paint_lines(&image, BIKE_REGION_PIXELS[BIKE_SEAT], shade(s->seat, 0.7f), 8, 0);
    fill(&image, BIKE_REGION_PIXELS[BIKE_FRAME], s->frame);
    fill(&image, BIKE_REGION_PIXELS[BIKE_ENGINE], {70, 70, 74, 255});
    paint_lines(&image, BIKE_REGION_PIXELS[BIKE_ENGINE], {40, 40, 44, 255}, 6, 0);
    fill(&image, BIKE_REGION_PIXELS[BIKE_BLACK], {28, 28, 30, 255});
    const int *c = BIKE_REGION_PIXELS[BIKE_CHROME];
    // The sine makes about two light and dark cycles over the 64 rows, with factors between 0.4
    // and 1.1.
    for (int y = c[1]; y < c[3]; y++)
        sprite_rect(&image, (float)c[0], (float)y, (float)c[2], (float)y + 1,
                    shade({205, 205, 210, 255}, 0.75f + 0.35f * std::sin((float)(y - c[1]) * 0.2f)));
    fill(&image, BIKE_REGION_PIXELS[BIKE_FORK], {196, 150, 52, 255});
    const int *p = BIKE_REGION_PIXELS[BIKE_PLATE];
    fill(&image, p, s->plastic);
    sprite_rect(&image, (float)p[0] + 5, (float)p[1] + 5, (float)p[2] - 6, (float)p[3] - 6, {245, 245, 240, 255});
    fill(&image, BIKE_REGION_PIXELS[BIKE_RADIATOR], {50, 52, 55, 255});
    paint_lines(&image, BIKE_REGION_PIXELS[BIKE_RADIATOR], {25, 25, 28, 255}, 4, 1);
    // Comes last so that the grain lies over the finished surfaces.
    sprite_grain(&image, seed, 0.12f);
    return image;
}
