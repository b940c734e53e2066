// tools/content_roost.cpp: the thrown-dirt particle pictures: "@roost.png", the default of
// every roost kind, and "@roost-clump.w7", a clump with soft transparent edges.
#include "tools/content.h"
#include "tools/image_write.h"
#include "tools/noise.h"
#include <algorithm>
#include <cmath>

static const int ROOST_SIZE = 32;

void content_roost_write(data_set *set)
{
    // Light grey so the roost kinds' tints give the colour of each ground.
    tool_image clump = image_make(ROOST_SIZE, ROOST_SIZE, 4), flat = image_make(ROOST_SIZE, ROOST_SIZE, 3);
    for (int y = 0; y < ROOST_SIZE; y++)
        for (int x = 0; x < ROOST_SIZE; x++) {
            float u = (x + 0.5f) / ROOST_SIZE * 2 - 1, v = (y + 0.5f) / ROOST_SIZE * 2 - 1;
            float lumps = noise_fbm(21, (float)x / 5, (float)y / 5, 3);
            float r = std::sqrt(u * u + v * v) + (lumps - 0.5f) * 0.6f;
            float alpha = std::clamp((0.85f - r) * 4, 0.0f, 1.0f);
            int grey = (int)(170 + 70 * noise_fbm(22, (float)x / 3, (float)y / 3, 2));
            uint8_t *p = image_pixel(&clump, x, y), *q = image_pixel(&flat, x, y);
            p[0] = p[1] = p[2] = (uint8_t)grey;
            p[3] = (uint8_t)(alpha * 255);
            // Without alpha the picture fades to black, the least visible edge.
            q[0] = q[1] = q[2] = (uint8_t)(grey * alpha);
        }
    std::vector<uint8_t> w7 = image_w7_bytes(&clump), png = image_png_bytes(&flat);
    data_set_add(set, "roost-clump.w7", w7.data(), w7.size());
    data_set_add(set, "roost.png", png.data(), png.size());
}
