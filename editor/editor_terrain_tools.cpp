// editor/editor_terrain_tools.cpp: the height brushes, Snap and tile painting. Every height
// tool moves a vertex from its saved height toward a target and never back within a stroke.
#include "editor/editor_terrain_tools.h"
#include "core/helpers.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "editor/editor_brush_means.h"
#include "editor/editor_controls.h"
#include "editor/editor_gradient.h"
#include "editor/editor_session.h"
#include "editor/editor_workers.h"
#include "terrain/low_detail.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shade.h"

// Changes the ground under the cursor: its heights by brush or Snap, its tile types by painting. A
// height tool works out a vertex window, calls editor_touch_rect before the first write so the
// saved heights survive, computes targets from those saved heights, and ends in edited, which
// relights the window and marks the terrain dirty. Brush rows are split into pieces for the
// workers, each keeping its own height range until they are merged. Painting instead writes the
// tile map and then refits the eight tiles around each painted one.
static const int SMOOTH_MAX_RADIUS = 1024;

// The terrain argument is not used: the heights are those of the session's reference, so callers
// must pass editor_terrain. Indices past the edge are clamped there.
static float saved_at(const terrain *, int i, int j) { return editor_saved_at(i, j); }

// (gx, gz) in grid units on the surface of blocks b cells wide, split like the terrain's cells.
static float saved_block_height(const terrain *t, int b, float gx, float gz)
{
    if (!(gx >= 0))  // also NaN
        gx = 0;
    if (!(gz >= 0))
        gz = 0;
    gx = std::min(gx, (float)(t->side - 1));
    gz = std::min(gz, (float)(t->side - 1));
    // The mask needs b to be a power of two: gx 13.5 with b 4 gives x0 12, x1 16 and u 0.375. On
    // the far edge x1 lies outside the field, but u is 0 and saved_at clamps the index.
    int x0 = (int)std::floor(gx) & ~(b - 1), z0 = (int)std::floor(gz) & ~(b - 1);
    int x1 = x0 + b, z1 = z0 + b;
    float u = (gx - (float)x0) / (float)b, v = (gz - (float)z0) / (float)b;
    float h00 = saved_at(t, x0, z0), h10 = saved_at(t, x1, z0), h01 = saved_at(t, x0, z1), h11 = saved_at(t, x1, z1);
    // Diagonals alternate like a chessboard: block (3, 1) has an even sum and takes this one,
    // block (3, 2) the other. Each half is a flat triangle through three corners.
    if ((((x0 / b) ^ (z0 / b)) & 1) == 0) {  // diagonal from (x0, z0) to (x1, z1)
        if (v <= u)
            return h00 + u * (h10 - h00) + v * (h11 - h10);
        return h00 + v * (h01 - h00) + u * (h11 - h01);
    }
    if (u + v <= 1)
        return h00 + u * (h10 - h00) + v * (h01 - h00);
    return h11 + (1 - u) * (h01 - h11) + (1 - v) * (h10 - h11);
}

static int block_cells(const terrain *t, int level)
{
    // With 8 levels, level 8 is blocks of one cell and level 5 blocks of 8. The clamp keeps the
    // shift valid for any level.
    int shift = std::clamp(t->level_count - level, 0, 30);
    return 1 << shift;
}

float editor_saved_height(const terrain *t, int level, int i, int j)
{
    return saved_block_height(t, block_cells(t, level), (float)i, (float)j);
}

float editor_saved_height_world(const terrain *t, int level, float x, float z)
{
    return saved_block_height(t, block_cells(t, level), x / t->cell_size, z / t->cell_size);
}

static void write_height(terrain *t, int i, int j, float v)
{
    if (t->locked)
        return;
    t->heights[j * t->side + i] = v;
    t->changed = 1;
    // The range only widens; lowering the highest vertex leaves max_height as it was.
    t->max_height = std::max(t->max_height, v);
    t->min_height = std::min(t->min_height, v);
}

struct relight_pass {
    terrain *t;
    int i0, j0, i1, j1;
};

static void relight_piece(int p, int, void *context)
{
    const relight_pass *r = (const relight_pass *)context;
    // Pieces are counted from the window's first row, and the last one is cut at j1.
    int j0 = r->j0 + EDITOR_PIECE_ROWS * p;
    terrain_shade_rows(r->t, r->i0, j0, r->i1, std::min(r->j1, j0 + EDITOR_PIECE_ROWS - 1));
}

// terrain_shade_rect over the window, its rows shared among the workers.
static void relight(terrain *t, int i0, int j0, int i1, int j1)
{
    if (!t->heights || !t->shading)
        return;
    relight_pass r = {t, clamp_index(std::min(i0, i1), t->side), clamp_index(std::min(j0, j1), t->side),
                      clamp_index(std::max(i0, i1), t->side), clamp_index(std::max(j0, j1), t->side)};
    // Rounds the inclusive row count up to whole pieces: with pieces of 10 rows, 21 rows would
    // give (20 + 10) / 10 = 3.
    editor_workers_run((r.j1 - r.j0 + EDITOR_PIECE_ROWS) / EDITOR_PIECE_ROWS, relight_piece, &r);
    low_detail_mark_dirty(t, r.i0, r.j0, r.i1, r.j1);
}

static void edited(terrain *t, int i0, int j0, int i1, int j1)
{
    editor_dirty = 1;
    editor_status = "Update needed!";
    relight(t, i0, j0, i1, j1);
    t->change_counter++;
}

static int is_gradient_mode(int mode)
{
    return mode >= EDITOR_MODE_GRADIENT_LINEAR_PAINT && mode <= EDITOR_MODE_GRADIENT_RADIAL_ADD;
}

// One application of a height brush, shared by the pieces of its window.
struct brush_pass {
    terrain *t;
    int mode, submode, i0, j0, i1, j1;
    // s is the strength and p the same limited to 0..1; R is the outer radius, and full effect
    // reaches out to Ri.
    float x, z, s, p, R, Ri;
    const float *means;  // Smooth and Smudge: the targets of the window
    // Per worker: the range of the heights written (lo > hi when none).
    float lo[EDITOR_MAX_WORKERS], hi[EDITOR_MAX_WORKERS];
};

static void brush_piece(int piece, int worker, void *context)
{
    brush_pass *b = (brush_pass *)context;
    terrain *t = b->t;
    float cell = t->cell_size, s = b->s;
    int width = b->i1 - b->i0 + 1, j_first = b->j0 + EDITOR_PIECE_ROWS * piece;
    // A worker may run several pieces, so it goes on from the range its earlier ones left.
    float lo = b->lo[worker], hi = b->hi[worker];  // here, not in the shared pass, while the rows run
    for (int j = j_first; j <= std::min(b->j1, j_first + EDITOR_PIECE_ROWS - 1); j++)
        for (int i = b->i0; i <= b->i1; i++) {
            float vx = (float)i * cell, vz = (float)j * cell;
            float d = std::hypot(vx - b->x, vz - b->z);
            // Vertices from R outward are left alone. Past this test d >= Ri also means Ri < R, so
            // the division below is never by zero.
            if (!(d < b->R))
                continue;
            float f = 1;
            if (d >= b->Ri) {
                float u = (d - b->Ri) / (b->R - b->Ri);
                // A smooth fall from 1 at Ri to 0 at R; halfway, u = 0.5 gives 1 - 0.75 + 0.25 =
                // 0.5.
                f = 1 - 3 * u * u + 2 * u * u * u;
            }
            float h0 = editor_saved_at(i, j), target = h0;
            switch (b->mode) {
            case EDITOR_MODE_RAISE: target = h0 + s; break;
            case EDITOR_MODE_LOWER: target = h0 - s; break;
            case EDITOR_MODE_SMOOTH:
            case EDITOR_MODE_SMUDGE: target = b->means ? b->means[(j - b->j0) * width + i - b->i0] : h0; break;
            case EDITOR_MODE_GRADIENT_LINEAR_PAINT: target = gradient_linear_at(vx, vz); break;
            case EDITOR_MODE_GRADIENT_LINEAR_ADD: target = gradient_linear_at(vx, vz) + h0; break;
            case EDITOR_MODE_GRADIENT_RADIAL_PAINT: target = gradient_radial_at(vx, vz); break;
            case EDITOR_MODE_GRADIENT_RADIAL_ADD: target = gradient_radial_at(vx, vz) + h0; break;
            default: break;
            }
            float v = (target - h0) * f + h0, hc = t->heights[j * t->side + i];
            // Writes only what lies farther from the saved height than the live height does. With
            // h0 10, strength 4 and f 0.5, Raise aims at 12: a vertex at 11 moves, one already at
            // 13 stays. Repeated ticks therefore do not pile up.
            if (!(std::fabs(hc - h0) < std::fabs(v - h0)))
                continue;
            if (is_gradient_mode(b->mode)) {
                // Gradients approach their target by a share of the whole distance at each
                // application: from 10 to 20 with p 0.25 the heights are 12.5, 15, 17.5 and 20.
                // The min or max stops them from passing it.
                float step = b->p * (v - h0);
                v = step >= 0 ? std::min(v, hc + step) : std::max(v, hc + step);
            }
            // A target on the barred side becomes the saved height itself.
            if (b->submode == EDITOR_SUBMODE_RAISE_ONLY)
                v = std::max(v, h0);
            else if (b->submode == EDITOR_SUBMODE_LOWER_ONLY)
                v = std::min(v, h0);
            if (t->locked)
                continue;
            // Pieces cover separate rows, so no two workers write the same vertex.
            t->heights[j * t->side + i] = v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    b->lo[worker] = lo;
    b->hi[worker] = hi;
}

void editor_height_brush(terrain *t, int mode, float x, float z, float k)
{
    if (!t || !t->heights || t != editor_terrain)
        return;
    if (mode < EDITOR_MODE_RAISE || mode > EDITOR_MODE_GRADIENT_RADIAL_ADD || mode == EDITOR_MODE_SNAP)
        return;
    float s = (float)editor_strength.value, cell = t->cell_size;
    // The radius is set in screen pixels and k turns it into world units: 50 pixels at k 2 with
    // focus 0.5 give R 100 and Ri 50.
    float R = (float)editor_radius.value * k, Ri = (float)(editor_radius.value * editor_focus.value) * k;
    float ux = 0, uz = 0;
    if (mode == EDITOR_MODE_SMUDGE) {
        float ax = editor_smudge_anchor[0] - x, az = editor_smudge_anchor[1] - z, len = std::hypot(ax, az);
        // Too short a move gives no usable direction, and a length of zero could not be divided
        // by.
        if (len < 1)
            return;
        ux = ax / len;
        uz = az / len;
        // The anchor trails one unit behind the cursor, so small moves still count: half a unit
        // further the same way gives a length of 1.5.
        editor_smudge_anchor[0] = x + ux;
        editor_smudge_anchor[1] = z + uz;
    }
    int i0 = clamp_index((int)std::floor((x - R) / cell), t->side), i1 = clamp_index((int)std::ceil((x + R) / cell), t->side);
    int j0 = clamp_index((int)std::floor((z - R) / cell), t->side), j1 = clamp_index((int)std::ceil((z + R) / cell), t->side);
    editor_touch_rect(i0, j0, i1, j1);
    // The means of the whole window at once: their cost does not grow with the strength.
    const float *means = nullptr;
    // The targets are stored row by row from (i0, j0), which is how brush_piece indexes them, so
    // both must use the same window.
    if (mode == EDITOR_MODE_SMOOTH)
        means = editor_disc_means(t, i0, j0, i1, j1, clamp_int((int)s, 1, SMOOTH_MAX_RADIUS));
    else if (mode == EDITOR_MODE_SMUDGE)
        means = editor_line_means(t, i0, j0, i1, j1, ux, uz, s);
    // One static pass is refilled by each call, so two brush applications must not overlap.
    static brush_pass b;
    b = {t, mode, editor_submode.current, i0, j0, i1, j1, x, z, s, std::clamp(s, 0.0f, 1.0f), R, Ri, means, {}, {}};
    for (int w = 0; w < EDITOR_MAX_WORKERS; w++) {
        // An empty range, so a worker that writes nothing fails the lo <= hi test below.
        b.lo[w] = INFINITY;
        b.hi[w] = -INFINITY;
    }
    editor_workers_run((j1 - j0 + EDITOR_PIECE_ROWS) / EDITOR_PIECE_ROWS, brush_piece, &b);
    for (int w = 0; w < EDITOR_MAX_WORKERS; w++)
        if (b.lo[w] <= b.hi[w]) {
            t->changed = 1;
            t->min_height = std::min(t->min_height, b.lo[w]);
            t->max_height = std::max(t->max_height, b.hi[w]);
        }
    edited(t, i0, j0, i1, j1);
}

// Finds the smallest block of 2^e cells at least as wide as the strength: cell 1 and strength 6
// give e 3, so 8 cells, and x 13 falls in the block from 8 to 16. Corners outside the field are
// clamped to its edge.
editor_snap_block editor_snap_block_at(const terrain *t, float x, float z)
{
    // Blocks coarser than the coarsest level have no saved surface to snap to.
    float s = (float)editor_strength.value, cell = t->cell_size;
    int e = 0;
    while (e < t->level_count && cell * std::exp2((float)e) < s)
        e++;
    int b = 1 << e;
    int i0 = (int)std::floor(x / cell) & ~(b - 1), j0 = (int)std::floor(z / cell) & ~(b - 1);
    return {clamp_index(i0, t->side), clamp_index(j0, t->side), clamp_index(i0 + b, t->side),
            clamp_index(j0 + b, t->side), e};
}

void editor_snap(terrain *t, float x, float z)
{
    if (!t || !t->heights || t != editor_terrain)
        return;
    editor_snap_block k = editor_snap_block_at(t, x, z);
    // One vertex wider than the block on every side, matching the window relit below, so the old
    // shading is kept wherever it is about to change.
    editor_touch_rect(k.i0 - 1, k.j0 - 1, k.i1 + 1, k.j1 + 1);
    // level_count - e becomes 2^e cells again in block_cells. The surface is read from saved
    // heights, so the order of writes does not matter and snapping the same block again changes
    // nothing.
    for (int j = k.j0; j <= k.j1; j++)
        for (int i = k.i0; i <= k.i1; i++)
            write_height(t, i, j, editor_saved_height(t, t->level_count - k.e, i, j));
    edited(t, k.i0 - 1, k.j0 - 1, k.i1 + 1, k.j1 + 1);
}

int editor_plain_tile_count(const terrain *t)
{
    int k = 0;
    // A plain type k names ground k twice with no corner bits set, as 0x020200 for type 2.
    // Counting stops at the first type that breaks this, even if plain ones follow.
    while (k < t->tile_type_count && t->tile_code[k] == ((k << 16) | (k << 8)))
        k++;
    return k;
}

// The ground type of each corner of a tile code (bit k set: B, else A); 0 for a code that
// names no types.
static int corner_types(int code, int out[4])
{
    if (code < 0)
        return 0;
    // Ground types 1 and 2 with corner bits 0101 give the corners 2, 1, 2, 1, from bit 0 up.
    int a = (code >> 16) & 0xff, b = (code >> 8) & 0xff;
    for (int k = 0; k < 4; k++)
        out[k] = (code >> k) & 1 ? b : a;
    return 1;
}

// A field of 12 levels has 4096 tiles over 8192 cells, so a tile is two cells wide.
static int tiles_per_side(const terrain *t) { return 1 << t->level_count; }

void editor_fix_tile_corner(terrain *t, int tile_x, int tile_z, int ground_type, int corner_mask)
{
    int n = tiles_per_side(t);
    // Clamping only keeps the lookup inside the map; a tile beyond the edge is never written, as
    // the test before the write shows.
    int cx = std::clamp(tile_x, 0, n - 1), cz = std::clamp(tile_z, 0, n - 1);
    int current[4];
    if (!corner_types(t->tile_code[t->tile_map[cz * n + cx]], current))
        return;
    int wanted[4], same = 1;
    for (int k = 0; k < 4; k++) {
        int named = (corner_mask >> k) & 1;
        // Corners outside the mask keep their type and must still match. If the named ones already
        // have the wanted ground, the tile stays, including its variant.
        same &= !named || current[k] == ground_type;
        wanted[k] = named ? ground_type : current[k];
    }
    if (same)
        return;
    // The first type with exactly these four corners wins; when there is none the tile is left as
    // it is.
    for (int type = 0; type < t->tile_type_count; type++) {
        int corners[4];
        if (!corner_types(t->tile_code[type], corners))
            continue;
        if (corners[0] != wanted[0] || corners[1] != wanted[1] || corners[2] != wanted[2] || corners[3] != wanted[3])
            continue;
        if (tile_x == cx && tile_z == cz && !t->locked) {
            t->tile_map[cz * n + cx] = (uint8_t)type;
            t->changed = 1;
        }
        return;
    }
}

static int painted_type(const terrain *t, int type)
{
    int candidates = 0;
    for (int k = 0; k < t->tile_type_count; k++)
        candidates += t->tile_code[k] == t->tile_code[type];
    if (candidates <= 1)
        return type;
    int pick = rand() % candidates;
    // pick drops only on a matching type: with matches 2, 5 and 7 and pick 1, type 2 uses it up
    // and 5 is returned.
    for (int k = 0; k < t->tile_type_count; k++)
        if (t->tile_code[k] == t->tile_code[type] && pick-- == 0)
            return k;
    return type;
}

void editor_paint_tiles(terrain *t, float x, float z, float k)
{
    if (!t || !t->tile_map || t->tile_type_count <= 0)
        return;
    // Tile offset in x and z, then the mask of the corners that touch the painted tile. The
    // neighbour at (-1, -1) shares one corner, bit 0; the one at (0, -1) shares an edge, bits 0
    // and 1.
    static const int FITS[8][3] = {{-1, -1, 1}, {0, -1, 3}, {1, -1, 2}, {-1, 0, 5},
                                   {1, 0, 10},  {-1, 1, 4}, {0, 1, 12}, {1, 1, 8}};
    float R = (float)editor_radius.value * k, cell = t->cell_size;
    int last = t->side - 2;
    int i0 = std::clamp((int)std::floor((x - R) / cell), 0, last), i1 = std::clamp((int)std::ceil((x + R) / cell), 0, last);
    int j0 = std::clamp((int)std::floor((z - R) / cell), 0, last), j1 = std::clamp((int)std::ceil((z + R) / cell), 0, last);
    // Tiles change no heights: the stroke keeps no blocks, so the reference stays the live heights.
    terrain_shade_rect(t, i0, j0, i1, j1);
    int type = std::clamp((int)editor_tile.value, 0, t->tile_type_count - 1), n = tiles_per_side(t);
    // Odd vertices are tile centres, so a tile is painted when its centre is within R. A start of
    // 4 becomes 5, the centre of tile 2.
    for (int j = j0 | 1; j < j1; j += 2)
        for (int i = i0 | 1; i < i1; i += 2) {
            if (!(std::hypot((float)i * cell - x, (float)j * cell - z) <= R))
                continue;
            int a = i / 2, b = j / 2;
            int paint = painted_type(t, type);
            if (a < n && b < n && !t->locked) {
                t->tile_map[b * n + a] = (uint8_t)paint;
                t->changed = 1;
            }
            // Neighbours are fitted to type, the ground number, and not to the variant in paint.
            // Tiles of this ground painted earlier already match and stay.
            for (const int *f : FITS)
                editor_fix_tile_corner(t, a + f[0], b + f[1], type, f[2]);
        }
}
