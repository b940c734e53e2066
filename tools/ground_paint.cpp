// tools/ground_paint.cpp
#include "tools/ground_paint.h"
#include "tools/noise.h"
#include <algorithm>
#include <cmath>

// Paints square ground textures from seeded noise and blends two of them into transition tiles.
// ground_paint uses wrap to map each pixel into the repeat, then combines mottling, grain, streaks
// and pebbles there, so the margins continue the picture from its opposite side.
// ground_transition_paint mixes two finished textures by a mask of corners, and
// ground_transition_name spells the same mask. wrap also handles negative values: wrap(-1, 14) is
// 13.
static int wrap(int v, int period) { return ((v % period) + period) % period; }

tool_image ground_paint(const ground_style *style, int size)
{
    tool_image image = image_make(size, size, 3);
    // For size 256 the period is 224 and the inset 16, so pixels 16 and 240 both get u = 0.
    int period = size * 7 / 8, inset = size / 16;
    int cells = std::max(2, style->mottle);
    float cell_px = (float)period / 14;  // pebble cells
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            int u = wrap(x - inset, period), v = wrap(y - inset, period);
            float fu = (float)u * cells / period, fv = (float)v * cells / period;
            float m = noise_fbm(style->seed, fu, fv, 4, cells);
            // Stretches the contrast around the middle: 0.7 becomes 0.86, and the extremes are
            // clamped.
            m = std::clamp((m - 0.5f) * 1.8f + 0.5f, 0.0f, 1.0f);
            float grain = (noise_unit(style->seed + 7, u, v) - 0.5f) * style->speckle;
            float shade = 1 + grain;
            if (style->blades > 0) {
                // Streaks: noise stretched along v, fine across u.
                float b = noise_value(style->seed + 3, (float)u * 48 / period, (float)v * 6 / period, 48);
                shade += (b - 0.5f) * style->blades;
            }
            if (style->stones > 0) {
                int cu = (int)(u / cell_px), cv = (int)(v / cell_px), cn = 14;
                // A pebble can reach over its cell's border, so the neighbouring cells are tried
                // too. Radii stay below 2.4 pixels, against cells of 16 at size 256.
                for (int dj = -1; dj <= 1; dj++)
                    for (int di = -1; di <= 1; di++) {
                        // The wrapped cell picks the random values, so a pebble on the seam is the
                        // same from both sides. Its position uses the unwrapped cell, which keeps
                        // the distance right there.
                        int ci = wrap(cu + di, cn), cj = wrap(cv + dj, cn);
                        if (noise_unit(style->seed + 11, ci, cj) > style->stones)
                            continue;
                        float sx = (cu + di + noise_unit(style->seed + 12, ci, cj)) * cell_px;
                        float sy = (cv + dj + noise_unit(style->seed + 13, ci, cj)) * cell_px;
                        float r = 0.8f + 1.6f * noise_unit(style->seed + 14, ci, cj);
                        float d = std::hypot(u + 0.5f - sx, v + 0.5f - sy);
                        if (d < r)
                            shade += 0.25f * (1 - d / r) * (noise_unit(style->seed + 15, ci, cj) > 0.5f ? 1 : -1);
                    }
            }
            uint8_t *p = image_pixel(&image, x, y);
            for (int c = 0; c < 3; c++) {
                float col = style->dark[c] + (style->light[c] - style->dark[c]) * m;
                p[c] = (uint8_t)std::clamp((int)std::lround(col * shade), 0, 255);
            }
        }
    return image;
}

tool_image ground_transition_paint(const tool_image *a, const tool_image *b, int mask)
{
    // The size comes from a alone: b must match it, and both need three channels.
    int size = a->width, period = size * 7 / 8, inset = size / 16;
    tool_image image = image_make(size, size, 3);
    auto corner = [mask](int bit) { return (float)((mask >> bit) & 1); };
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            // Where the drawn part of the tile is, 0..1 from its -x and -z edges.
            float u = std::clamp((x + 0.5f - inset) / period, 0.0f, 1.0f);
            float v = std::clamp((y + 0.5f - inset) / period, 0.0f, 1.0f);
            // Blends the corners bilinearly, top being the -z edge. With mask 1 only the +x, +z
            // corner is set and w is u * v.
            float top = corner(3) + (corner(2) - corner(3)) * u, bottom = corner(1) + (corner(0) - corner(1)) * u;
            float w = top + (bottom - top) * v;
            // A ragged border inside the tile, none on its edges.
            float edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v)) * 4;
            // The noise fades to zero at the edges and has full strength from a quarter of the
            // tile inward, so its mask-dependent seed cannot break a seam.
            w += (noise_fbm(5150 + mask, u * 6, v * 6, 3) - 0.5f) * 0.5f * std::min(edge, 1.0f);
            float t = noise_smoothstep(0.4f, 0.6f, w);
            const uint8_t *pa = &a->pixels[((size_t)y * size + x) * 3], *pb = &b->pixels[((size_t)y * size + x) * 3];
            uint8_t *p = image_pixel(&image, x, y);
            for (int c = 0; c < 3; c++)
                p[c] = (uint8_t)std::lround(pa[c] + (pb[c] - pa[c]) * t);
        }
    return image;
}

std::string ground_transition_name(const char *a, const char *b, int mask)
{
    std::string name = std::string(a) + "-" + b + "-";
    // Mask 5 is written as 0101.
    for (int bit = 3; bit >= 0; bit--)
        name += (mask >> bit) & 1 ? '1' : '0';
    return name;
}
