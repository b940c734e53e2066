// terrain/terrain_shade.cpp
#include "terrain/terrain_shade.h"
#include "core/helpers.h"
#include "core/vec3.h"
#include <algorithm>
#include <cmath>
#include <utility>
#include "core/game_state.h"
#include "terrain/low_detail.h"
#include "terrain/lighting.h"

// Lights the vertices of the height field into t->shading and lets dirt change both heights and
// colours. Rectangles go from terrain_shade_rect through terrain_shade_rows to shade_row_run,
// which lights part of a row at a time; single vertices go through terrain_shade_vertex. A tint
// has no storage of its own: it is the stored colour minus the freshly lit one, so both paths must
// give the same bytes, or a relit vertex would seem tinted. terrain_add_dirt therefore reads the
// tints around a vertex before it moves the height and puts them back afterwards.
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
        // The position is left unclamped while the height is clamped: beside x = 0 the neighbour
        // at -1 has column 0's height but still lies a full cell away, so no edge collapses to
        // zero length.
        int i = x + AROUND[k][0], j = z + AROUND[k][1];
        edge[k][0] = (float)i * c - p0[0];
        edge[k][1] = vertex_height(t, i, j) - p0[1];
        edge[k][2] = (float)j * c - p0[2];
    }
    float n[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 8; k++) {
        // The neighbours run in a ring and & 7 joins the last to the first. Next edge times
        // current edge points up: on flat ground (0, 0, -c) x (-c, 0, -c) gives y = c * c.
        // Normalising the face first gives steep and flat faces equal weight.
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
        // Halving leaves room for light up to 2.0: a sum of 1.0 stores trunc(127.5) = 127, and 2.0
        // stores 255.
        float lit = (lighting.sun_colour[m] * d + lighting.ambient[m]) * 0.5f;
        float v = std::trunc(lit * 255.0f);
        out[m] = (uint8_t)(v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v));
    }
}

// terrain_shade_vertex for a run of one row at once, in passes over plain arrays that the
// compiler turns into vector code: the same operations in the same order per vertex, so the
// same bytes. Heights come from clamped indices, positions from unclamped ones, as there.
static const int SHADE_RUN = 256;

struct shade_run {
    float x_step[3][SHADE_RUN];      // (x + dx) x cell - x x cell, dx = -1, 0, 1
    float rows[3][SHADE_RUN + 2];    // heights of rows z - 1, z, z + 1 from column x0 - 1 on
    float n[3][SHADE_RUN];
};

// Adds the unit normal of the face between the edges to neighbours a and b (dx, dz each -1..1).
WIDE_VECTORS static void shade_add_face(shade_run *s, int count, int adx, int adz, float az, int bdx, int bdz, float bz)
{
    const float *ax = s->x_step[adx + 1], *bx = s->x_step[bdx + 1];
    // rows begins one column before the run, so + 1 is the vertex itself and adx or bdx moves to
    // its neighbour.
    const float *ha = s->rows[adz + 1] + 1 + adx, *hb = s->rows[bdz + 1] + 1 + bdx, *h = s->rows[1] + 1;
    float *nx = s->n[0], *ny = s->n[1], *nz = s->n[2];
    for (int k = 0; k < count; k++) {
        float ay = ha[k] - h[k], by = hb[k] - h[k];
        float f0 = ay * bz - az * by, f1 = az * bx[k] - ax[k] * bz, f2 = ax[k] * by - ay * bx[k];
        float len = std::sqrt(f0 * f0 + f1 * f1 + f2 * f2);
        float div = len > 0.0f ? len : 1.0f;  // a face without length stays as it is
        nx[k] += f0 / div;
        ny[k] += f1 / div;
        nz[k] += f2 / div;
    }
}

// Needs z and x0 to x0 + count - 1 inside the field and count at most SHADE_RUN, because shadows
// and shading are indexed without clamping; terrain_shade_rows sees to both.
WIDE_VECTORS static void shade_row_run(terrain *t, shade_run *s, int z, int x0, int count)
{
    static const int AROUND[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    float c = t->cell_size;
    for (int r = 0; r < 3; r++) {
        const float *row = &t->heights[(size_t)clamp_index(z + r - 1, t->side) * t->side];
        for (int k = 0; k < count + 2; k++)
            s->rows[r][k] = row[clamp_index(x0 + k - 1, t->side)];
    }
    // Subtracting two products, rather than using (d - 1) * c, keeps the rounding of
    // terrain_shade_vertex.
    for (int d = 0; d < 3; d++)
        for (int k = 0; k < count; k++)
            s->x_step[d][k] = (float)(x0 + k + d - 1) * c - (float)(x0 + k) * c;
    for (int m = 0; m < 3; m++)
        std::fill(s->n[m], s->n[m] + count, 0.0f);
    float z_step[3];
    for (int d = 0; d < 3; d++)
        z_step[d] = (float)(z + d - 1) * c - (float)z * c;
    for (int k = 0; k < 8; k++) {
        const int *a = AROUND[(k + 1) & 7], *b = AROUND[k];
        shade_add_face(s, count, a[0], a[1], z_step[a[1] + 1], b[0], b[1], z_step[b[1] + 1]);
    }
    const float *sun = lighting.sun_vector;
    const uint8_t *shadows = t->shadows ? &t->shadows[(size_t)z * t->side + x0] : nullptr;
    uint8_t *out = &t->shading[((size_t)z * t->side + x0) * 3];
    float *nx = s->n[0], *ny = s->n[1], *nz = s->n[2];
    for (int k = 0; k < count; k++) {
        float len = std::sqrt(nx[k] * nx[k] + ny[k] * ny[k] + nz[k] * nz[k]);
        float div = len > 0.0f ? len : 1.0f;
        float d = nx[k] / div * sun[0] + ny[k] / div * sun[1] + nz[k] / div * sun[2];
        // From here on nx holds the clamped sunlight instead of the normal; the passes below read
        // only that.
        nx[k] = d < 0.0f ? 0.0f : (d > 1.0f ? 1.0f : d);
    }
    if (shadows)
        for (int k = 0; k < count; k++)
            nx[k] *= 1.0f - (float)shadows[k] / 255.0f;
    for (int k = 0; k < count; k++)
        for (int m = 0; m < 3; m++) {
            float lit = (lighting.sun_colour[m] * nx[k] + lighting.ambient[m]) * 0.5f;
            float v = std::trunc(lit * 255.0f);
            out[k * 3 + m] = (uint8_t)(v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v));
        }
}

// The rectangle in order and within the field; 0 when there is nothing to light.
static int shade_bounds(const terrain *t, int *x0, int *z0, int *x1, int *z1)
{
    if (!t->heights || !t->shading)
        return 0;
    if (*x0 > *x1)
        std::swap(*x0, *x1);
    if (*z0 > *z1)
        std::swap(*z0, *z1);
    *x0 = clamp_index(*x0, t->side);
    *x1 = clamp_index(*x1, t->side);
    *z0 = clamp_index(*z0, t->side);
    *z1 = clamp_index(*z1, t->side);
    return 1;
}

void terrain_shade_rows(terrain *t, int x0, int z0, int x1, int z1)
{
    if (!shade_bounds(t, &x0, &z0, &x1, &z1))
        return;
    // One scratch run per thread, so that threads relighting different rows don't overwrite each
    // other's sums.
    static thread_local shade_run run;
    for (int z = z0; z <= z1; z++)
        for (int x = x0; x <= x1; x += SHADE_RUN)
            shade_row_run(t, &run, z, x, std::min(SHADE_RUN, x1 - x + 1));
}

void terrain_shade_rect(terrain *t, int x0, int z0, int x1, int z1)
{
    // The bounds are settled here as well, so that low_detail_mark_dirty gets an ordered, clamped
    // rectangle and isn't reached when there is nothing to light.
    if (!shade_bounds(t, &x0, &z0, &x1, &z1))
        return;
    terrain_shade_rows(t, x0, z0, x1, z1);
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
        // floor plus a dithered carry: an offset of 0.25 adds 1 on about a quarter of the
        // thresholds, and -0.25 gives -1 on about a quarter. With fraction 1 the offset is whole,
        // nothing is carried, and the result is exactly lit plus target, clamped to a byte.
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
    // Written as a negated test so that a NaN position also returns, before the conversions to int
    // below.
    if (!(u > -limit && u < limit && v > -limit && v < limit))
        return;  // nowhere near the field
    int i0 = (int)std::floor(u) - 1, j0 = (int)std::floor(v) - 1;
    float w[4][4], sum = 0.0f;
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) {
            float du = (float)(i0 + i) - u, dv = (float)(j0 + j) - v;
            float s = std::sqrt(du * du + dv * dv) / 2.0f;
            // A smooth falloff over two cells: 1 at the centre, 0.5 one cell away (s = 0.5), 0
            // from two cells on. The 4 x 4 block from floor - 1 to floor + 2 covers that radius.
            w[j][i] = s >= 1.0f ? 0.0f : 1.0f - 3.0f * s * s + 2.0f * s * s * s;
            sum += w[j][i];
        }
    if (sum <= 0.0f)
        return;
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++) {
            float wt = w[j][i] / sum;
            int vi = i0 + i, vj = j0 + j;
            // A new height turns the normals of the vertex and its eight neighbours, so their
            // tints are taken first; read after the change, the difference in lighting would count
            // as tint.
            int tints[3][3][3];
            for (int dz = 0; dz < 3; dz++)
                for (int dx = 0; dx < 3; dx++)
                    vertex_tint(t, vi + dx - 1, vj + dz - 1, tints[dz][dx]);
            // Weights that fall outside the field move no height. A locked terrain keeps its
            // heights but still takes the dirt colour below.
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
            // With wt = 0.25 the fraction is 1/64, so an untinted vertex loses 1 in the -64
            // channels and, by the dither, 1 about half the time in the -32 channel.
            terrain_tint_vertex(t, vi, vj, wt * 0.0625f, DIRT_TINT);
        }
}
