// tools/sprite_paint.cpp
#include "tools/sprite_paint.h"
#include "tools/noise.h"
#include <algorithm>
#include <cmath>

// Paints shapes into an RGBA image by signed distance, negative inside the shape and positive
// outside. Each shape function hands paint a bounding box and a distance function; paint turns the
// distance at each pixel into coverage, and blend lays the colour over what is there. sprite_grain
// instead rescales colours already in the image, so it affects only what was painted before it.
static void blend(tool_image *image, int x, int y, sprite_colour c, float coverage)
{
    if (x < 0 || y < 0 || x >= image->width || y >= image->height || coverage <= 0)
        return;
    uint8_t *p = image_pixel(image, x, y);
    float a = c.a / 255.0f * std::min(coverage, 1.0f);
    // Colour is stored unmultiplied, hence the division by out_a below. Half coverage of an opaque
    // colour on an empty pixel keeps the full colour with alpha 128, so edges do not darken.
    float old_a = p[3] / 255.0f, out_a = a + old_a * (1 - a);
    const uint8_t src[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; k++) {
        float v = out_a > 0 ? (src[k] * a + p[k] * old_a * (1 - a)) / out_a : src[k];
        p[k] = (uint8_t)std::clamp((int)std::lround(v), 0, 255);
    }
    p[3] = (uint8_t)std::clamp((int)std::lround(out_a * 255), 0, 255);
}

// Distance-field painting: coverage = 0.5 - signed distance, over a box around the shape.
template <class F>
static void paint(tool_image *image, float x0, float y0, float x1, float y1, sprite_colour c, F distance)
{
    // The box grows by a pixel because coverage reaches past the outline, and is clipped to the
    // image.
    int ix0 = std::max(0, (int)std::floor(x0) - 1), iy0 = std::max(0, (int)std::floor(y0) - 1);
    int ix1 = std::min(image->width - 1, (int)std::ceil(x1) + 1);
    int iy1 = std::min(image->height - 1, (int)std::ceil(y1) + 1);
    for (int y = iy0; y <= iy1; y++)
        for (int x = ix0; x <= ix1; x++)
            blend(image, x, y, c, 0.5f - distance(x + 0.5f, y + 0.5f));
}

void sprite_ellipse(tool_image *image, float cx, float cy, float rx, float ry, sprite_colour c)
{
    paint(image, cx - rx, cy - ry, cx + rx, cy + ry, c, [&](float x, float y) {
        float dx = (x - cx) / rx, dy = (y - cy) / ry;
        // Exact for a circle, approximate otherwise: with radii 20 and 10, a point one pixel
        // beyond the long end measures 0.5, so the fade is wider there.
        return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
    });
}

void sprite_capsule(tool_image *image, float x0, float y0, float x1, float y1, float radius, sprite_colour c)
{
    // The floor on the squared length avoids dividing by zero when both ends coincide; the shape
    // is then a disc.
    float dx = x1 - x0, dy = y1 - y0, l2 = std::max(1e-6f, dx * dx + dy * dy);
    paint(image, std::min(x0, x1) - radius, std::min(y0, y1) - radius, std::max(x0, x1) + radius,
          std::max(y0, y1) + radius, c, [&](float x, float y) {
              float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / l2, 0.0f, 1.0f);
              return std::hypot(x - (x0 + dx * t), y - (y0 + dy * t)) - radius;
          });
}

void sprite_rect(tool_image *image, float x0, float y0, float x1, float y1, sprite_colour c)
{
    paint(image, x0, y0, x1, y1, c, [&](float x, float y) {
        return std::max(std::max(x0 - x, x - x1), std::max(y0 - y, y - y1));
    });
}

void sprite_grain(tool_image *image, uint32_t seed, float amount)
{
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < image->width; x++) {
            uint8_t *p = image_pixel(image, x, y);
            // With amount 0.4, a noise value of 1 gives a factor of 1.2, and a channel of 240 is
            // clamped to 255.
            float f = 1 + amount * (noise_unit(seed, x, y) - 0.5f);
            for (int k = 0; k < 3; k++)
                p[k] = (uint8_t)std::clamp((int)std::lround(p[k] * f), 0, 255);
        }
}
