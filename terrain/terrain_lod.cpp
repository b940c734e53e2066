// terrain/terrain_lod.cpp: the time-sliced error pass behind the terrain's level of detail.
#include "terrain/terrain_lod.h"
#include <climits>
#include <cmath>
#include "terrain/low_detail.h"

// Level k's first node number: (4^k - 1) / 3.
static int level_offset(int k) { return (int)((((int64_t)1 << (2 * k)) - 1) / 3); }

void terrain_error_pass_reset(terrain *t)
{
    // The counter's sign tells the pass's state: negative while one is running, otherwise the
    // change_counter the finished tables belong to.
    t->error_pass_state = {0, 0, t->level_count, 0, 0, 0, 0, 0.0f};
}

static inline float vertex_height(const terrain *t, int i, int j) { return t->heights[j * t->side + i]; }

// One triangle of a node: right-angle corner (cx, cz), legs of `leg` cells towards sx and sz.
struct node_triangle {
    int cx, cz, sx, sz, leg;
};

// Splits the node into two right triangles that share a diagonal, whose direction alternates like
// a chessboard with the parity of a + b. half is in cells: a = 1, b = 0, half = 1 spans columns 2
// to 4 and rows 0 to 2, and phase 0 starts at its corner (2, 2).
static node_triangle node_phase(int a, int b, int half, int phase)
{
    int l = 2 * a * half, r = (2 * a + 2) * half;
    int top = 2 * b * half, bottom = (2 * b + 2) * half;
    int leg = 2 * half;
    if (((a ^ b) & 1) == 0)  // diagonal TR-BL
        return phase == 0 ? node_triangle{l, top, 1, 1, leg} : node_triangle{r, bottom, -1, -1, leg};
    return phase == 0 ? node_triangle{l, bottom, 1, -1, leg} : node_triangle{r, top, -1, 1, leg};
}

// Largest distance of one row of the triangle from the triangle's plane.
static float triangle_row_error(const terrain *t, const node_triangle &g, int row)
{
    float h0 = vertex_height(t, g.cx, g.cz);
    // Slopes per cell along the two legs; with h0 they define the plane through the triangle's
    // three corners.
    float dx = (vertex_height(t, g.cx + g.sx * g.leg, g.cz) - h0) / (float)g.leg;
    float dz = (vertex_height(t, g.cx, g.cz + g.sz * g.leg) - h0) / (float)g.leg;
    int z = g.cz + g.sz * row;
    float base = h0 + dz * (float)row;
    float worst = 0.0f;
    // Rows shorten towards the slanted side: a leg of 2 gives rows of 3, 2 and 1 vertices.
    for (int u = 0; u <= g.leg - row; u++) {
        float e = std::fabs(vertex_height(t, g.cx + g.sx * u, z) - (base + dx * (float)u));
        if (e > worst)
            worst = e;
    }
    return worst;
}

// Reads the table being filled, so level k must already be finished in this pass. Outside the
// field it returns 0, which never raises a maximum.
static float node_value(const terrain *t, int k, int a, int b)
{
    int count = 1 << k;
    if (a < 0 || b < 0 || a >= count || b >= count)
        return 0.0f;
    return t->node_split_dist_sq_next[level_offset(k) + b * count + a];
}

// The split distance of a finished node: its error, its size and, above the tiles, what keeps
// the quadtree restricted.
static float node_split_distance(const terrain *t, int k, int a, int b, float error)
{
    float size = t->field_size / (float)(1 << k);
    // Half the diagonal is added because distance is measured from the node's centre. Error 0.5,
    // detail 0.01 and size 2 give 50 + 1.41, stored squared, about 2643, to spare the drawing a
    // square root.
    float s = error / t->detail + size * 0.7071067811865476f;
    s *= s;
    if (k == t->level_count)
        return s;
    // The eight nodes one level down that share an edge with this node's children. Where one of
    // them is enabled this node must be too, or levels two apart would meet.
    static const int RIM[8][2] = {{0, -1}, {1, -1}, {2, 0}, {2, 1}, {1, 2}, {0, 2}, {-1, 1}, {-1, 0}};
    float q = 0.0f;
    for (const auto &o : RIM) {
        float v = node_value(t, k + 1, 2 * a + o[0], 2 * b + o[1]);
        if (v > q)
            q = v;
    }
    // The margin is about 1.58 node sizes, while the centres of the rim nodes lie about 0.79 sizes
    // away. A viewer within a rim node's distance is therefore within this node's as well.
    float p = std::sqrt(q) + (float)((double)size * 3.1622776985168457 * 0.50048828125);
    p *= p;
    float value = s > p ? s : p;
    for (int c = 0; c < 4; c++) {
        float v = node_value(t, k + 1, 2 * a + (c & 1), 2 * b + (c >> 1));
        if (v > value)
            value = v;
    }
    return value;
}

// Scans the rest of the current node; 0 when the budget ran out inside it.
static int node_scan(terrain *t, int a, int b, int half)
{
    terrain_error_state *st = &t->error_pass_state;
    // Triangle, row and worst error live in the state, so a later call resumes exactly where this
    // one stopped.
    for (; st->phase < 2; st->phase++, st->row = 0) {
        node_triangle g = node_phase(a, b, half, st->phase);
        if (st->row == 0)
            st->budget -= 10;
        while (st->row <= g.leg) {
            float e = triangle_row_error(t, g, st->row);
            if (e > st->max_error)
                st->max_error = e;
            // Costs one unit per vertex of the row, on top of the 10 charged when a triangle
            // begins.
            st->budget -= g.leg - st->row + 1;
            st->row++;
            // At least one row per call, so a huge node still makes progress.
            if (st->budget < 0 && (st->row <= g.leg || st->phase == 0)) {
                if (st->row > g.leg) {
                    // Returning skips the for loop's own step, so the move to the second triangle
                    // is made here. After the second triangle's last row there is no pause: the
                    // node is complete and must be stored.
                    st->phase++;
                    st->row = 0;
                }
                return 0;
            }
        }
    }
    return 1;
}

// Goes from the finest level up to the root, because a node's distance depends on those one level
// down. A change during a pass does not restart it: it ends with the old counter, and the next
// call starts anew. change_counter must be above 0, since a negated 0 would read as finished.
int terrain_error_pass(terrain *t, int budget)
{
    terrain_error_state *st = &t->error_pass_state;
    if (st->counter >= 0) {
        if (st->counter == t->change_counter)
            return 1;
        *st = {-t->change_counter, 0, t->level_count, 0, 0, 0, 0, 0.0f};
    }
    st->budget = budget;
    int field_cells = 2 << t->level_count;
    while (st->level >= 0) {
        int k = st->level, count = 1 << k;
        if (!node_scan(t, st->node_x, st->node_z, field_cells >> (k + 1)))
            return 0;
        t->node_split_dist_sq_next[level_offset(k) + st->node_z * count + st->node_x] =
            node_split_distance(t, k, st->node_x, st->node_z, st->max_error);
        st->phase = st->row = 0;
        st->max_error = 0.0f;
        if (++st->node_x == count) {
            st->node_x = 0;
            if (++st->node_z == count) {
                st->node_z = 0;
                st->level--;
            }
        }
        // Pauses between nodes, but not after the root, where just the swap is left.
        if (st->budget < 0 && st->level >= 0)
            return 0;
    }
    // The drawing keeps using the previous complete table until this swap, so it never sees a
    // half-filled one.
    float *done = t->node_split_dist_sq_next;
    t->node_split_dist_sq_next = t->node_split_dist_sq;
    t->node_split_dist_sq = done;
    st->counter = -st->counter;
    st->level = t->level_count;
    return 1;
}

void terrain_update(terrain *t)
{
    if (!t->heights)
        return;
    terrain_error_pass(t, TERRAIN_PASS_BUDGET);
    low_detail_update(t, 1);
}

void terrain_update_full(terrain *t)
{
    if (!t->heights)
        return;
    terrain_error_pass(t, INT_MAX);
    low_detail_update(t, 1);
    // Forgets the viewer's cell, so the next update cannot take the viewer as not having moved.
    t->viewer_cell_x = VIEWER_CELL_NONE;
}
