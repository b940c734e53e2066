// editor/editor_undo.cpp: the reference heights and the undo ring, kept as the blocks of
// heights and shading each step changed rather than whole copies of the field.
#include <cstdlib>
#include <cstring>
#include "core/growable_array.h"
#include "core/mem.h"
#include "editor/editor_session.h"
#include "terrain/low_detail.h"
#include "terrain/terrain.h"

size_t editor_undo_budget = EDITOR_UNDO_BUDGET;
editor_ring editor_undo_ring;

static const int B = EDITOR_UNDO_BLOCK;
static const size_t BLOCK_BYTES = (size_t)B * B * (sizeof(float) + 3);

// What one block held at the checkpoint before the step that changed it.
struct saved_block {
    int index;  // row * blocks_per_side + column
    float *heights;
    uint8_t *shading;
};

static int blocks_per_side;
static float **stroke_map;  // by block index: the saved heights of the stroke under way's blocks
static int stroke_cut;      // the stroke passed the budget: nothing before it can be undone
static growable_array stroke_blocks;  // of saved_block
static growable_array steps[EDITOR_UNDO_SLOTS - 1];  // each of saved_block, oldest at first_step
static int first_step, step_count;

static void blocks_free(growable_array *blocks)
{
    for (int k = 0; k < blocks->count; k++) {
        saved_block *b = (saved_block *)growable_array_at(blocks, k);
        free(b->heights);
        free(b->shading);
    }
    editor_undo_ring.bytes -= (size_t)blocks->count * BLOCK_BYTES;
    blocks->count = 0;
}

static void stroke_forget(void)
{
    for (int k = 0; k < stroke_blocks.count; k++)
        stroke_map[((saved_block *)growable_array_at(&stroke_blocks, k))->index] = nullptr;
    blocks_free(&stroke_blocks);
}

static void drop_oldest_step(void)
{
    blocks_free(&steps[first_step]);
    first_step = (first_step + 1) % (EDITOR_UNDO_SLOTS - 1);
    step_count--;
    editor_undo_ring.levels = step_count + 1;
}

void editor_undo_begin(const terrain *t)
{
    blocks_per_side = (t->side + B - 1) / B;
    stroke_map = (float **)mem_alloc((size_t)blocks_per_side * blocks_per_side * sizeof(float *));
    memset(stroke_map, 0, (size_t)blocks_per_side * blocks_per_side * sizeof(float *));
    stroke_cut = 0;
    growable_array_create(&stroke_blocks, sizeof(saved_block));
    for (growable_array &s : steps)
        growable_array_create(&s, sizeof(saved_block));
    first_step = step_count = 0;
    editor_undo_ring = {EDITOR_UNDO_SLOTS, 1, 0};
}

void editor_undo_end(void)
{
    if (stroke_map)
        stroke_forget();
    for (growable_array &s : steps) {
        blocks_free(&s);
        growable_array_free(&s);
    }
    growable_array_free(&stroke_blocks);
    free(stroke_map);
    stroke_map = nullptr;
    first_step = step_count = 0;
    editor_undo_ring = {0, 0, 0};
}

// Copies between the terrain and a block: to_block 1 saves, 0 restores.
static void block_copy(terrain *t, saved_block *b, int to_block)
{
    int x0 = b->index % blocks_per_side * B, z0 = b->index / blocks_per_side * B;
    int w = t->side - x0 < B ? t->side - x0 : B, h = t->side - z0 < B ? t->side - z0 : B;
    for (int r = 0; r < h; r++) {
        float *live = &t->heights[(size_t)(z0 + r) * t->side + x0];
        float *kept = &b->heights[(size_t)r * B];
        memcpy(to_block ? kept : live, to_block ? live : kept, (size_t)w * sizeof(float));
        if (!t->shading)
            continue;
        uint8_t *live_rgb = &t->shading[((size_t)(z0 + r) * t->side + x0) * 3];
        uint8_t *kept_rgb = &b->shading[(size_t)r * B * 3];
        memcpy(to_block ? kept_rgb : live_rgb, to_block ? live_rgb : kept_rgb, (size_t)w * 3);
    }
}

float editor_saved_at(int i, int j)
{
    const terrain *t = editor_terrain;
    i = i < 0 ? 0 : (i >= t->side ? t->side - 1 : i);
    j = j < 0 ? 0 : (j >= t->side ? t->side - 1 : j);
    const float *kept = stroke_map[(j / B) * blocks_per_side + i / B];
    return kept ? kept[(j % B) * B + i % B] : t->heights[(size_t)j * t->side + i];
}

const float *editor_saved_run(int i, int j, int *count)
{
    const terrain *t = editor_terrain;
    int left = B - i % B;
    *count = left < t->side - i ? left : t->side - i;
    const float *kept = stroke_map[(j / B) * blocks_per_side + i / B];
    return kept ? &kept[(j % B) * B + i % B] : &t->heights[(size_t)j * t->side + i];
}

// Room for one more block: the oldest steps go first; when even the stroke alone would pass
// the budget, what it changed so far becomes the reference and nothing before can be undone.
static void make_room(void)
{
    while (editor_undo_ring.bytes + BLOCK_BYTES > editor_undo_budget && step_count > 0)
        drop_oldest_step();
    if (editor_undo_ring.bytes + BLOCK_BYTES > editor_undo_budget && stroke_blocks.count > 0) {
        stroke_forget();
        stroke_cut = 1;
    }
}

void editor_touch_rect(int i0, int j0, int i1, int j1)
{
    terrain *t = editor_terrain;
    if (!t || !stroke_map)
        return;
    int last = t->side - 1;
    auto clamp = [last](int v) { return v < 0 ? 0 : (v > last ? last : v); };
    int c0 = clamp(i0 < i1 ? i0 : i1) / B, c1 = clamp(i0 < i1 ? i1 : i0) / B;
    int r0 = clamp(j0 < j1 ? j0 : j1) / B, r1 = clamp(j0 < j1 ? j1 : j0) / B;
    for (int r = r0; r <= r1; r++)
        for (int c = c0; c <= c1; c++) {
            int index = r * blocks_per_side + c;
            if (stroke_map[index])
                continue;
            make_room();
            saved_block b = {index, (float *)mem_alloc((size_t)B * B * sizeof(float)), (uint8_t *)mem_alloc((size_t)B * B * 3)};
            block_copy(t, &b, 1);
            if (!growable_array_append(&stroke_blocks, &b)) {
                free(b.heights);
                free(b.shading);
                continue;
            }
            editor_undo_ring.bytes += BLOCK_BYTES;
            stroke_map[index] = b.heights;
        }
}

void editor_checkpoint(void)
{
    editor_status = stroke_cut ? "Too large to undo!" : "OK";
    if (!editor_terrain)
        return;
    if (!editor_dirty) {
        // Blocks kept without a change of heights would stand in for the reference after an
        // undo restores the live heights under them.
        stroke_forget();
        return;
    }
    editor_dirty = 0;
    if (stroke_cut) {  // only part of what it changed was kept: no step to undo it by
        stroke_cut = 0;
        stroke_forget();
        return;
    }
    if (step_count == EDITOR_UNDO_SLOTS - 1)
        drop_oldest_step();
    growable_array *step = &steps[(first_step + step_count) % (EDITOR_UNDO_SLOTS - 1)];
    for (int k = 0; k < stroke_blocks.count; k++) {
        saved_block *b = (saved_block *)growable_array_at(&stroke_blocks, k);
        stroke_map[b->index] = nullptr;
        if (!growable_array_append(step, b)) {  // kept nowhere: dropped
            free(b->heights);
            free(b->shading);
            editor_undo_ring.bytes -= BLOCK_BYTES;
        }
    }
    stroke_blocks.count = 0;
    step_count++;
    editor_undo_ring.levels = step_count + 1;
}

void editor_undo(void)
{
    terrain *t = editor_terrain;
    if (!t)
        return;
    editor_checkpoint();
    if (step_count == 0) {
        editor_status = "No more undo levels!";
        return;
    }
    growable_array *step = &steps[(first_step + step_count - 1) % (EDITOR_UNDO_SLOTS - 1)];
    for (int k = 0; k < step->count; k++)
        block_copy(t, (saved_block *)growable_array_at(step, k), 0);
    blocks_free(step);
    step_count--;
    editor_undo_ring.levels = step_count + 1;
    editor_dirty = 0;
    t->change_counter++;
    low_detail_mark_dirty(t, 0, 0, t->side, t->side);
    editor_status = "Undo!";
}
