// terrain/clipmap.cpp
#include "terrain/clipmap.h"
#include "gfx/texture.h"
#include "core/helpers.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "core/console.h"
#include "gfx/gl_ext.h"
#include "platform/vorn_log.h"
#include "terrain/decal.h"
#include <vector>

// Composes ground textures by drawing tiles, then decals, then shading, into a framebuffer object
// or into the back buffer for copying. ground_clipmap_update_within drives this each frame: it
// renders dirty coarse tiles, takes the viewer's new cell, shifts the ring slots with their
// windows and renders at most one slot. ground_textures_mark_cells feeds it with dirty bits and
// stamps, and clipmap_node_ring reads the ready flags to pick a texture. All of them place a slot
// through clipmap_window and the stored viewer cell, so that cell may change only together with
// the ring shift.
static int workaround = -1;  // -1 until the renderer string was looked at


// A ring-g tile is 2 << g cells wide. Taking off half a tile before the shift rounds to the
// nearest tile edge, which leaves at least one and a half tiles between the viewer and each side
// of an unclamped window. For ring 0 and cell 10: (10 - 1) >> 1 is 4, less 1 is 3, so the window
// holds tiles 3 to 6, cells 6 to 13.
void clipmap_window(const terrain *t, int g, int cx, int cz, int *wx, int *wz)
{
    // A field smaller than the ring (a tiny terrain file) has no window inside it.
    int shift = t->level_count - g;
    // The field is 1 << shift ring tiles wide and the last window starts four before its end: with
    // 10 levels, ring 5 has 32 tiles and last is 28. The test avoids a shift by a negative count,
    // which is undefined.
    int last = (shift >= 0 ? 1 << shift : 0) - 4;
    *wx = clamp_int(((cx - (1 << g)) >> (g + 1)) - 1, 0, last);
    *wz = clamp_int(((cz - (1 << g)) >> (g + 1)) - 1, 0, last);
}

int clipmap_node_ring(const terrain *t, int k, int a, int b)
{
    int n = t->level_count;
    // The node's corner in the smallest tiles. Testing this corner alone is enough, because the
    // search starts at a ring whose tiles are at least as large as the node and both are aligned
    // to powers of two.
    int tx = a << (n - k), tz = b << (n - k);
    int g = n - k > ground_texture_skip ? n - k : ground_texture_skip;
    for (; g < CLIPMAP_RINGS; g++) {
        int wx, wz;
        clipmap_window(t, g, t->viewer_cell_x, t->viewer_cell_z, &wx, &wz);
        if (tx < (wx << g) || tx >= ((wx + 4) << g) || tz < (wz << g) || tz >= ((wz + 4) << g))
            continue;
        // Slots run row by row, z first: a tile one column and two rows into the window is slot 2
        // * 4 + 1 = 9. A slot that is not ready sends the search on to the next coarser ring.
        if (t->clipmap_ready[g][((tz >> g) - wz) * 4 + ((tx >> g) - wx)])
            return g;
    }
    return COARSE_RING;
}

// The rectangle is in cells with both ends included. Coarse tiles are 128 cells wide, one bit
// each, and coordinates off the field fall on the edge tiles: cells 100 to 300 mark columns 0 to 2
// when there are that many.
void ground_textures_mark_cells(terrain *t, int x0, int z0, int x1, int z1)
{
    int m = terrain_coarse_count(t->level_count);
    if (t->coarse_tile_dirty)
        for (int r = clamp_int(z0 / 128, 0, m - 1); r <= clamp_int(z1 / 128, 0, m - 1); r++)
            for (int c = clamp_int(x0 / 128, 0, m - 1); c <= clamp_int(x1 / 128, 0, m - 1); c++)
                t->coarse_tile_dirty[(r * m + c) >> 3] |= (uint8_t)(1 << ((r * m + c) & 7));
    for (int g = ground_texture_skip < 0 ? 0 : ground_texture_skip; g < CLIPMAP_RINGS; g++) {
        int wx, wz, span = 2 << g;
        clipmap_window(t, g, t->viewer_cell_x, t->viewer_cell_z, &wx, &wz);
        for (int k = 0; k < 4; k++) {
            int sz = (wz + k) * span;
            // Touching counts: a tile that ends exactly at z0 is marked too, so a change on a
            // shared edge re-renders both neighbours.
            if (sz > z1 || sz + span < z0)
                continue;
            for (int l = 0; l < 4; l++) {
                int sx = (wx + l) * span;
                if (sx > x1 || sx + span < x0)
                    continue;
                // Zero means clean. Keeping the first stamp lets ground_clipmap_update_within
                // serve the slot that has waited longest, even when it is marked again each frame.
                int &stamp = t->clipmap_dirty_stamp[g][4 * k + l];
                if (stamp == 0)
                    stamp = t->frame_stamp;
            }
        }
    }
}

void ground_clipmap_set_workaround(int on) { workaround = on; }

int ground_decal_pieces(float size)
{
    // An undecided workaround (-1) counts as off, and the negated comparison also sends a NaN size
    // to a single piece.
    if (workaround != 1 || !(size > 256.0f))
        return 1;
    // A size of 1000 gives 500 at two pieces and 250 at four, so the answer is 4. The upper bound
    // on f ends the loop for an infinite size.
    int f = 2;
    while (size / (float)f > 256.0f && f < 65536)
        f *= 2;
    return f;
}

// Needs a current GL context for the renderer string. The answer is kept, so the string is read
// once unless ground_clipmap_set_workaround puts -1 back.
static void decide_workaround(void)
{
    if (workaround >= 0)
        return;
    const char *renderer = (const char *)glGetString(GL_RENDERER);
    workaround = renderer && std::strstr(renderer, "ATI Radeon X1270") ? 1 : 0;
    if (workaround)
        vorn_log("Working around ATI Radeon X1270 bug\n");
}

struct tile_quad {
    unsigned int texture;
    int i, j;
};
// Static so that its memory is reused from one call to the next; the contents matter only within
// one draw_tiles call.
static std::vector<tile_quad> tile_quads;

// The tiles' own textures, the inner seven eighths of each so neighbours do not bleed in.
// Grouped by texture, each bound once: the quads do not overlap and share their edges
// exactly (multiples of a power of two), so their order changes no texel.
static void draw_tiles(terrain *t, int tile_x, int tile_z, int q)
{
    int tiles = 1 << t->level_count;
    tile_quads.clear();
    for (int j = 0; j < q; j++)
        for (int i = 0; i < q; i++) {
            // Positions beyond the field repeat its edge tiles, so an area larger than the field
            // is still filled completely.
            int a = clamp_int(tile_x + i, 0, tiles - 1), b = clamp_int(tile_z + j, 0, tiles - 1);
            tile_quads.push_back({t->tile_texture[t->tile_map[b * tiles + a]], i, j});
        }
    std::stable_sort(tile_quads.begin(), tile_quads.end(),
                     [](const tile_quad &x, const tile_quad &y) { return x.texture < y.texture; });
    glDisable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    float step = 2.0f / (float)q;
    for (size_t k = 0; k < tile_quads.size(); k++) {
        // A texture cannot be bound between glBegin and glEnd, so each change of texture closes
        // the running batch first.
        if (k == 0 || tile_quads[k].texture != tile_quads[k - 1].texture) {
            if (k > 0)
                glEnd();
            texture_bind(tile_quads[k].texture);
            glBegin(GL_QUADS);
        }
        float x0 = -1.0f + step * (float)tile_quads[k].i, y0 = -1.0f + step * (float)tile_quads[k].j;
        glTexCoord2f(0.0625f, 0.0625f);
        glVertex3f(x0, y0, -1.0f);
        glTexCoord2f(0.9375f, 0.0625f);
        glVertex3f(x0 + step, y0, -1.0f);
        glTexCoord2f(0.9375f, 0.9375f);
        glVertex3f(x0 + step, y0 + step, -1.0f);
        glTexCoord2f(0.0625f, 0.9375f);
        glVertex3f(x0, y0 + step, -1.0f);
    }
    if (!tile_quads.empty())
        glEnd();
    t->decal_draw_count += q * q;
}

// One decal quad (or its pieces) in the -1..1 square of an area starting at (ox, oz) feet,
// width feet wide.
static void draw_decal(const decal *d, float ox, float oz, float width)
{
    float cx = -1.0f + 2.0f * (d->x - ox) / width, cy = -1.0f + 2.0f * (d->z - oz) / width;
    // The two half axes of the rotated quad, in units where the area is 2 wide. A decal 64 feet in
    // size in an area of 256 gets a half axis of 0.25, so it spans a quarter of the area.
    float ax = d->cosine * d->size * d->factor / width, ay = -d->sine * d->size * d->factor / width;
    float bx = d->sine * d->size / width, by = d->cosine * d->size / width;
    int f = ground_decal_pieces(d->size);
    for (int v = 0; v < f; v++)
        for (int u = 0; u < f; u++) {
            // Neighbouring pieces compute their shared edge from the same fraction, so they meet
            // without a gap.
            float s0 = (float)u / (float)f, s1 = (float)(u + 1) / (float)f;
            float t0 = (float)v / (float)f, t1 = (float)(v + 1) / (float)f;
            const float corner[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
            for (const auto &c : corner) {
                float ka = 2.0f * c[0] - 1.0f, kb = 2.0f * c[1] - 1.0f;
                glTexCoord2f(c[0], c[1]);
                glVertex3f(cx + ka * ax + kb * bx, cy + ka * ay + kb * by, -1.0f);
            }
        }
}

static void draw_decals(terrain *t, int tile_x, int tile_z, int q)
{
    if (!t->decals.data)
        return;
    float cell = t->cell_size, width = 2.0f * (float)q * cell;
    // A tile is two cells wide, hence the factor 2 from tiles to feet.
    float x0 = 2.0f * (float)tile_x * cell, z0 = 2.0f * (float)tile_z * cell;
    // Chosen by grid cell, so decals wholly outside the area can be in the list; the viewport cuts
    // them off. It may be one of the terrain's scratch arrays, which the next query overwrites.
    const growable_array *list = decals_in_rect(t, x0, z0, x0 + width, z0 + width);
    t->decal_draw_count += list->count;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    unsigned int bound = 0;
    int started = 0;
    for (int k = 0; k < list->count; k++) {
        int index = ((const int *)list->data)[k];
        const decal *d = (const decal *)growable_array_at(&t->decals, index);
        if (!d)
            continue;
        // Unlike the tiles, decals overlap and blend, so they keep the list's order and are not
        // sorted by texture. The started flag is needed because bound begins at 0, which a decal's
        // texture could equal.
        if (!started || d->texture != bound) {
            if (started)
                glEnd();
            texture_bind(d->texture);
            bound = d->texture;
            started = 1;
            glBegin(GL_QUADS);
        }
        draw_decal(d, x0, z0, width);
    }
    if (started)
        glEnd();
}

// Texture coordinate of vertex v inside the low-detail texture of block `index`.
static float shading_coord(const terrain *t, int v, int index, int last)
{
    // With 448 cells to a block, its vertices run from texel 32.5 to 480.5 of 512: the half hits
    // texel centres and the 32 leaves a border for filtering. The last block has a scale of its
    // own.
    float scale = index == last ? t->low_detail_texcoord_scale : 1.0f / 512.0f;
    return ((float)(v - LOW_DETAIL_BLOCK * index) + 32.0f + 0.5f) * scale;
}

// destination x 2 x shading: the tiles are drawn at full brightness, the shading at half.
static void draw_shading(terrain *t, int tile_x, int tile_z, int q)
{
    if (!t->low_detail_textures)
        return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    int l = t->low_detail_count, last = l - 1;
    int c0x = 2 * tile_x, c0z = 2 * tile_z, cells = 2 * q;
    float per_cell = 2.0f / (float)cells;
    // Blocks of 64 cells never cross a 448-cell texture.
    for (int bz = c0z & ~63; bz < c0z + cells; bz += 64) {
        // Cuts the block to the area. From cell 40 with 32 cells, the first block gives 40 to 64
        // and the second 64 to 72.
        int z0 = bz > c0z ? bz : c0z, z1 = bz + 64 < c0z + cells ? bz + 64 : c0z + cells;
        int row = clamp_int(z0 / LOW_DETAIL_BLOCK, 0, last);
        for (int bx = c0x & ~63; bx < c0x + cells; bx += 64) {
            int x0 = bx > c0x ? bx : c0x, x1 = bx + 64 < c0x + cells ? bx + 64 : c0x + cells;
            int col = clamp_int(x0 / LOW_DETAIL_BLOCK, 0, last);
            texture_bind(t->low_detail_textures[row * l + col]);
            float s0 = shading_coord(t, x0, col, last), s1 = shading_coord(t, x1, col, last);
            float t0 = shading_coord(t, z0, row, last), t1 = shading_coord(t, z1, row, last);
            float px0 = -1.0f + per_cell * (float)(x0 - c0x), px1 = -1.0f + per_cell * (float)(x1 - c0x);
            float py0 = -1.0f + per_cell * (float)(z0 - c0z), py1 = -1.0f + per_cell * (float)(z1 - c0z);
            glBegin(GL_QUADS);
            glTexCoord2f(s0, t0);
            glVertex3f(px0, py0, -1.0f);
            glTexCoord2f(s1, t0);
            glVertex3f(px1, py0, -1.0f);
            glTexCoord2f(s1, t1);
            glVertex3f(px1, py1, -1.0f);
            glTexCoord2f(s0, t1);
            glVertex3f(px0, py1, -1.0f);
            glEnd();
        }
    }
}

void ground_tile_render(terrain *t, unsigned int texture, int tile_x, int tile_z, int count)
{
    int size = t->clipmap_tile_size;
    t->ground_tiles_drawn = 1;
    // Depth writing is turned on again on every way out, since clearing the depth buffer obeys
    // this mask. The depth test stays off for the caller to enable.
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, size, size);
    if (t->framebuffer) {
        p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t->framebuffer);
        p_glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
        GLenum status = p_glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
        if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
            console_printf("Framebuffer error %x\n", (unsigned)status);
            p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            glDepthMask(GL_TRUE);
            return;
        }
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The near plane is 0.5 away and 0.5 to each side, so at z = -1 the square from -1 to 1 fills
    // the viewport exactly. The drawing helpers rely on that and put every vertex at z = -1.
    glFrustum(-0.5, 0.5, -0.5, 0.5, 0.5, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    // The order matters: the tiles overwrite what was there, the decals blend over them, and the
    // shading multiplies both, so decals are lit like the ground.
    draw_tiles(t, tile_x, tile_z, count);
    draw_decals(t, tile_x, tile_z, count);
    draw_shading(t, tile_x, tile_z, count);
    glDisable(GL_BLEND);
    if (t->framebuffer) {
        // Unbound before the mipmaps are made, so the texture is not read while it is still the
        // render target.
        p_glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        texture_bind(texture);
        if (p_glGenerateMipmapEXT)
            p_glGenerateMipmapEXT(GL_TEXTURE_2D);
    } else {
        texture_bind(texture);
        // Copies the lower left corner of the back buffer; the texture must already have storage
        // of at least this size.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size, size);
    }
    glDepthMask(GL_TRUE);
}

// Moves ring g's slots with its window: textures are re-indexed, never re-made.
static void ring_shift(terrain *t, int g, int dx, int dz, int valid)
{
    unsigned int tex[CLIPMAP_RING_TILES];
    int ready[CLIPMAP_RING_TILES], stamp[CLIPMAP_RING_TILES];
    std::memcpy(tex, t->clipmap_tiles[g], sizeof tex);
    std::memcpy(ready, t->clipmap_ready[g], sizeof ready);
    std::memcpy(stamp, t->clipmap_dirty_stamp[g], sizeof stamp);
    for (int k = 0; k < 4; k++)
        for (int l = 0; l < 4; l++) {
            // Slot l now shows what slot l + dx showed before. After a move by one column, slots 0
            // to 2 take over 1 to 3 with their state, and slot 3 gets old slot 0's texture, marked
            // not ready. The mask wraps for a shift of any size or sign, so each texture name
            // stays in exactly one slot and none is lost.
            int ok = valid && k + dz >= 0 && k + dz < 4 && l + dx >= 0 && l + dx < 4;
            int from = ((k + dz) & 3) * 4 + ((l + dx) & 3);
            t->clipmap_tiles[g][4 * k + l] = tex[from];
            t->clipmap_ready[g][4 * k + l] = ok ? ready[from] : 0;
            t->clipmap_dirty_stamp[g][4 * k + l] = ok ? stamp[from] : 0;
        }
}

static void render_slot(terrain *t, int g, int slot)
{
    int wx, wz;
    clipmap_window(t, g, t->viewer_cell_x, t->viewer_cell_z, &wx, &wz);
    int l = slot & 3, k = slot >> 2;
    t->clipmap_ready[g][slot] = 1;
    t->clipmap_dirty_stamp[g][slot] = 0;
    // Ring tiles become smallest tiles by the shift: in ring 3 with wx 5, slot 6 is column 2 and
    // starts at tile (5 + 2) << 3 = 56, 8 tiles wide.
    ground_tile_render(t, t->clipmap_tiles[g][slot], (wx + l) << g, (wz + k) << g, 1 << g);
}

static void coarse_tile_render(terrain *t, int k)
{
    int m = terrain_coarse_count(t->level_count);
    ground_tile_render(t, t->coarse_tiles[k], 64 * (k % m), 64 * (k / m), 64);
    // Coarse tiles are 64 tiles, or 128 cells, wide, the same square that
    // ground_textures_mark_cells flags with this bit.
    t->coarse_tile_dirty[k >> 3] &= (uint8_t) ~(1 << (k & 7));
}

// The dirty coarse tile nearest the viewer (by cells from the viewer's cell to the tile's
// square, the lower index on a tie), or -1.
static int nearest_dirty_coarse_tile(const terrain *t)
{
    int m = terrain_coarse_count(t->level_count), best = -1;
    // Taken from the position and not from viewer_cell_x and viewer_cell_z, which still hold the
    // previous update's cell when this runs.
    double vx = std::floor(t->viewer_position[0] / t->cell_size), vz = std::floor(t->viewer_position[2] / t->cell_size);
    double best_distance = 0;
    for (int k = 0; k < m * m; k++) {
        if (!(t->coarse_tile_dirty[k >> 3] & (1 << (k & 7))))
            continue;
        double x0 = 128.0 * (k % m), z0 = 128.0 * (k / m);
        double dx = vx < x0 ? x0 - vx : (vx > x0 + 128 ? vx - x0 - 128 : 0);
        double dz = vz < z0 ? z0 - vz : (vz > z0 + 128 ? vz - z0 - 128 : 0);
        double distance = dx * dx + dz * dz;
        if (best < 0 || distance < best_distance) {
            best = k;
            best_distance = distance;
        }
    }
    return best;
}

void ground_clipmap_update(terrain *t) { ground_clipmap_update_within(t, 0); }

void ground_clipmap_update_within(terrain *t, int coarse_budget)
{
    if (!t->heights || !t->coarse_tiles)
        return;
    decide_workaround();
    // A viewer cell below this bound means no earlier window exists; ring_shift then marks all
    // slots not ready instead of carrying their pictures over.
    int valid = t->viewer_cell_x >= -999999;
    // The old windows must be computed before the viewer cell changes below, as the shifts are the
    // difference between the two.
    int old_x[CLIPMAP_RINGS], old_z[CLIPMAP_RINGS];
    for (int g = 0; g < CLIPMAP_RINGS; g++)
        clipmap_window(t, g, t->viewer_cell_x, t->viewer_cell_z, &old_x[g], &old_z[g]);
    int m = terrain_coarse_count(t->level_count);
    if (coarse_budget <= 0) {
        for (int k = 0; k < m * m; k++)
            if (t->coarse_tile_dirty[k >> 3] & (1 << (k & 7)))
                coarse_tile_render(t, k);
    } else {
        for (int n = 0, k; n < coarse_budget && (k = nearest_dirty_coarse_tile(t)) >= 0; n++)
            coarse_tile_render(t, k);
    }
    // Restarted after the coarse tiles, so the count covers only the slot rendered further down.
    t->decal_draw_count = 0;
    // The field's width in cells: 1 << level_count tiles of two cells each.
    float cells = (float)(2 << t->level_count);
    float cx = std::floor(t->viewer_position[0] / t->cell_size);
    float cz = std::floor(t->viewer_position[2] / t->cell_size);
    // A viewer far outside the field sees the edge rings; keep the shifts within int range.
    t->viewer_cell_x = !(cx >= -cells) ? -(int)cells : (cx > 2.0f * cells ? 2 * (int)cells : (int)cx);
    // The negated comparison is also true for NaN, which therefore gets the lower bound and never
    // reaches the conversion to int.
    t->viewer_cell_z = !(cz >= -cells) ? -(int)cells : (cz > 2.0f * cells ? 2 * (int)cells : (int)cz);
    // Skipped rings are shifted too, so their slots stay in step with the viewer cell if the skip
    // is lowered later.
    for (int g = CLIPMAP_RINGS - 1; g >= 0; g--) {
        int wx, wz;
        clipmap_window(t, g, t->viewer_cell_x, t->viewer_cell_z, &wx, &wz);
        ring_shift(t, g, valid ? wx - old_x[g] : 0, valid ? wz - old_z[g] : 0, valid);
    }
    int skip = ground_texture_skip < 0 ? 0 : ground_texture_skip;
    // Coarse rings are filled first because clipmap_node_ring falls back from fine to coarse: one
    // coarse tile soon covers much ground. With six rings of 16 slots and no skip, a full refill
    // takes 96 updates.
    for (int g = CLIPMAP_RINGS - 1; g >= skip; g--)
        for (int slot = 0; slot < CLIPMAP_RING_TILES; slot++)
            if (!t->clipmap_ready[g][slot]) {
                render_slot(t, g, slot);
                return;
            }
    // Reached only when all slots in use are ready. The oldest stamp wins and a tie goes to the
    // finer ring; a waiting slot keeps its ready flag, so its old picture is drawn until its turn.
    int best_ring = -1, best_slot = 0;
    for (int g = skip; g < CLIPMAP_RINGS; g++)
        for (int slot = 0; slot < CLIPMAP_RING_TILES; slot++) {
            int s = t->clipmap_dirty_stamp[g][slot];
            if (s > 0 && (best_ring < 0 || s < t->clipmap_dirty_stamp[best_ring][best_slot])) {
                best_ring = g;
                best_slot = slot;
            }
        }
    if (best_ring >= 0)
        render_slot(t, best_ring, best_slot);
}
