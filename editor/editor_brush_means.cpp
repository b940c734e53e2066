// editor/editor_brush_means.cpp: Smooth and Smudge targets for a whole brush window.
// Smooth sums each row of its disc as the difference of two prefix sums of that row; a row
// whose disc ends both lie beyond the field's edges is linear in the column and costs nothing
// per vertex, and the rows above and below the field (the edge rows again, as the clamped
// indices have it) are carried from one output row to the next. Smudge walks each sample point
// across a whole row of the window with the weights of its triangle, which are the same for
// every vertex of one chessboard colour. Both cut the window into pieces of rows that start
// afresh, so the workers that take them do not change the sums.
#include "editor/editor_brush_means.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "core/helpers.h"
#include "core/mem.h"
#include "editor/editor_session.h"
#include "editor/editor_workers.h"
#include "terrain/terrain.h"

static const int MAX_DISC_RADIUS = 1024;
// The prefix table of one band of the window stays within this; a band has at least 64 rows
// and columns (a disc of 1024 then needs about 34 MB).
static const size_t TABLE_BUDGET = (size_t)64 << 20;
static const int MIN_BAND = 64;
static const int ROWS_AT_ONCE = 8;

// Whole-window buffers, and each worker's own, kept from one application to the next.
struct sample_cell;
static double *table;
static float *offsets, *means;
static sample_cell *groups_of_samples;
static size_t table_size, offsets_size, means_size, groups_size;
struct worker_buffers {
    double *sums, *top, *bottom, *steps;
    float *heights;
    size_t sums_size, top_size, bottom_size, steps_size, heights_size;
};
static worker_buffers workers[EDITOR_MAX_WORKERS];

static const int PIECE_ROWS = EDITOR_PIECE_ROWS;

static int pieces_of(int rows) { return (rows + PIECE_ROWS - 1) / PIECE_ROWS; }

// At least count elements in *buffer, kept for the next application.
template <typename T> static T *at_least(T **buffer, size_t *size, size_t count)
{
    if (*size < count) {
        free(*buffer);
        *buffer = (T *)mem_alloc(count * sizeof(T));
        *size = count;
    }
    return *buffer;
}

void editor_brush_means_free(void)
{
    free(table);
    free(offsets);
    free(means);
    free(groups_of_samples);
    table = nullptr;
    offsets = means = nullptr;
    groups_of_samples = nullptr;
    table_size = offsets_size = means_size = groups_size = 0;
    for (worker_buffers &w : workers) {
        free(w.sums);
        free(w.top);
        free(w.bottom);
        free(w.steps);
        free(w.heights);
        w = {};
    }
}

// The saved heights of row y from column x0 on, n of them, with indices clamped to the field.
static void saved_row(const terrain *t, int y, int x0, int n, float *out)
{
    int last = t->side - 1;
    for (int k = 0; k < n;) {
        int x = x0 + k;
        if (x < 0 || x > last) {
            out[k++] = editor_saved_at(x, y);
            continue;
        }
        int run;
        const float *h = editor_saved_run(x, y, &run);
        run = std::min(run, n - k);
        for (int c = 0; c < run; c++)
            out[k + c] = h[c];
        k += run;
    }
}

// One band: prefix sums of the saved rows over the columns its discs reach on the field,
// E[x - xa] = the sum of the row from xa + 1 to x (so E of xa is 0; xa is -1 or more).
struct disc_band {
    const terrain *t;
    int bi0, bi1;        // output columns
    int xa, columns;     // table columns xa .. xa + columns - 1
    int ya;              // table row of the first field row held
    const double *rows;  // (row - ya) * columns
};

static const double *band_row(const disc_band *b, int y) { return b->rows + (size_t)(y - b->ya) * b->columns; }

// The sums of output row(s): acc per column, and the parts that are linear in the column,
// c0 + c1 x i, as difference arrays over the columns (d0[c] and d1[c] add to every column from
// bi0 + c on; width + 1 entries each).
struct row_sums {
    double *acc, *d0, *d1;
};

static void add_linear(const disc_band *b, row_sums *s, int a, int e, double c0, double c1)
{
    if (a > e)
        return;
    a -= b->bi0, e -= b->bi0;
    s->d0[a] += c0, s->d0[e + 1] -= c0;
    s->d1[a] += c1, s->d1[e + 1] -= c1;
}

// Adds sign x (the sum of row y over columns i - q .. i + q, indices clamped) for every output
// column i. An end on the field is a table lookup; an end beyond the last column adds the last
// height once a step, one before column 0 the first height once a step: for those columns that
// end is linear in i and costs nothing per column.
WIDE_VECTORS static void add_row(const disc_band *b, int y, int q, double sign, row_sums *s)
{
    const double *E = band_row(b, y);
    int last = b->t->side - 1, xa = b->xa;
    // The right end on the field up to column rr, the left one (i - q - 1 >= -1) from ll on.
    int rr = std::min(b->bi1, last - q), ll = std::max(b->bi0, q);
    if (rr < b->bi1) {
        double h = editor_saved_at(last, y), at_last = E[last - xa];
        add_linear(b, s, std::max(b->bi0, rr + 1), b->bi1, sign * (at_last + (double)(q - last) * h), sign * h);
    }
    if (ll > b->bi0) {
        double h = editor_saved_at(0, y);
        add_linear(b, s, b->bi0, std::min(b->bi1, ll - 1), sign * (double)q * h, -sign * h);
    }
    double *o = s->acc - b->bi0;
    const double *right = E + q - xa, *left = E - q - 1 - xa;
    int both0 = ll, both1 = rr, right1 = std::min(rr, ll - 1), left0 = std::max(ll, rr + 1);
    if (sign > 0) {
        for (int i = both0; i <= both1; i++)
            o[i] += right[i] - left[i];
        for (int i = b->bi0; i <= right1; i++)
            o[i] += right[i];
        for (int i = left0; i <= b->bi1; i++)
            o[i] -= left[i];
    } else {
        for (int i = both0; i <= both1; i++)
            o[i] -= right[i] - left[i];
        for (int i = b->bi0; i <= right1; i++)
            o[i] -= right[i];
        for (int i = left0; i <= b->bi1; i++)
            o[i] += left[i];
    }
}

struct disc {
    int half_width[MAX_DISC_RADIUS];
    int r;
    double samples;
};

// Where a band's means go: out is a window of out_width columns starting at i0, j0.
struct disc_pass {
    const disc *d;
    disc_band b;
    int bj0, bj1;
    float *out;
    int i0, j0, out_width;
};

// Table rows ya + PIECE_ROWS x p on: each row's prefix sums from column xa + 1.
static void table_piece(int p, int worker, void *context)
{
    const disc_pass *pass = (const disc_pass *)context;
    const disc_band *b = &pass->b;
    int last = b->t->side - 1, y0 = b->ya + PIECE_ROWS * p, y1 = std::min(std::min(last, pass->bj1 + pass->d->r - 1), y0 + PIECE_ROWS - 1);
    worker_buffers *w = &workers[worker];
    float *heights = at_least(&w->heights, &w->heights_size, (size_t)b->columns);
    for (int y = y0; y <= y1; y++) {
        double *row = (double *)band_row(b, y), sum = 0;
        saved_row(b->t, y, b->xa + 1, b->columns - 1, heights);
        row[0] = 0;
        for (int c = 1; c < b->columns; c++)
            row[c] = sum += heights[c - 1];
    }
}

// Row sums of width columns in buf (3 x width + 2 doubles), cleared.
static row_sums row_sums_in(double *buf, int width)
{
    std::fill(buf, buf + 3 * (size_t)width + 2, 0.0);
    return {buf, buf + width, buf + 2 * (size_t)width + 1};
}

// Output rows bj0 + PIECE_ROWS x p on: the rows above and below the field are summed afresh
// for the piece's first row, then carried from row to row.
static void means_piece(int p, int worker, void *context)
{
    const disc_pass *pass = (const disc_pass *)context;
    const disc_band *b = &pass->b;
    const disc *d = pass->d;
    int r = d->r, last = b->t->side - 1, width = b->bi1 - b->bi0 + 1;
    size_t stride = 3 * (size_t)width + 2;
    int bj0 = pass->bj0 + PIECE_ROWS * p, bj1 = std::min(pass->bj1, bj0 + PIECE_ROWS - 1);
    worker_buffers *w = &workers[worker];
    double *buf = at_least(&w->sums, &w->sums_size, stride * ROWS_AT_ONCE);
    row_sums top = row_sums_in(at_least(&w->top, &w->top_size, stride), width);
    row_sums bottom = row_sums_in(at_least(&w->bottom, &w->bottom_size, stride), width);
    // The rows j + k at or above row 0 are all row 0; at or below the last row, the last row.
    for (int k = -r + 1; k <= std::min(-bj0, r - 1); k++)
        add_row(b, 0, d->half_width[std::abs(k)], 1.0, &top);
    for (int k = std::max(last - bj0, -r + 1); k <= r - 1; k++)
        add_row(b, last, d->half_width[std::abs(k)], 1.0, &bottom);
    // A few output rows at once, so each table row is read from the cache for all of them;
    // every row still adds its disc rows in the same order.
    row_sums rows[ROWS_AT_ONCE];
    for (int ja = bj0; ja <= bj1; ja += ROWS_AT_ONCE) {
        int rows_now = std::min(ROWS_AT_ONCE, bj1 - ja + 1);
        for (int n = 0; n < rows_now; n++) {
            int j = ja + n;
            double *o = buf + stride * n;
            for (size_t c = 0; c < stride; c++)
                o[c] = top.acc[c] + bottom.acc[c];
            rows[n] = {o, o + width, o + 2 * (size_t)width + 1};
            // For row j + 1, row 0 no longer stands for k = -j, and the last row starts to for
            // k = last - 1 - j.
            if (j == bj1)
                break;
            if (j <= r - 1)
                add_row(b, 0, d->half_width[j], -1.0, &top);
            int k = last - 1 - j;
            if (k >= -r + 1 && k <= r - 1)
                add_row(b, last, d->half_width[std::abs(k)], 1.0, &bottom);
        }
        int ja_end = ja + rows_now - 1;
        for (int y = std::max(1, ja - r + 1); y <= std::min(last - 1, ja_end + r - 1); y++)
            for (int n = std::max(0, y - r + 1 - ja); n <= std::min(rows_now - 1, y + r - 1 - ja); n++)
                add_row(b, y, d->half_width[std::abs(y - ja - n)], 1.0, &rows[n]);
        for (int n = 0; n < rows_now; n++) {
            float *o = pass->out + (size_t)(ja + n - pass->j0) * pass->out_width - pass->i0;
            const row_sums *s = &rows[n];
            double c0 = 0, c1 = 0;
            for (int i = b->bi0; i <= b->bi1; i++) {
                c0 += s->d0[i - b->bi0];
                c1 += s->d1[i - b->bi0];
                o[i] = (float)((s->acc[i - b->bi0] + c0 + c1 * (double)i) / d->samples);
            }
        }
    }
}

// The means of output columns bi0..bi1 and rows bj0..bj1 into out (a window of out_width
// columns starting at i0, j0).
static void disc_band_means(const terrain *t, const disc *d, int bi0, int bj0, int bi1, int bj1, float *out,
                            int i0, int j0, int out_width)
{
    int r = d->r, last = t->side - 1;
    disc_pass pass = {d, {t, bi0, bi1, std::max(-1, bi0 - r - 1), 0, std::max(0, bj0 - r + 1), nullptr}, bj0, bj1, out, i0, j0, out_width};
    disc_band *b = &pass.b;
    b->columns = std::min(last, bi1 + r) - b->xa + 1;
    int rows = std::min(last, bj1 + r - 1) - b->ya + 1;
    b->rows = at_least(&table, &table_size, (size_t)rows * b->columns);
    editor_workers_run(pieces_of(rows), table_piece, &pass);
    editor_workers_run(pieces_of(bj1 - bj0 + 1), means_piece, &pass);
}

// Table bytes of a band of n x n output vertices.
static size_t band_bytes(int n, int r, int side)
{
    size_t rows = (size_t)std::min(side, n + 2 * r - 2), columns = (size_t)std::min(side + 1, n + 2 * r + 2);
    return rows * columns * sizeof(double);
}

const float *editor_disc_means(const terrain *t, int i0, int j0, int i1, int j1, int r)
{
    float *out = at_least(&means, &means_size, (size_t)(i1 - i0 + 1) * (j1 - j0 + 1));
    static disc d;
    d.r = clamp_int(r, 1, MAX_DISC_RADIUS);
    d.samples = 0;
    for (int k = 0; k < d.r; k++) {
        d.half_width[k] = (int)std::sqrt((double)d.r * d.r - (double)k * k);
        d.samples += (k ? 2 : 1) * (2.0 * d.half_width[k] + 1);
    }
    int band = std::max(i1 - i0 + 1, j1 - j0 + 1);
    while (band > MIN_BAND && band_bytes(band, d.r, t->side) > TABLE_BUDGET)
        band = std::max(MIN_BAND, (band + 1) / 2);
    for (int bj0 = j0; bj0 <= j1; bj0 += band)
        for (int bi0 = i0; bi0 <= i1; bi0 += band)
            disc_band_means(t, &d, bi0, bj0, std::min(i1, bi0 + band - 1), std::min(j1, bj0 + band - 1), out, i0, j0,
                            i1 - i0 + 1);
    return out;
}

// The saved surface at grid point (gx, gz) once the sample is known to stand on column c (0
// or the last) of the field: the triangles give the plain mix of that column's two vertices.
static float column_value(int c, int z0, int z1, float v)
{
    float a = editor_saved_at(c, z0);
    return a + v * (editor_saved_at(c, z1) - a);
}

// The weights of h00, h10, h01, h11 of a cell at fractions (u, v), for either colour of the
// chessboard (0: the diagonal runs from (x0, z0) to (x1, z1)).
static void cell_weights(float u, float v, float w[2][4])
{
    if (v <= u) {
        w[0][0] = 1 - u, w[0][1] = u - v, w[0][2] = 0, w[0][3] = v;
    } else {
        w[0][0] = 1 - v, w[0][1] = 0, w[0][2] = v - u, w[0][3] = u;
    }
    if (u + v <= 1) {
        w[1][0] = 1 - u - v, w[1][1] = u, w[1][2] = v, w[1][3] = 0;
    } else {
        w[1][0] = 0, w[1][1] = 1 - v, w[1][2] = 1 - u, w[1][3] = u + v - 1;
    }
}

// The samples of one cell: consecutive sample points whose cell lies at the same offset from
// every vertex. On the field their weights add up, so the cell is walked once for all.
struct sample_cell {
    int first, count;       // the samples
    int shift_x, shift_z;   // the cell's offset from the vertex, in cells
    float weights[2][4];    // summed over the samples, for either colour
    float v_sum;            // of the samples' fractions along z
};

// Adds, for every column i0..i1 of one output row, the saved surface of the cell at column
// offset shift of rows z0, z1 with the weights w (of h00, h10, h01, h11, for either colour of
// the cell) to acc. Columns whose cell lies off the field's sides get left or right instead,
// one value for a whole range, through the difference array steps (steps[c] adds to every
// column from i0 + c on).
WIDE_VECTORS static void add_cells(int last, int i0, int i1, int shift, int z0, int z1, const float w[2][4], double left,
                      double right, double *acc, double *steps)
{
    int inner0 = clamp_int(-shift, i0, i1 + 1), inner1 = clamp_int(last - 1 - shift, inner0 - 1, i1);
    if (inner0 > i0) {
        steps[0] += left;
        steps[inner0 - i0] -= left;
    }
    if (inner1 < i1)
        steps[inner1 + 1 - i0] += right;
    // A column whose right corners lie in the next run of the saved rows waits for that run.
    int waiting = -1;
    float wait_a = 0, wait_b = 0;
    for (int i = inner0; i <= inner1;) {
        int x0 = i + shift, run0, run1;
        const float *a = editor_saved_run(x0, z0, &run0), *b = editor_saved_run(x0, z1, &run1);
        if (waiting >= 0) {
            const float *c = w[(waiting + shift + z0) & 1];
            acc[waiting - i0] += c[0] * wait_a + c[1] * a[0] + c[2] * wait_b + c[3] * b[0];
            waiting = -1;
        }
        int run = std::min(run0, run1), n = std::min(run, inner1 - i + 1), whole = n < run ? n : n - 1;
        // The chessboard's colours alternate along the row: two weight sets in turn.
        const float *c = w[(x0 + z0) & 1], *d = w[(x0 + z0 + 1) & 1];
        double *o = acc + (i - i0);
        int k = 0;
        for (; k + 1 < whole; k += 2) {
            o[k] += c[0] * a[k] + c[1] * a[k + 1] + c[2] * b[k] + c[3] * b[k + 1];
            o[k + 1] += d[0] * a[k + 1] + d[1] * a[k + 2] + d[2] * b[k + 1] + d[3] * b[k + 2];
        }
        if (k < whole)
            o[k] += c[0] * a[k] + c[1] * a[k + 1] + c[2] * b[k] + c[3] * b[k + 1];
        if (whole < n) {
            waiting = i + whole;
            wait_a = a[whole];
            wait_b = b[whole];
        }
        i += n;
    }
    if (waiting >= 0) {  // the window's last column ends a run
        int x0 = waiting + shift;
        const float *c = w[(x0 + z0) & 1];
        acc[waiting - i0] += c[0] * wait_a + c[1] * editor_saved_at(x0 + 1, z0) + c[2] * wait_b +
                             c[3] * editor_saved_at(x0 + 1, z1);
    }
}

// One sample at (i + dx, row gz), with the row clamped to the field as the sampler does.
static void add_sample(int last, int i0, int i1, float dx, float gz, double *acc, double *steps)
{
    if (!(gz >= 0))
        gz = 0;
    gz = std::min(gz, (float)last);
    int z0 = (int)std::floor(gz), z1 = std::min(z0 + 1, last), shift = (int)std::floor(dx);
    float v = gz - (float)z0, w[2][4];
    cell_weights(dx - (float)shift, v, w);
    add_cells(last, i0, i1, shift, z0, z1, w, column_value(0, z0, z1, v), column_value(last, z0, z1, v), acc, steps);
}

// The samples' offsets in cells into d, grouped by cell into cells; the number of groups.
static int group_samples(const float *d, int n, sample_cell *cells)
{
    int groups = 0;
    for (int m = 0; m < n; m++) {
        int sx = (int)std::floor(d[2 * m]), sz = (int)std::floor(d[2 * m + 1]);
        sample_cell *g = groups ? &cells[groups - 1] : nullptr;
        if (!g || g->shift_x != sx || g->shift_z != sz) {
            g = &cells[groups++];
            *g = {m, 0, sx, sz, {{0, 0, 0, 0}, {0, 0, 0, 0}}, 0};
        }
        float u = d[2 * m] - (float)sx, v = d[2 * m + 1] - (float)sz, w[2][4];
        cell_weights(u, v, w);
        for (int p = 0; p < 2; p++)
            for (int c = 0; c < 4; c++)
                g->weights[p][c] += w[p][c];
        g->v_sum += v;
        g->count++;
    }
    return groups;
}

// What the pieces of Smudge's window share.
struct line_pass {
    const float *d;  // the samples' offsets in cells
    const sample_cell *cells;
    int groups, samples, last;
    int i0, j0, i1, j1, down;
    float *out;
};

// The rows PIECE_ROWS x p on in the order of the walk (toward the edge the line leaves by). A
// sample past the top or the bottom row stands on that row whichever row its vertex is in:
// walking on, the groups off the field are a growing tail of the line, each summed once, when
// it falls off, and carried to every row after.
static void line_piece(int p, int worker, void *context)
{
    const line_pass *pass = (const line_pass *)context;
    const float *d = pass->d;
    int last = pass->last, i0 = pass->i0, i1 = pass->i1, width = i1 - i0 + 1;
    worker_buffers *w = &workers[worker];
    double *acc = at_least(&w->sums, &w->sums_size, (size_t)width * 2);
    double *off = acc + width;
    double *steps = at_least(&w->steps, &w->steps_size, (size_t)(width + 1) * 2);
    double *off_steps = steps + width + 1;
    std::fill(off, off + width, 0.0);
    std::fill(off_steps, off_steps + width + 1, 0.0);
    int on_field = pass->groups, rows = pass->j1 - pass->j0 + 1;
    for (int row = PIECE_ROWS * p; row < std::min(rows, PIECE_ROWS * (p + 1)); row++) {
        int j = pass->down ? pass->j0 + row : pass->j1 - row;
        while (on_field > 0) {
            const sample_cell *c = &pass->cells[on_field - 1];
            int z0 = j + c->shift_z;
            if (pass->down ? z0 <= last - 1 : z0 >= 0)
                break;
            for (int m = c->first; m < c->first + c->count; m++)
                add_sample(last, i0, i1, d[2 * m], (float)j + d[2 * m + 1], off, off_steps);
            on_field--;
        }
        std::copy(off, off + width, acc);
        std::copy(off_steps, off_steps + width + 1, steps);
        for (int g = 0; g < on_field; g++) {
            const sample_cell *c = &pass->cells[g];
            int z0 = j + c->shift_z;
            if (z0 < 0 || z0 > last - 1) {  // the last row itself, walking up: each sample on its own
                for (int m = c->first; m < c->first + c->count; m++)
                    add_sample(last, i0, i1, d[2 * m], (float)j + d[2 * m + 1], acc, steps);
                continue;
            }
            double left0 = editor_saved_at(0, z0), left1 = editor_saved_at(0, z0 + 1);
            double right0 = editor_saved_at(last, z0), right1 = editor_saved_at(last, z0 + 1);
            add_cells(last, i0, i1, c->shift_x, z0, z0 + 1, c->weights, c->count * left0 + c->v_sum * (left1 - left0),
                      c->count * right0 + c->v_sum * (right1 - right0), acc, steps);
        }
        float *o = pass->out + (size_t)(j - pass->j0) * width;
        double step = 0;
        for (int c = 0; c < width; c++)
            o[c] = (float)((acc[c] + (step += steps[c])) / pass->samples);
    }
}

const float *editor_line_means(const terrain *t, int i0, int j0, int i1, int j1, float ux, float uz,
                               float strength)
{
    float cell = t->cell_size;
    int n = 0;
    for (float e = 0; e < strength * cell; e += cell / 2)
        n++;
    if (n == 0)
        return nullptr;
    float *out = at_least(&means, &means_size, (size_t)(i1 - i0 + 1) * (j1 - j0 + 1));
    float *d = at_least(&offsets, &offsets_size, (size_t)n * 2);
    n = 0;
    for (float e = 0; e < strength * cell; e += cell / 2, n++) {
        d[2 * n] = ux * e / cell;
        d[2 * n + 1] = uz * e / cell;
    }
    sample_cell *cells = at_least(&groups_of_samples, &groups_size, (size_t)n);
    line_pass pass = {d, cells, group_samples(d, n, cells), n, t->side - 1, i0, j0, i1, j1, !(uz < 0), out};
    editor_workers_run(pieces_of(j1 - j0 + 1), line_piece, &pass);
    return out;
}
