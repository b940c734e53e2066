// terrain/terrain_shade.cpp
#include "terrain/terrain_shade.h"
#include "core/helpers.h"
#include "core/vec3.h"
#include <cmath>
#include <utility>
#include "core/game_state.h"
#include "terrain/low_detail.h"
#include "terrain/lighting.h"

static const int DIRT_TINT[3] = {-32, -64, -64};


static float vertex_height(const terrain *t, int i, int j)
{
    return t->heights[clamp_index(j, t->side) * t->side + clamp_index(i, t->side)];
}

void terrain_shade_vertex(const terrain *t, int x, int z, uint8_t out[3])
{
    static const int AROUND[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    x = clamp_index(x, t->side);
    z = clamp_index(z, t->side);
    float c = t->cell_size;
    float p0[3] = {(float)x * c, vertex_height(t, x, z), (float)z * c};
    float edge[8][3];
    for (int k = 0; k < 8; k++) {
        int i = x + AROUND[k][0], j = z + AROUND[k][1];
        edge[k][0] = (float)i * c - p0[0];
        edge[k][1] = vertex_height(t, i, j) - p0[1];
        edge[k][2] = (float)j * c - p0[2];
    }
    float n[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 8; k++) {
        const float *a = edge[(k + 1) & 7], *b = edge[k];
        float f[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        normalise(f);
        for (int m = 0; m < 3; m++)
            n[m] += f[m];
    }
    normalise(n);
    const float *sun = lighting.sun_vector;
    float d = n[0] * sun[0] + n[1] * sun[1] + n[2] * sun[2];
    d = d < 0.0f ? 0.0f : (d > 1.0f ? 1.0f : d);
    if (t->shadows)
        d *= 1.0f - (float)t->shadows[z * t->side + x] / 255.0f;
    for (int m = 0; m < 3; m++) {
        float lit = (lighting.sun_colour[m] * d + lighting.ambient[m]) * 0.5f;
        float v = std::trunc(lit * 255.0f);
        out[m] = (uint8_t)(v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v));
    }
}

void terrain_shade_rect(terrain *t, int x0, int z0, int x1, int z1)
{
    if (!t->heights || !t->shading)
        return;
    if (x0 > x1)
        std::swap(x0, x1);
    if (z0 > z1)
        std::swap(z0, z1);
    x0 = clamp_index(x0, t->side);
    x1 = clamp_index(x1, t->side);
    z0 = clamp_index(z0, t->side);
    z1 = clamp_index(z1, t->side);
    for (int z = z0; z <= z1; z++)
        for (int x = x0; x <= x1; x++)
            terrain_shade_vertex(t, x, z, &t->shading[(z * t->side + x) * 3]);
    low_detail_mark_dirty(t, x0, z0, x1, z1);
}

// The vertex's own colouring: stored minus freshly lit, per channel.
static void vertex_tint(const terrain *t, int x, int z, int out[3])
{
    x = clamp_index(x, t->side);
    z = clamp_index(z, t->side);
    uint8_t lit[3];
    terrain_shade_vertex(t, x, z, lit);
    const uint8_t *stored = &t->shading[(z * t->side + x) * 3];
    for (int m = 0; m < 3; m++)
        out[m] = (int)stored[m] - (int)lit[m];
}

void terrain_tint_vertex(terrain *t, int x, int z, float fraction, const int target[3])
{
    x = clamp_index(x, t->side);
    z = clamp_index(z, t->side);
    uint8_t lit[3];
    terrain_shade_vertex(t, x, z, lit);
    uint8_t *stored = &t->shading[(z * t->side + x) * 3];
    // Ordered dither, so small fractions still move the colour on average.
    uint32_t seed = ((uint32_t)x + (uint32_t)z + (uint32_t)race_tick) * 1103515245u + 12345u;
    float threshold = (float)((seed >> 16) & 0xfff) / 4095.0f;
    for (int m = 0; m < 3; m++) {
        int tint = (int)stored[m] - (int)lit[m];
        float o = (float)(target[m] - tint) * fraction;
        float r = std::floor(o);
        int step = (int)r + (o - r > threshold ? 1 : 0);
        int v = (int)stored[m] + step;
        stored[m] = (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

void terrain_add_dirt(terrain *t, float x, float z, float amount)
{
    if (amount == 0.0f || !t->heights || !(amount == amount))
        return;
    float u = x / t->cell_size, v = z / t->cell_size;
    float limit = (float)(t->side + 2);
    if (!(u > -limit && u < limit && v > -limit && v < limit))
        return;  // nowhere near the field
    int i0 = (int)std::floor(u) - 1, j0 = (int)std::floor(v) - 1;
    float w[4][4], sum = 0.0f;
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) {
            float du = (float)(i0 + i) - u, dv = (float)(j0 + j) - v;
            float s = std::sqrt(du * du + dv * dv) / 2.0f;
            w[j][i] = s >= 1.0f ? 0.0f : 1.0f - 3.0f * s * s + 2.0f * s * s * s;
            sum += w[j][i];
        }
    if (sum <= 0.0f)
        return;
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) {
            float wt = w[j][i] / sum;
            int vi = i0 + i, vj = j0 + j;
            int tints[3][3][3];
            for (int dz = 0; dz < 3; dz++)
                for (int dx = 0; dx < 3; dx++)
                    vertex_tint(t, vi + dx - 1, vj + dz - 1, tints[dz][dx]);
            if (vi >= 0 && vj >= 0 && vi < t->side && vj < t->side && !t->locked) {
                float &h = t->heights[vj * t->side + vi];
                t->changed = 1;
                h += amount * wt;
                if (h > t->max_height)
                    t->max_height = h;
                if (h < t->min_height)
                    t->min_height = h;
            }
            for (int dz = 0; dz < 3; dz++)
                for (int dx = 0; dx < 3; dx++)
                    terrain_tint_vertex(t, vi + dx - 1, vj + dz - 1, 1.0f, tints[dz][dx]);
            terrain_tint_vertex(t, vi, vj, wt * 0.0625f, DIRT_TINT);
        }
}
