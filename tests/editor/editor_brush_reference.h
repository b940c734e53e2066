// tests/editor/editor_brush_reference.h: the per-vertex sums Smooth and Smudge took before
// their window means, kept as the reference for the tests and the benchmark.
#pragma once
#include <cmath>
#include <cstdlib>
#include "editor/editor_session.h"
#include "editor/editor_terrain_tools.h"
#include "terrain/terrain.h"

// The disc mean as Smooth summed it for each vertex: along a row the sum of the previous
// vertex is carried, one column leaving the disc and one entering it.
struct reference_disc {
    int half_width[1024];
    int radius;
    int last_i, last_j;
    double sum;
    int samples;
};

inline void reference_disc_begin(reference_disc *d, int r)
{
    d->radius = r;
    for (int k = 0; k < r; k++)
        d->half_width[k] = (int)std::sqrt((double)r * r - (double)k * k);
    d->last_i = d->last_j = -1000000;
}

inline float reference_disc_mean(reference_disc *d, int i, int j)
{
    int r = d->radius;
    if (d->last_j == j && d->last_i == i - 1) {
        for (int k = -r + 1; k < r; k++) {
            int q = d->half_width[std::abs(k)];
            d->sum += (double)editor_saved_at(i + q, j + k) - (double)editor_saved_at(i - 1 - q, j + k);
        }
    } else {
        d->sum = 0;
        d->samples = 0;
        for (int k = -r + 1; k < r; k++) {
            int q = d->half_width[std::abs(k)];
            for (int c = i - q; c <= i + q; c++)
                d->sum += editor_saved_at(c, j + k);
            d->samples += 2 * q + 1;
        }
    }
    d->last_i = i;
    d->last_j = j;
    return (float)(d->sum / d->samples);
}

// The Smudge mean as it sampled the saved surface for each vertex.
inline float reference_line_mean(const terrain *t, int i, int j, float ux, float uz, float s, float h0)
{
    float cell = t->cell_size, vx = (float)i * cell, vz = (float)j * cell;
    double sum = 0;
    int n = 0;
    for (float e = 0; e < s * cell; e += cell / 2, n++)
        sum += editor_saved_height_world(t, t->level_count, vx + ux * e, vz + uz * e);
    return n ? (float)(sum / n) : h0;
}
