// terrain/terrain_draw.cpp
#include "terrain/terrain_draw.h"
#include "gfx/texture.h"
#include "core/helpers.h"
#include <cmath>
#include <vector>
#include "gfx/gl_ext.h"
#include "gfx/model_draw.h"  // no_vertex_arrays
#include "terrain/clipmap.h"
#include "terrain/ground_program.h"

// Fan directions around a node's centre, in half sizes: odd ones corners, even ones edge midpoints.
static const int FAN_DIR[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};
// Row r is the quadrant nearest the viewer. It lists the children, x half in bit 0 and z half in
// bit 1, from the viewer's own to the one diagonally opposite: row 1 is 1, 3, 0, 2.
static const int CHILD_ORDER[4][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {2, 0, 3, 1}, {3, 2, 1, 0}};
// Turns the two tables below, written for quadrant 0, to quadrant r: direction base + 1 is the
// corner of the viewer's child. r = 2 gives direction 3, (-1, 1), the corner of child 2.
static const int FAN_BASE[4] = {0, 6, 2, 4};
// Indexed by the mask of enabled children in CHILD_ORDER positions; the fan covers the other
// quarters. One quarter takes three directions and each adjoining one two more: mask 7 leaves
// directions 4 to 6, mask 1 leaves 2 to 8. Masks of length 0 have their own case in
// terrain_draw_node.
static const int FAN_START[16] = {0, 2, 0, 2, 0, 4, 0, 4, 6, 0, 0, 2, 6, 6, 0, 0};
static const int FAN_LENGTH[16] = {0, 7, 0, 5, 0, 5, 0, 3, 7, 0, 5, 3, 5, 3, 3, 0};

// With bound_ring, remembers the last bind so that neighbouring fans on one tile skip the GL
// calls. Both are reset at the start of a draw, since other code may bind textures in between.
static unsigned int bound_texture;
static int bound_ring;
// Room for the centre and nine rim vertices, the ninth repeating the first to close a full fan.
static float fan_positions[10][3];
static float fan_texcoords[10][2];
static uint8_t fan_colours[10][4];

// Number of nodes in all levels above k, so also the first node number of level k: level 3 starts
// at 1 + 4 + 16 = 21. The shift is done in 64 bits because 4^k outgrows an int before the result
// does.
static int level_offset(int k) { return (int)((((int64_t)1 << (2 * k)) - 1) / 3); }


// Nodes are numbered level by level, row by row: k = 2, a = 1, b = 3 is 5 + 12 + 1 = 18, bit 2 of
// byte 2. There is no range check, so a and b must lie in 0 .. 2^k - 1.
static inline int node_bit(const terrain *t, int k, int a, int b)
{
    int i = level_offset(k) + b * (1 << k) + a;
    return (t->node_enabled[i >> 3] >> (i & 7)) & 1;
}

static inline void node_enable(terrain *t, int k, int a, int b)
{
    int i = level_offset(k) + b * (1 << k) + a;
    t->node_enabled[i >> 3] |= (uint8_t)(1 << (i & 7));
}

static void terrain_bind_tile_texture(terrain *t, int k, int a, int b, int g)
{
    int n = t->level_count;
    // The node's low corner in finest-level tiles; a coarse tile spans 64 of these, a clipmap tile
    // 2^g.
    int tx = a << (n - k), tz = b << (n - k);
    unsigned int tex;
    if (g < COARSE_RING) {
        int wx, wz;
        clipmap_window(t, g, t->viewer_cell_x, t->viewer_cell_z, &wx, &wz);
        tex = t->clipmap_tiles[g][(((tz >> g) - wz) & 3) * 4 + (((tx >> g) - wx) & 3)];
    } else {
        tex = t->coarse_tiles[(tz >> 6) * terrain_coarse_count(n) + (tx >> 6)];
    }
    if (tex == bound_texture && g == bound_ring)
        return;
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    texture_bind(tex);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    bound_texture = tex;
    bound_ring = g;
}

// Fills the fan buffer; returns its vertex count. Texture coordinates run 0..1 across the
// ring tile that holds the node, so a node's far edge reads 1, not the next tile's 0.
static int fan_build(terrain *t, int k, int a, int b, int start, int count, int g)
{
    // h is half the node's side in cells. The field is 2 << n cells wide, so a node of the finest
    // level has h = 1 and spans two cells.
    int n = t->level_count, h = (2 << n) >> (k + 1);
    int m = g < COARSE_RING ? 2 << g : 128;
    int ci = (2 * a + 1) * h, cj = (2 * b + 1) * h;
    // A node larger than one coarse tile keeps the plain modulo of its corners.
    int inside = 2 * h <= m;
    // m is a power of two, so & -m rounds down to the tile's first cell. A finest node with a = 3
    // on ring 1 has m = 4 and base 4; its columns 6, 7 and 8 read 0.5, 0.75 and 1.
    int base_i = (2 * a * h) & -m, base_j = (2 * b * h) & -m;
    int last = (1 << k) - 1, used = 0;
    float cell = t->cell_size;
    // Step -1 emits the centre, which a triangle fan needs as its first vertex.
    for (int s = -1; s < count; s++) {
        int i = ci, j = cj;
        if (s >= 0) {
            const int *d = FAN_DIR[(start + s) & 7];
            if (!(d[0] && d[1])) {
                int na = a + d[0], nb = b + d[1];
                // A neighbour that is not enabled is covered by a coarser fan with a straight edge
                // here, so a vertex at the midpoint would open a crack. At the field's border
                // there is no neighbour and the midpoint stays.
                if (na >= 0 && nb >= 0 && na <= last && nb <= last && !node_bit(t, k, na, nb))
                    continue;
            }
            i += d[0] * h;
            j += d[1] * h;
            t->ground_triangle_count++;
        }
        fan_positions[used][0] = (float)i * cell;
        fan_positions[used][1] = t->heights[j * t->side + i];
        fan_positions[used][2] = (float)j * cell;
        int bi = inside ? base_i : (i & -m), bj = inside ? base_j : (j & -m);
        fan_texcoords[used][0] = (float)(i - bi) / (float)m;
        fan_texcoords[used][1] = (float)(j - bj) / (float)m;
        used++;
    }
    return used;
}

static void terrain_fan_arrays(terrain *t, int k, int a, int b, int start, int count, int g)
{
    glColor3f(1.0f, 1.0f, 1.0f);
    int used = fan_build(t, k, a, b, start, count, g);
    glDrawArrays(GL_TRIANGLE_FAN, 0, used);
}

static void terrain_fan_immediate(terrain *t, int k, int a, int b, int start, int count, int g)
{
    glColor3f(1.0f, 1.0f, 1.0f);
    int used = fan_build(t, k, a, b, start, count, g);
    glBegin(GL_TRIANGLE_FAN);
    for (int v = 0; v < used; v++) {
        glTexCoord2fv(fan_texcoords[v]);
        glVertex3fv(fan_positions[v]);
    }
    glEnd();
}

// Nearest first: the fans are kept in the order of the walk and drawn backwards.
struct fan_call {
    int k, a, b, start, count, g;
};
static std::vector<fan_call> fan_calls;
// While set, draw_fan records instead of drawing. It must be cleared before the replay, or the
// replay would append to the list it is walking.
static int fans_kept;

static void draw_fan(terrain *t, int k, int a, int b, int start, int count, int g)
{
    if (fans_kept) {
        fan_calls.push_back({k, a, b, start, count, g});
        return;
    }
    terrain_bind_tile_texture(t, k, a, b, g);
    // The callers' start may be -1 or above 7; the mask wraps it into the eight directions, so -1
    // becomes 7.
    if (no_vertex_arrays)
        terrain_fan_immediate(t, k, a, b, start & 7, count, g);
    else
        terrain_fan_arrays(t, k, a, b, start & 7, count, g);
}

static void terrain_refine_node(terrain *t, int k, int a, int b)
{
    int h = (2 << t->level_count) >> (k + 1);
    float dx = (float)((2 * a + 1) * h) * t->cell_size - t->viewer_position[0];
    float dz = (float)((2 * b + 1) * h) * t->cell_size - t->viewer_position[2];
    // Only the horizontal distance counts. Written as a negated comparison so that a NaN also ends
    // the descent.
    if (!(t->node_split_dist_sq[level_offset(k) + b * (1 << k) + a] > dx * dx + dz * dz))
        return;
    node_enable(t, k, a, b);
    if (k < t->level_count)
        for (int c = 0; c < 4; c++)
            terrain_refine_node(t, k + 1, 2 * a + (c & 1), 2 * b + (c >> 1));
}

static void terrain_draw_node(terrain *t, int k, int a, int b)
{
    int n = t->level_count, h = (2 << n) >> (k + 1), o = t->view_octant;
    float cell = t->cell_size;
    const float *v = t->viewer_position, *d = t->view_direction;
    // The corner of the node's box farthest along the view direction, chosen by the signs in
    // view_octant. If even that lies behind the viewer, the whole node does and is dropped.
    float corner[3] = {(float)((2 * a + 2 * (o & 1)) * h) * cell, (o & 2) ? t->max_height : t->min_height,
                       (float)((2 * b + 2 * ((o >> 2) & 1)) * h) * cell};
    if ((corner[0] - v[0]) * d[0] + (corner[1] - v[1]) * d[1] + (corner[2] - v[2]) * d[2] < 0.0f)
        return;
    int g = clipmap_node_ring(t, k, a, b);
    if (k == n) {
        draw_fan(t, k, a, b, 1, 9, g);
        return;
    }
    int r = (t->viewer_cell_x >= (2 * a + 1) * h) + 2 * (t->viewer_cell_z >= (2 * b + 1) * h);
    const int *order = CHILD_ORDER[r];
    int w = 0;
    // Bit i stands for the child at position i of the order, not for child i.
    for (int i = 0; i < 4; i++)
        w |= node_bit(t, k + 1, 2 * a + (order[i] & 1), 2 * b + (order[i] >> 1)) << i;
    int base = FAN_BASE[r];
    auto child = [&](int i) {
        terrain_draw_node(t, k + 1, 2 * a + (order[i] & 1), 2 * b + (order[i] >> 1));
    };
    switch (w) {
    case 0:
        draw_fan(t, k, a, b, 1, 9, g);
        return;
    case 15:
        child(3);
        child(2);
        child(1);
        child(0);
        return;
    // When position 1 alone is enabled, the rest is cut in two along the diagonal of quarter 2:
    // the far part goes before the child and the near part after it, keeping far to near. Case 4
    // mirrors this.
    case 2:
        draw_fan(t, k, a, b, base + 3, 4, g);
        child(1);
        draw_fan(t, k, a, b, base, 4, g);
        return;
    case 4:
        draw_fan(t, k, a, b, base + 4, 4, g);
        child(2);
        draw_fan(t, k, a, b, base - 1, 4, g);
        return;
    case 6:
        draw_fan(t, k, a, b, base + 4, 3, g);
        child(1);
        child(2);
        draw_fan(t, k, a, b, base, 3, g);
        return;
    // The two plain quarters touch only at the centre, so no single fan can cover them without
    // crossing an enabled child.
    case 9:
        child(3);
        draw_fan(t, k, a, b, base - 2, 3, g);
        draw_fan(t, k, a, b, base + 2, 3, g);
        child(0);
        return;
    default:
        break;
    }
    int start = base + FAN_START[w], count = FAN_LENGTH[w];
    // The plain quarters now form one run. If the farthest child is enabled the fan waits for the
    // children at positions 3, 2 and 1; otherwise the fan holds the farthest quarter and goes
    // first.
    if (w & 8) {
        child(3);
        if (w & 4)
            child(2);
        if (w & 2)
            child(1);
        draw_fan(t, k, a, b, start, count, g);
    } else {
        draw_fan(t, k, a, b, start, count, g);
        if (w & 4)
            child(2);
        if (w & 2)
            child(1);
    }
    if (w & 1)
        child(0);
}

// Floor of a world coordinate in cells, kept within a few fields of the terrain.
static int viewer_cell(const terrain *t, float v)
{
    float c = std::floor(v / t->cell_size), cells = (float)(2 << t->level_count);
    // Limits are applied while the value is still a float, because converting one out of int range
    // is undefined. The negated test also sends a NaN to -cells; with 64 cells the result lies in
    // -64 .. 128.
    if (!(c >= -cells))
        return -(int)cells;
    return c > 2.0f * cells ? 2 * (int)cells : (int)c;
}

static void terrain_draw_ordered(terrain *t, int nearest_first)
{
    if (!t->heights || !t->coarse_tiles)
        return;
    bound_texture = 0;
    bound_ring = -1;
    if (!no_vertex_arrays) {
        glVertexPointer(3, GL_FLOAT, 0, fan_positions);
        glTexCoordPointer(2, GL_FLOAT, 0, fan_texcoords);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, fan_colours);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    int n = t->level_count;
    t->viewer_cell_x = viewer_cell(t, t->viewer_position[0]);
    t->viewer_cell_z = viewer_cell(t, t->viewer_position[2]);
    t->ground_triangle_count = 0;
    const float *d = t->view_direction;
    t->view_octant = (d[0] >= 0.0f) | (d[1] >= 0.0f) << 1 | (d[2] >= 0.0f) << 2;
    // Enables all nodes of levels 0 to n - 6, so larger nodes pass on to their children and a fan
    // spans at most 64 tiles, one coarse tile. n must be at least 5, where first is 1: just the
    // root.
    int nodes = terrain_node_count(n), first = level_offset(n - 5) + 1;
    for (int i = 0; i < (nodes + 7) / 8; i++)
        t->node_enabled[i] = 0;
    for (int i = 0; i < first; i++)
        t->node_enabled[i >> 3] |= (uint8_t)(1 << (i & 7));
    int px0 = -1, pz0 = -1, px1 = -1, pz1 = -1;
    // Enables a block of about 4 by 4 nodes around the viewer at each level, whatever the ground's
    // shape. At k = n and viewer cell 20, x0 is (19 >> 1) - 1 = 8: nodes 8 to 11, cells 16 to 24.
    for (int k = n; k >= 1; k--) {
        int span = 1 << k, shift = n - k + 1, step = 1 << (n - k);
        int x0 = clamp_int(((t->viewer_cell_x - step) >> shift) - 1, 0, span - 4);
        int z0 = clamp_int(((t->viewer_cell_z - step) >> shift) - 1, 0, span - 4);
        int x1 = x0 + 4, z1 = z0 + 4;
        // A block has to reach past the finer one inside it, so that neighbours differ by no more
        // than a level; where the edges coincide it grows by a node. The initial -1 is odd and
        // never matches. The trim below undoes growth beyond the field.
        if (2 * x0 == px0)
            x0--;
        if (2 * z0 == pz0)
            z0--;
        if (2 * x1 == px1)
            x1++;
        if (2 * z1 == pz1)
            z1++;
        x0 = x0 < 0 ? 0 : x0;
        z0 = z0 < 0 ? 0 : z0;
        x1 = x1 > span ? span : x1;
        z1 = z1 > span ? span : z1;
        for (int b = z0; b < z1; b++)
            for (int a = x0; a < x1; a++)
                node_enable(t, k, a, b);
        px0 = x0;
        pz0 = z0;
        px1 = x1;
        pz1 = z1;
    }
    // Adds the nodes the ground's roughness asks for; this has to precede the walk, which reads
    // neighbours' bits as well as children's.
    terrain_refine_node(t, 0, 0, 0);
    fan_calls.clear();
    fans_kept = nearest_first;
    int program = ground_program_begin();
    terrain_draw_node(t, 0, 0, 0);
    fans_kept = 0;
    // The program begun above is still active here, so replayed fans draw under the same state as
    // direct ones.
    for (size_t i = fan_calls.size(); i-- > 0;) {
        const fan_call &f = fan_calls[i];
        draw_fan(t, f.k, f.a, f.b, f.start, f.count, f.g);
    }
    if (program)
        ground_program_end();
    if (!no_vertex_arrays) {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Wraps to 1 rather than overflowing, and so never returns to the 0 set by a reset.
    t->frame_stamp = t->frame_stamp >= 2147483647 ? 1 : t->frame_stamp + 1;
}

void terrain_draw(terrain *t) { terrain_draw_ordered(t, 0); }

void terrain_draw_nearest_first(terrain *t) { terrain_draw_ordered(t, 1); }
