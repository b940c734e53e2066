// editor/editor_brush_means.h: the targets of Smooth and Smudge for a whole brush window at
// once, from the saved heights, so a large brush or strength does not cost a sum per sample.
#pragma once

struct terrain;

// Smooth: for every vertex of the window i0..i1 x j0..j1 (inside the field), the mean of the
// saved heights over the disc of r (1..1024) vertices around it, rows j + k with |k| < r from
// column i - q(k) to i + q(k), q(k) = the integer part of sqrt(r^2 - k^2), indices clamped to
// the field. The window's means row by row, kept until the next call.
const float *editor_disc_means(const terrain *t, int i0, int j0, int i1, int j1, int r);
// Smudge: for every vertex of the window, the mean of the saved surface at the points
// (i, j) x cell + (ux, uz) x e for e = 0, cell / 2, cell, ... while e < strength x cell;
// null when there are no such points.
const float *editor_line_means(const terrain *t, int i0, int j0, int i1, int j1, float ux, float uz,
                               float strength);
// The work buffers, kept from one application to the next; freed at the editor's end.
void editor_brush_means_free(void);
