// editor/editor_brush_means.cpp: Smooth and Smudge targets for a whole brush window.
// Smooth sums each row of its disc as the difference of two prefix sums of that row; an end
// of a disc row that lies beyond a side of the field is linear in the column and costs nothing
// per vertex, and the rows above and below the field (the edge rows again, as the clamped
// indices have it) are carried from one output row to the next. Smudge's samples lie at the
// same places of their cells from every vertex, so their weights make one kernel of grid
// points for all of them, walked across the window row by row. Both cut the window into
// pieces of rows that start afresh, so the workers that take them do not change the sums.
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
// The prefix table of one band of the window, and Smudge's copy of the heights for a band of
// its rows, stay within this where they can; a band has at least 64 rows and columns
// (Smudge's at least a piece of rows).
static const size_t TABLE_BUDGET = (size_t)64 << 20;
static const int MIN_BAND = 64;
static const int ROWS_AT_ONCE = 8;
static const int MIN_SPLIT_RADIUS = 48;  // Smooth's disc cut into a square and caps from here on

// Whole-window buffers, and each worker's own, kept from one application to the next.
struct line_tap;
struct line_span;
static double *table, *table_edges;
static size_t table_edges_size;
static float *offsets, *means;
static double *heights_copy, *disc_rows, *disc_columns, *square_boxes;
static float *turned_heights;
static size_t disc_rows_size, disc_columns_size, square_boxes_size, turned_heights_size;
static line_tap *kernel;
static line_span *kernel_spans;
static size_t table_size, offsets_size, means_size, kernel_size, kernel_spans_size, heights_copy_size;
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
    free(table_edges);
    table_edges = nullptr;
    table_edges_size = 0;
    free(offsets);
    free(means);
    free(heights_copy);
    free(kernel);
    free(kernel_spans);
    free(disc_rows);
    free(disc_columns);
    free(square_boxes);
    free(turned_heights);
    disc_rows = disc_columns = square_boxes = nullptr;
    turned_heights = nullptr;
    disc_rows_size = disc_columns_size = square_boxes_size = turned_heights_size = 0;
    table = nullptr;
    offsets = means = nullptr;
    heights_copy = nullptr;
    kernel = nullptr;
    kernel_spans = nullptr;
    table_size = offsets_size = means_size = kernel_size = kernel_spans_size = heights_copy_size = 0;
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
    const float *source; // the saved heights row by row (null: read them from the session)
    int bi0, bi1;        // output columns
    int xa, columns;     // table columns xa .. xa + columns - 1
    int ya;              // table row of the first field row held
    const double *rows;  // (row - ya) * columns
    double *edges;       // 2 x (row - ya): the row's first and last saved heights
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
        double h = b->edges[2 * (y - b->ya) + 1], at_last = E[last - xa];
        add_linear(b, s, std::max(b->bi0, rr + 1), b->bi1, sign * (at_last + (double)(q - last) * h), sign * h);
    }
    if (ll > b->bi0) {
        double h = b->edges[2 * (y - b->ya)];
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

// The rows |k| < r of a disc, each from column -half_width[k] to half_width[k], but for those
// with |k| <= skip. With means, the passes write the means (the sums over samples) there
// instead of the sums.
struct disc {
    int half_width[MAX_DISC_RADIUS + 1];
    int r, skip;
    float *means;
    double samples;
};

// Where a band's means go: out is a window of out_width columns starting at i0, j0.
struct disc_pass {
    const disc *d;
    disc_band b;
    int bj0, bj1;
    double *out;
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
        if (b->source) {
            const float *source = b->source + (size_t)y * b->t->side;
            std::copy(source + b->xa + 1, source + b->xa + b->columns, heights);
            b->edges[2 * (y - b->ya)] = source[0];
            b->edges[2 * (y - b->ya) + 1] = source[last];
        } else {
            saved_row(b->t, y, b->xa + 1, b->columns - 1, heights);
            b->edges[2 * (y - b->ya)] = editor_saved_at(0, y);
            b->edges[2 * (y - b->ya) + 1] = editor_saved_at(last, y);
        }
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

// out[c] = the sum of column i0 + c (or mean[c] = its mean over samples, with mean): the
// difference arrays are summed where they change, and the stretches between, where the linear
// part stays the same, in one pass each.
WIDE_VECTORS static void write_sums(const row_sums *s, int width, int i0, double *out, float *mean, double samples)
{
    double c0 = 0, c1 = 0;
    for (int c = 0; c < width;) {
        c0 += s->d0[c];
        c1 += s->d1[c];
        int end = c + 1;
        while (end < width && s->d0[end] == 0 && s->d1[end] == 0)
            end++;
        if (mean)
            for (int k = c; k < end; k++)
                mean[k] = (float)((s->acc[k] + c0 + c1 * (double)(i0 + k)) / samples);
        else
            for (int k = c; k < end; k++)
                out[k] = s->acc[k] + c0 + c1 * (double)(i0 + k);
        c = end;
    }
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
        if (std::abs(k) > d->skip)
            add_row(b, 0, d->half_width[std::abs(k)], 1.0, &top);
    for (int k = std::max(last - bj0, -r + 1); k <= r - 1; k++)
        if (std::abs(k) > d->skip)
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
            if (j <= r - 1 && j > d->skip)
                add_row(b, 0, d->half_width[j], -1.0, &top);
            int k = last - 1 - j;
            if (k >= -r + 1 && k <= r - 1 && std::abs(k) > d->skip)
                add_row(b, last, d->half_width[std::abs(k)], 1.0, &bottom);
        }
        int ja_end = ja + rows_now - 1;
        for (int y = std::max(1, ja - r + 1); y <= std::min(last - 1, ja_end + r - 1); y++)
            for (int n = std::max(0, y - r + 1 - ja); n <= std::min(rows_now - 1, y + r - 1 - ja); n++)
                if (std::abs(y - ja - n) > d->skip)
                    add_row(b, y, d->half_width[std::abs(y - ja - n)], 1.0, &rows[n]);
        for (int n = 0; n < rows_now; n++) {
            size_t at = (size_t)(ja + n - pass->j0) * pass->out_width + b->bi0 - pass->i0;
            write_sums(&rows[n], width, b->bi0, pass->out + at, d->means ? d->means + at : nullptr, d->samples);
        }
    }
}

// The means of output columns bi0..bi1 and rows bj0..bj1 into out (a window of out_width
// columns starting at i0, j0).
static void disc_band_sums(const terrain *t, const float *source, const disc *d, int bi0, int bj0, int bi1, int bj1,
                           double *out, int i0, int j0, int out_width)
{
    int r = d->r, last = t->side - 1;
    disc_pass pass = {d, {t, source, bi0, bi1, std::max(-1, bi0 - r - 1), 0, std::max(0, bj0 - r + 1), nullptr, nullptr}, bj0, bj1, out, i0, j0, out_width};
    disc_band *b = &pass.b;
    b->columns = std::min(last, bi1 + r) - b->xa + 1;
    int rows = std::min(last, bj1 + r - 1) - b->ya + 1;
    b->rows = at_least(&table, &table_size, (size_t)rows * b->columns);
    b->edges = at_least(&table_edges, &table_edges_size, (size_t)rows * 2);
    editor_workers_run(pieces_of(rows), table_piece, &pass);
    editor_workers_run(pieces_of(bj1 - bj0 + 1), means_piece, &pass);
}

// Table bytes of a band of n x n output vertices.
static size_t band_bytes(int n, int r, int side)
{
    size_t rows = (size_t)std::min(side, n + 2 * r - 2), columns = (size_t)std::min(side + 1, n + 2 * r + 2);
    return rows * columns * sizeof(double);
}

// The sums of the disc over the window i0..i1 x j0..j1 into out (row by row), read from the
// saved heights or from source, in bands whose table stays within the budget.
static void disc_sums(const terrain *t, const float *source, const disc *d, int i0, int j0, int i1, int j1, double *out)
{
    int band = std::max(i1 - i0 + 1, j1 - j0 + 1);
    while (band > MIN_BAND && band_bytes(band, d->r, t->side) > TABLE_BUDGET)
        band = std::max(MIN_BAND, (band + 1) / 2);
    for (int bj0 = j0; bj0 <= j1; bj0 += band)
        for (int bi0 = i0; bi0 <= i1; bi0 += band)
            disc_band_sums(t, source, d, bi0, bj0, std::min(i1, bi0 + band - 1), std::min(j1, bj0 + band - 1), out, i0, j0,
                           i1 - i0 + 1);
}

// What the square's and the last passes share: the window, the square's half-width, its rows
// summed along the row, and the two sums of the caps.
struct square_pass {
    const terrain *t;
    int i0, j0, i1, j1, s;
    int y0, y1;            // the field rows the square reaches
    double *boxes;         // (y - y0) x width: row y summed over columns i - s .. i + s
    const double *rows, *columns;  // the caps' sums, the second transposed
    double samples;
    float *out;
};

// Boxes of rows y0 + PIECE_ROWS x p on: a running sum along the clamped row.
static void box_piece(int p, int worker, void *context)
{
    const square_pass *pass = (const square_pass *)context;
    int width = pass->i1 - pass->i0 + 1, s = pass->s, n = width + 2 * s;
    float *h = at_least(&workers[worker].heights, &workers[worker].heights_size, (size_t)n);
    for (int y = pass->y0 + PIECE_ROWS * p; y <= std::min(pass->y1, pass->y0 + PIECE_ROWS * (p + 1) - 1); y++) {
        saved_row(pass->t, y, pass->i0 - s, n, h);
        double *box = pass->boxes + (size_t)(y - pass->y0) * width, sum = 0;
        for (int c = 0; c <= 2 * s; c++)
            sum += h[c];
        box[0] = sum;
        for (int c = 1; c < width; c++)
            box[c] = sum += (double)h[c + 2 * s] - (double)h[c - 1];
    }
}

// Output rows j0 + PIECE_ROWS x p on: the square as a running sum of the boxes down the column
// (rows clamped), plus the caps, divided by the number of samples.
static void mean_piece(int p, int worker, void *context)
{
    const square_pass *pass = (const square_pass *)context;
    int width = pass->i1 - pass->i0 + 1, height = pass->j1 - pass->j0 + 1, s = pass->s, last = pass->t->side - 1;
    double *v = at_least(&workers[worker].sums, &workers[worker].sums_size, (size_t)width);
    auto box = [pass, last, width](int y) { return pass->boxes + (size_t)(clamp_int(y, 0, last) - pass->y0) * width; };
    int j = pass->j0 + PIECE_ROWS * p;
    std::fill(v, v + width, 0.0);
    for (int k = -s; k <= s; k++) {
        const double *b = box(j + k);
        for (int c = 0; c < width; c++)
            v[c] += b[c];
    }
    for (; j <= std::min(pass->j1, pass->j0 + PIECE_ROWS * (p + 1) - 1); j++) {
        if (j > pass->j0 + PIECE_ROWS * p) {
            const double *in = box(j + s), *gone = box(j - s - 1);
            for (int c = 0; c < width; c++)
                v[c] += in[c] - gone[c];
        }
        const double *rows = pass->rows + (size_t)(j - pass->j0) * width, *columns = pass->columns + (j - pass->j0);
        float *o = pass->out + (size_t)(j - pass->j0) * width;
        for (int c = 0; c < width; c++)
            o[c] = (float)((v[c] + rows[c] + columns[(size_t)c * height]) / pass->samples);
    }
}

// The part of the saved heights that a disc pass over the turned field reads: field rows
// y0..y1, columns x0..x1.
struct turn_pass {
    const terrain *t;
    int x0, y0, x1, y1;
};

// Rows y0 + PIECE_ROWS x p on of that part become columns of the turned copy.
static void transpose_piece(int p, int worker, void *context)
{
    const turn_pass *pass = (const turn_pass *)context;
    int side = pass->t->side, n = pass->x1 - pass->x0 + 1;
    float *h = at_least(&workers[worker].heights, &workers[worker].heights_size, (size_t)n);
    for (int y = pass->y0 + PIECE_ROWS * p; y <= std::min(pass->y1, pass->y0 + PIECE_ROWS * (p + 1) - 1); y++) {
        saved_row(pass->t, y, pass->x0, n, h);
        for (int x = 0; x < n; x++)
            turned_heights[(size_t)(pass->x0 + x) * side + y] = h[x];
    }
}

const float *editor_disc_means(const terrain *t, int i0, int j0, int i1, int j1, int r)
{
    int width = i1 - i0 + 1, height = j1 - j0 + 1, side = t->side;
    float *out = at_least(&means, &means_size, (size_t)width * height);
    double *rows = at_least(&disc_rows, &disc_rows_size, (size_t)width * height);
    static disc d;
    r = clamp_int(r, 1, MAX_DISC_RADIUS);
    double samples = 0;
    for (int k = 0; k < r; k++) {
        d.half_width[k] = (int)std::sqrt((double)r * r - (double)k * k);
        samples += (k ? 2 : 1) * (2.0 * d.half_width[k] + 1);
    }
    d.r = r;
    // The disc as its inscribed square of half-width s (a box, constant per vertex), the rows
    // above and below it, and the columns beside it: those are rows of the field turned about
    // the diagonal, as the disc is the same turned but for its points (0, +-r) and (+-r, 0).
    // That takes about 2.3 r lookups per vertex instead of 4 r, but two more passes over the
    // part of the field the disc reaches: row by row for small discs, for windows small beside
    // that part, for discs wider than the field (most of their rows then reach past both
    // sides, which costs nothing per vertex), and without room for the turned copy.
    int s = (int)(r / std::sqrt(2.0)) + 1;
    while (2 * s * s > r * r)
        s--;
    size_t reached = (size_t)(std::min(side - 1, j1 + r) - std::max(0, j0 - r) + 1) *
                     (size_t)(std::min(side - 1, i1 + r) - std::max(0, i0 - r) + 1);
    if (r < MIN_SPLIT_RADIUS || r >= side || (size_t)width * height * r < 8 * reached ||
        (size_t)side * side * sizeof(float) > TABLE_BUDGET) {
        d.skip = -1;
        d.means = out;
        d.samples = samples;
        disc_sums(t, nullptr, &d, i0, j0, i1, j1, rows);
        return out;
    }
    d.skip = s;
    d.means = nullptr;
    disc_sums(t, nullptr, &d, i0, j0, i1, j1, rows);
    // The turned pass reads the turned rows (field columns) i0 - r .. i1 + r and their columns
    // (field rows) j0 - r - 2 .. j1 + r + 1, within the field.
    turn_pass turn = {t, std::max(0, i0 - r - 1), std::max(0, j0 - r - 2), std::min(side - 1, i1 + r + 1),
                      std::min(side - 1, j1 + r + 1)};
    turned_heights = at_least(&turned_heights, &turned_heights_size, (size_t)side * side);
    editor_workers_run(pieces_of(turn.y1 - turn.y0 + 1), transpose_piece, &turn);
    static disc turned;
    turned.r = r + 1, turned.skip = s, turned.means = nullptr;
    for (int c = 0; c <= r; c++)
        turned.half_width[c] = (int)std::sqrt((double)r * r - (double)c * c);
    double *columns = at_least(&disc_columns, &disc_columns_size, (size_t)width * height);
    disc_sums(t, turned_heights, &turned, j0, i0, j1, i1, columns);
    square_pass pass = {t, i0, j0, i1, j1, s, std::max(0, j0 - s), std::min(side - 1, j1 + s), nullptr, rows, columns,
                        samples, out};
    pass.boxes = at_least(&square_boxes, &square_boxes_size, (size_t)(pass.y1 - pass.y0 + 1) * width);
    editor_workers_run(pieces_of(pass.y1 - pass.y0 + 1), box_piece, &pass);
    editor_workers_run(pieces_of(height), mean_piece, &pass);
    return out;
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

// One grid point of Smudge's kernel: its offset from the vertex and the weights of the samples
// around it summed, for a vertex of either colour ((i + j) & 1). The kernel is the same for
// every vertex, as the samples lie at the same places of their cells.
struct line_tap {
    int dx, dz;
    double w[2];
};

// Columns a..e (window columns from i0) of a step array: steps[c] adds to every second column
// from i0 + c on; the columns get w[(i + q) & 1] x v.
static void add_steps(double *steps, int i0, int a, int e, int q, const double w[2], double v)
{
    steps[a - i0] += w[(a + q) & 1] * v;
    steps[a + 1 - i0] += w[(a + 1 + q) & 1] * v;
    steps[e + 1 - i0] -= w[(e + 1 + q) & 1] * v;
    steps[e + 2 - i0] -= w[(e + 2 + q) & 1] * v;
}

// Adds the tap on saved row h (indexed by column) to columns c0..c1 of an output row whose
// vertices have colour (i + q) & 1 (acc and steps hold the row from column i0): w x
// h[clamp(i + dx)]. Columns whose point lies beyond a side of the field take that side's
// height through the steps.
WIDE_VECTORS static void add_tap(const double *h, int last, int i0, int c0, int c1, int q, const line_tap *t,
                                 double *acc, double *steps)
{
    if (c0 > c1)
        return;
    int a = std::max(c0, -t->dx), e = std::min(c1, last - t->dx);
    if (a > c0)
        add_steps(steps, i0, c0, std::min(c1, a - 1), q, t->w, h[0]);
    if (e < c1)
        add_steps(steps, i0, std::max(c0, e + 1), c1, q, t->w, h[last]);
    if (a > e)
        return;
    double w4[4] = {t->w[(a + q) & 1], t->w[(a + q + 1) & 1], t->w[(a + q) & 1], t->w[(a + q + 1) & 1]};
    double *o = acc + (a - i0);
    const double *r = h + a + t->dx;
    int n = e - a + 1, k = 0;
    for (; k + 3 < n; k += 4)
        for (int c = 0; c < 4; c++)
            o[k + c] += w4[c] * r[k + c];
    for (; k < n; k++)
        o[k] += w4[k & 3] * r[k];
}

// A run of taps in one row at neighbouring columns, added in one pass over the output row.
static const int MAX_SPAN = 8;
struct line_span {
    int first, count;  // taps
    int dz;
    double w[2];       // the taps' weights summed, for either colour
};

// Four doubles in one vector register (two where the CPU has only 128-bit vectors), and the
// same read from anywhere in a row.
typedef double double4 __attribute__((vector_size(32)));
typedef double double4_any __attribute__((vector_size(32), aligned(8), may_alias));

// o[i] += the sum over the N taps of w[k][i & 3] x r[i + k], for i of 0..m - 1; inlined into
// each copy of add_span so that the taps' loop is unrolled for its length.
template <int N>
static inline __attribute__((always_inline)) void span_pass(const double4 *w, const double *r, int m, double *o)
{
    int i = 0;
    for (; i + 3 < m; i += 4) {
        double4 sum = w[0] * *(const double4_any *)(r + i);
#pragma GCC unroll 8
        for (int k = 1; k < N; k++)
            sum += w[k] * *(const double4_any *)(r + i + k);
        *(double4_any *)(o + i) += sum;
    }
    for (; i < m; i++) {
        double sum = w[0][i & 3] * r[i];
        for (int k = 1; k < N; k++)
            sum += w[k][i & 3] * r[i + k];
        o[i] += sum;
    }
}

// Adds the span's taps to columns i0..i1 of an output row as add_tap does: where every tap of
// the span lies on the field, all of them in one pass; the columns near the sides tap by tap.
WIDE_VECTORS static void add_span(const double *h, int last, int i0, int i1, int q, const line_tap *taps,
                                  const line_span *s, double *acc, double *steps)
{
    const line_tap *t = &taps[s->first];
    int n = s->count, dx = t->dx, a = std::max(i0, -dx), e = std::min(i1, last - dx - n + 1);
    // Wholly beyond a side for every column: the span is that side's height once.
    if (i0 + dx > last || i1 + dx + n - 1 < 0) {
        add_steps(steps, i0, i0, i1, q, s->w, i0 + dx > last ? h[last] : h[0]);
        return;
    }
    if (a > e) {
        for (int k = 0; k < n; k++)
            add_tap(h, last, i0, i0, i1, q, &t[k], acc, steps);
        return;
    }
    for (int k = 0; k < n; k++) {
        add_tap(h, last, i0, i0, a - 1, q, &t[k], acc, steps);
        add_tap(h, last, i0, e + 1, i1, q, &t[k], acc, steps);
    }
    double4 w[MAX_SPAN];
    for (int k = 0; k < n; k++)
        for (int c = 0; c < 4; c++)
            w[k][c] = t[k].w[(a + q + c) & 1];
    double *o = acc + (a - i0);
    const double *r = h + a + dx;
    int m = e - a + 1;
    switch (n) {
    case 1: span_pass<1>(w, r, m, o); break;
    case 2: span_pass<2>(w, r, m, o); break;
    case 3: span_pass<3>(w, r, m, o); break;
    case 4: span_pass<4>(w, r, m, o); break;
    case 5: span_pass<5>(w, r, m, o); break;
    case 6: span_pass<6>(w, r, m, o); break;
    case 7: span_pass<7>(w, r, m, o); break;
    default: span_pass<8>(w, r, m, o); break;
    }
}

// The taps in spans: runs of one row at neighbouring columns, at most MAX_SPAN long, in the
// taps' order; the number of spans.
static int line_spans(const line_tap *taps, int count, line_span *spans)
{
    int n = 0;
    for (int k = 0; k < count; k++) {
        line_span *s = n ? &spans[n - 1] : nullptr;
        if (s && s->dz == taps[k].dz && s->count < MAX_SPAN && taps[s->first + s->count - 1].dx + 1 == taps[k].dx) {
            s->count++;
        } else {
            s = &spans[n++];
            *s = {k, 1, taps[k].dz, {0, 0}};
        }
        s->w[0] += taps[k].w[0];
        s->w[1] += taps[k].w[1];
    }
    return n;
}

// The kernel of n samples at offsets d (in cells) into taps, in the order they leave the field
// walking toward the edge the line leaves by (farthest row first); the number of taps.
static int line_taps(const float *d, int n, int down, line_tap *taps)
{
    int count = 0;
    for (int m = 0; m < n; m++) {
        int sx = (int)std::floor(d[2 * m]), sz = (int)std::floor(d[2 * m + 1]);
        float w[2][4];
        cell_weights(d[2 * m] - (float)sx, d[2 * m + 1] - (float)sz, w);
        for (int c = 0; c < 4; c++) {
            line_tap *t = &taps[count++];
            t->dx = sx + (c & 1);
            t->dz = sz + (c >> 1);
            for (int q = 0; q < 2; q++)
                t->w[q] = w[(q + sx + sz) & 1][c];
        }
    }
    std::sort(taps, taps + count, [down](const line_tap &a, const line_tap &b) {
        int za = down ? -a.dz : a.dz, zb = down ? -b.dz : b.dz;
        return za != zb ? za < zb : a.dx < b.dx;
    });
    int merged = 0;
    for (int k = 0; k < count; k++) {
        if (merged && taps[merged - 1].dx == taps[k].dx && taps[merged - 1].dz == taps[k].dz) {
            taps[merged - 1].w[0] += taps[k].w[0];
            taps[merged - 1].w[1] += taps[k].w[1];
        } else {
            taps[merged++] = taps[k];
        }
    }
    return merged;
}

// What the pieces of Smudge's window share: the kernel, and the saved heights of the rows and
// columns the line reaches as one contiguous copy.
struct line_pass {
    const terrain *t;
    const line_tap *taps;
    const line_span *spans;
    int count, samples, last;
    int i0, j0, i1, j1, down;
    int bj0, bj1;  // the band of output rows walked now
    double *copy;
    int copy_x0, copy_y0, copy_width, copy_rows;
    float *out;
};

// The copy of saved row y (clamped to the field), indexed by column.
static const double *copy_row(const line_pass *pass, int y)
{
    y = clamp_int(y, 0, pass->last);
    return pass->copy + (size_t)(y - pass->copy_y0) * pass->copy_width - pass->copy_x0;
}

static void copy_piece(int p, int w, void *context)
{
    const line_pass *pass = (const line_pass *)context;
    for (int r = PIECE_ROWS * p; r < std::min(pass->copy_rows, PIECE_ROWS * (p + 1)); r++)
    {
        float *f = at_least(&workers[w].heights, &workers[w].heights_size, (size_t)pass->copy_width);
        saved_row(pass->t, pass->copy_y0 + r, pass->copy_x0, pass->copy_width, f);
        std::copy(f, f + pass->copy_width, pass->copy + (size_t)r * pass->copy_width);
    }
}

// The rows PIECE_ROWS x p on in the order of the walk (toward the edge the line leaves by). A
// tap past the top or the bottom row stands on that row whichever row its vertex is in:
// walking on, the taps off the field are a growing head of the kernel, each added once to the
// sums of either colour of row when it falls off, and carried to every row after.
static void line_piece(int p, int worker, void *context)
{
    const line_pass *pass = (const line_pass *)context;
    int last = pass->last, i0 = pass->i0, i1 = pass->i1, width = i1 - i0 + 1;
    worker_buffers *w = &workers[worker];
    double *acc = at_least(&w->sums, &w->sums_size, (size_t)width * 3);
    double *off[2] = {acc + width, acc + 2 * (size_t)width};
    double *steps = at_least(&w->steps, &w->steps_size, (size_t)(width + 2) * 3);
    double *off_steps[2] = {steps + width + 2, steps + 2 * (size_t)(width + 2)};
    for (int q = 0; q < 2; q++) {
        std::fill(off[q], off[q] + width, 0.0);
        std::fill(off_steps[q], off_steps[q] + width + 2, 0.0);
    }
    int fallen = 0, rows = pass->bj1 - pass->bj0 + 1;
    const double *edge = nullptr;  // the row the fallen taps stand on
    for (int row = PIECE_ROWS * p; row < std::min(rows, PIECE_ROWS * (p + 1)); row++) {
        int j = pass->down ? pass->bj0 + row : pass->bj1 - row, q = j & 1;
        for (; fallen < pass->count; fallen++) {
            const line_span *s = &pass->spans[fallen];
            if (pass->down ? j + s->dz <= last : j + s->dz >= 0)
                break;
            if (!edge)
                edge = copy_row(pass, pass->down ? last : 0);
            for (int c = 0; c < 2; c++)
                add_span(edge, last, i0, i1, c, pass->taps, s, off[c], off_steps[c]);
        }
        std::copy(off[q], off[q] + width, acc);
        std::copy(off_steps[q], off_steps[q] + width + 2, steps);
        for (int k = fallen; k < pass->count; k++) {
            const line_span *s = &pass->spans[k];
            add_span(copy_row(pass, j + s->dz), last, i0, i1, q, pass->taps, s, acc, steps);
        }
        float *o = pass->out + (size_t)(j - pass->j0) * width;
        double run[2] = {0, 0};
        for (int c = 0; c < width; c++)
            o[c] = (float)((acc[c] + (run[c & 1] += steps[c])) / pass->samples);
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
    int dx0 = 0, dx1 = 0, dz0 = 0, dz1 = 0;
    for (float e = 0; e < strength * cell; e += cell / 2, n++) {
        d[2 * n] = ux * e / cell;
        d[2 * n + 1] = uz * e / cell;
        dx0 = std::min(dx0, (int)std::floor(d[2 * n])), dx1 = std::max(dx1, (int)std::floor(d[2 * n]) + 1);
        dz0 = std::min(dz0, (int)std::floor(d[2 * n + 1])), dz1 = std::max(dz1, (int)std::floor(d[2 * n + 1]) + 1);
    }
    int down = !(uz < 0), last = t->side - 1;
    line_tap *taps = at_least(&kernel, &kernel_size, (size_t)n * 4);
    line_span *spans = at_least(&kernel_spans, &kernel_spans_size, (size_t)n * 4);
    int count = line_spans(taps, line_taps(d, n, down, taps), spans);
    line_pass pass = {t, taps, spans, count, n, last, i0, j0, i1, j1, down, 0, 0, nullptr, 0, 0, 0, 0, out};
    pass.copy_x0 = std::max(0, i0 + dx0);
    pass.copy_width = std::min(last, i1 + dx1) - pass.copy_x0 + 1;
    // Bands of output rows whose copy stays within the budget (on the largest fields).
    int band = j1 - j0 + 1;
    while (band > PIECE_ROWS && (size_t)(band + dz1 - dz0) * pass.copy_width * sizeof(double) > TABLE_BUDGET)
        band = std::max(PIECE_ROWS, (band / 2 + PIECE_ROWS - 1) / PIECE_ROWS * PIECE_ROWS);
    for (pass.bj0 = j0; pass.bj0 <= j1; pass.bj0 += band) {
        pass.bj1 = std::min(j1, pass.bj0 + band - 1);
        pass.copy_y0 = std::max(0, pass.bj0 + dz0);
        pass.copy_rows = std::min(last, pass.bj1 + dz1) - pass.copy_y0 + 1;
        pass.copy = at_least(&heights_copy, &heights_copy_size, (size_t)pass.copy_width * pass.copy_rows);
        editor_workers_run(pieces_of(pass.copy_rows), copy_piece, &pass);
        editor_workers_run(pieces_of(pass.bj1 - pass.bj0 + 1), line_piece, &pass);
    }
    return out;
}
