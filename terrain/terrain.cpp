// terrain/terrain.cpp
#include <cstdio>
#include "terrain/terrain.h"
#include "core/helpers.h"
#include "core/vec3.h"
#include <cmath>

// Holds the one terrain record and answers questions about its ground: height, normal,
// orientation, smoothed height and tile type at a point, plus sizes derived from the level count.
// Height and normal both go through triangle_under, which picks the triangle below the point, and
// read vertices through height_clamped, so the edge heights carry on outside the field. The
// queries other than terrain_orientation_at take the terrain as a parameter and need its arrays
// loaded.
static terrain the_terrain;
terrain *track_terrain = &the_terrain;

float terrain_detail = 0.125f / 50.0f;
int ground_texture_skip = 1;
int ground_texture_size = 128;
int terrain_build_derived = 1;

// Grid coordinates are clamped as floats before they become indices, so NaN or a huge
// value never indexes outside the field. Clamping to one vertex beyond each edge changes
// nothing: both neighbours there read the same edge vertex.
static float clamp_grid(float u, int side)
{
    // Negated so that NaN, which fails the comparison, also ends up at -1.
    if (!(u >= -1.0f))
        return -1.0f;
    if (u > (float)side)
        return (float)side;
    return u;
}

static inline float height_clamped(const terrain *t, int i, int j)
{
    int last = t->side - 1;
    i = i < 0 ? 0 : (i > last ? last : i);
    j = j < 0 ? 0 : (j > last ? last : j);
    return t->heights[j * t->side + i];
}

// The triangle under (x, z): its right-angle vertex and the neighbours along x and z.
struct ground_triangle {
    int i0, j0;  // right-angle vertex
    int ix, jx;  // neighbour along x
    int iz, jz;  // neighbour along z
    float fu, fv;
};

// Each cell is split by a diagonal whose direction alternates like a chessboard. Diagonals join
// vertices whose i + j is even, so the right-angle vertex is one with an odd sum. At u = 0.75, v =
// 0.25 the cell is (0, 0), fv <= fu holds, and the right angle is at (1, 0) with neighbours (0, 0)
// and (1, 1).
static void triangle_under(const terrain *t, float x, float z, ground_triangle *g)
{
    float inv = 1.0f / t->cell_size;
    float u = clamp_grid(x * inv, t->side);
    float v = clamp_grid(z * inv, t->side);
    int i = (int)std::floor(u);
    int j = (int)std::floor(v);
    g->fu = u - (float)i;
    g->fv = v - (float)j;
    if (((i + j) & 1) != 0) {
        if (g->fu + g->fv <= 1.0f)
            *g = {i, j, i + 1, j, i, j + 1, g->fu, g->fv};
        else
            *g = {i + 1, j + 1, i, j + 1, i + 1, j, g->fu, g->fv};
    } else {
        if (g->fv <= g->fu)
            *g = {i + 1, j, i, j, i + 1, j + 1, g->fu, g->fv};
        else
            *g = {i, j + 1, i + 1, j + 1, i, j, g->fu, g->fv};
    }
}

float terrain_height_at(const terrain *t, float x, float z)
{
    ground_triangle g;
    triangle_under(t, x, z, &g);
    float h0 = height_clamped(t, g.i0, g.j0);
    float hx = height_clamped(t, g.ix, g.jx);
    float hz = height_clamped(t, g.iz, g.jz);
    // Weights: the distance from the right-angle vertex along x and along z, in cells.
    float wx = g.ix > g.i0 ? g.fu : 1.0f - g.fu;
    float wz = g.jz > g.j0 ? g.fv : 1.0f - g.fv;
    // The plane through the three vertices. In the cell above with heights 8 at (1, 0), 4 at (0,
    // 0) and 12 at (1, 1), both weights are 0.25 and the result is 8 - 1 + 1 = 8.
    return h0 + wx * (hx - h0) + wz * (hz - h0);
}

void terrain_normal_at(const terrain *t, float x, float z, float out[3])
{
    ground_triangle g;
    triangle_under(t, x, z, &g);
    float c = t->cell_size;
    float h0 = height_clamped(t, g.i0, g.j0);
    float ex[3] = {(float)(g.ix - g.i0) * c, height_clamped(t, g.ix, g.jx) - h0, 0.0f};
    float ez[3] = {0.0f, height_clamped(t, g.iz, g.jz) - h0, (float)(g.jz - g.j0) * c};
    // Cross product of the z edge with the x edge. It points down when exactly one of the edges
    // runs backwards, hence the flip below.
    out[0] = ez[1] * ex[2] - ez[2] * ex[1];
    out[1] = ez[2] * ex[0] - ez[0] * ex[2];
    out[2] = ez[0] * ex[1] - ez[1] * ex[0];
    if (out[1] < 0.0f)
        for (int k = 0; k < 3; k++)
            out[k] = -out[k];
}

// Writes a row-major 3 x 3 matrix whose columns are the object's x axis, the ground normal and its
// z axis.
void terrain_orientation_at(float out[9], float x, float z, float heading)
{
    if (heading >= 3.25f) {
        for (int k = 0; k < 9; k++)
            out[k] = (k % 4 == 0) ? 1.0f : 0.0f;
        return;
    }
    float a[3] = {std::cos(heading), 0.0f, -std::sin(heading)};
    float n[3] = {0.0f, 1.0f, 0.0f};
    if (heading > -2.0f * PI && track_terrain->heights) {
        float x1 = x + 1.0f, z1 = z + 1.0f;
        float h0 = terrain_height_at(track_terrain, x, z);
        float dhx = terrain_height_at(track_terrain, x1, z) - h0;
        float dhz = terrain_height_at(track_terrain, x, z1) - h0;
        // Measured back from the rounded coordinates, so the slope uses the step really taken.
        float dx = x1 - x, dz = z1 - z;
        n[0] = -dhx * dz;
        n[1] = dx * dz;
        n[2] = -dhz * dx;
        normalise(n);
    }
    float q[3], p[3];
    cross(a, n, q);
    // On a slope the heading and the normal are not perpendicular, so their cross product is
    // shorter than 1. It is normalised before p is built from it.
    normalise(q);
    cross(n, q, p);
    normalise(n);
    for (int r = 0; r < 3; r++) {
        out[r * 3 + 0] = p[r];
        out[r * 3 + 1] = n[r];
        out[r * 3 + 2] = q[r];
    }
}

// Weighted mean of the vertices around the point: weight 1 within radius, then falling linearly to
// 0 one cell further out. With cells of 2 and a radius of 4, a vertex at distance 5 weighs (6 - 5)
// / 2 = 0.5.
float terrain_height_smoothed(const terrain *t, float x, float z, float radius)
{
    float c = t->cell_size;
    // Far outside the field the ground is flat at the edge; bound the window there.
    float lo = -t->field_size, hi = 2.0f * t->field_size;
    x = !(x >= lo) ? lo : (x > hi ? hi : x);
    z = !(z >= lo) ? lo : (z > hi ? hi : z);
    // The cap also bounds the loops below; a NaN or negative radius counts as 0.
    float r = !(radius > 0.0f) ? 0.0f : (radius > t->field_size ? t->field_size : radius);
    int i0 = (int)std::floor((x - r) / c), i1 = (int)std::ceil((x + r) / c);
    int j0 = (int)std::floor((z - r) / c), j1 = (int)std::ceil((z + r) / c);
    float outer = c + r;
    double sum = 0.0, weights = 0.0;
    for (int j = j0; j <= j1; j++)
        for (int i = i0; i <= i1; i++) {
            float dx = (float)i * c - x, dz = (float)j * c - z;
            float d2 = dx * dx + dz * dz;
            float w;
            if (d2 < r * r)
                w = 1.0f;
            else if (d2 < outer * outer)
                w = (outer - std::sqrt(d2)) / c;
            else
                continue;
            sum += w * height_clamped(t, i, j);
            weights += w;
        }
    if (weights <= 0.0)
        return height_clamped(t, i0, j0);
    return (float)(sum / weights);
}

int terrain_tile_at(const terrain *t, float x, float z)
{
    int n = 1 << t->level_count;
    float inv = 1.0f / t->tile_size;
    float u = x * inv, v = z * inv;
    // Clamped before the cast, because converting NaN or an out-of-range float to int is
    // undefined.
    u = !(u >= 0.0f) ? 0.0f : (u > (float)(n - 1) ? (float)(n - 1) : u);
    v = !(v >= 0.0f) ? 0.0f : (v > (float)(n - 1) ? (float)(n - 1) : v);
    return t->tile_map[(int)v * n + (int)u];
}

int terrain_levels_fit(int n, const char *track, char *text, int size)
{
    if (size > 0)
        text[0] = 0;
    if (n >= TERRAIN_MIN_LEVELS && n <= TERRAIN_MAX_LEVELS)
        return 1;
    // Counts below the minimum or above the file format's limit return 0 with an empty text.
    if (n > TERRAIN_MAX_LEVELS && n <= TERRAIN_FILE_MAX_LEVELS && size > 0)
        snprintf(text, (size_t)size,
                 "'%.400s': its ground of %d levels (%d x %d tiles) is larger than the game loads: %d to %d levels "
                 "(up to %d x %d tiles)\n",
                 track, n, 1 << n, 1 << n, TERRAIN_MIN_LEVELS, TERRAIN_MAX_LEVELS, 1 << TERRAIN_MAX_LEVELS,
                 1 << TERRAIN_MAX_LEVELS);
    return 0;
}

int terrain_node_count(int level_count)
{
    // 64 bits, as 4 N^2 is already 2^32 at 15 levels. The division drops a remainder of 1 and
    // gives the exact sum 1 + 4 + ... + N^2: 5461 for 6 levels.
    int64_t n = (int64_t)1 << level_count;
    return (int)(4 * n * n / 3);
}

int terrain_low_detail_count(int level_count)
{
    // Cells per side over 448, rounded up, counted in units of 64 cells. 9 levels have 1024 cells,
    // so (16 + 6) / 7 = 3.
    return ((2 << level_count) / 64 + 6) / 7;
}

int terrain_coarse_count(int level_count)
{
    int m = (1 << level_count) / 64;
    // Below 6 levels the division gives 0, yet one coarse tile is still needed.
    return m < 1 ? 1 : m;
}
