// editor/editor_session.cpp: the editor's state from a track load to its unload, the
// checkpoints and the undo ring.
#include "editor/editor_session.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "core/mem.h"
#include "editor/editor_controls.h"
#include "editor/editor_files.h"
#include "editor/editor_gradient.h"
#include "editor/editor_terrain_tools.h"
#include "terrain/low_detail.h"
#include "terrain/terrain.h"
#include "track/billboards.h"
#include "track/track_hooks.h"

terrain *editor_terrain;
float *editor_saved_heights;
int editor_dirty;
editor_ring editor_undo_ring;
float editor_view_centre[2];
int editor_mode;
int editor_left_state;
int editor_right_held;
float editor_pan_anchor[2];
int editor_tick_counter;
int editor_drag;
float editor_smudge_anchor[2];
growable_array editor_gradients;
int editor_selected_gradient = -1;
int editor_selected_point = -1;
int editor_selected_gate = -1;
int editor_selected_billboard;
int editor_trail_billboard = -1;
int editor_selected_statue;
int editor_selected_decal;
int editor_hover_control = -1;
int editor_hover_mouse[2];
const char *editor_status = "OK";
char editor_message[112];

static size_t vertex_count(const terrain *t) { return (size_t)t->side * t->side; }

// Eight snapshots where they fit the budget, never fewer than two (one undo step).
static int ring_slots(const terrain *t)
{
    size_t bytes = vertex_count(t) * (sizeof(float) + 3);
    size_t fit = EDITOR_UNDO_BUDGET / bytes;
    return (int)std::clamp(fit, (size_t)2, (size_t)EDITOR_UNDO_SLOTS);
}

static void snapshot_store(int slot)
{
    size_t n = vertex_count(editor_terrain);
    memcpy(editor_undo_ring.heights[slot], editor_terrain->heights, n * sizeof(float));
    if (editor_terrain->shading)
        memcpy(editor_undo_ring.shading[slot], editor_terrain->shading, n * 3);
}

void editor_begin(window *, terrain *t)
{
    editor_end();
    if (!t || !t->heights)
        return;
    editor_terrain = t;
    editor_left_state = EDITOR_LEFT_UP;
    editor_right_held = 0;
    editor_tick_counter = 0;
    editor_drag = 0;
    editor_mode = EDITOR_MODE_RAISE;
    editor_selected_gate = editor_selected_gradient = editor_selected_point = editor_trail_billboard = -1;
    editor_selected_statue = editor_selected_decal = 0;
    // The track's own billboards come after the roost particles' and the flaggers': picking
    // one of those would copy an invisible billboard.
    editor_selected_billboard = first_track_billboard;
    editor_view_centre[0] = editor_view_centre[1] = t->field_size / 2;
    growable_array_create(&editor_gradients, sizeof(gradient));

    size_t n = vertex_count(t);
    editor_undo_ring.slots = ring_slots(t);
    for (int k = 0; k < editor_undo_ring.slots; k++) {
        editor_undo_ring.heights[k] = (float *)mem_alloc(n * sizeof(float));
        editor_undo_ring.shading[k] = (uint8_t *)mem_alloc(n * 3);
        memset(editor_undo_ring.shading[k], 0, n * 3);
    }
    editor_saved_heights = (float *)mem_alloc(n * sizeof(float));
    memcpy(editor_saved_heights, t->heights, n * sizeof(float));
    snapshot_store(0);
    editor_undo_ring.next = 1;
    editor_undo_ring.levels = 1;
    editor_dirty = 0;

    // The Tile control keeps its value from track to track; this track may have fewer types.
    int plain = editor_plain_tile_count(t);
    editor_tile.maximum = plain > 1 ? plain - 1 : 0;
    editor_tile.value = std::clamp(editor_tile.value, editor_tile.minimum, editor_tile.maximum);

    edinfo_read();
    editor_status = "OK";
}

void editor_end(void)
{
    free(editor_saved_heights);
    editor_saved_heights = nullptr;
    for (int k = 0; k < EDITOR_UNDO_SLOTS; k++) {
        free(editor_undo_ring.heights[k]);
        free(editor_undo_ring.shading[k]);
        editor_undo_ring.heights[k] = nullptr;
        editor_undo_ring.shading[k] = nullptr;
    }
    editor_undo_ring.slots = editor_undo_ring.next = editor_undo_ring.levels = 0;
    gradient_free_all();
    editor_selected_gradient = editor_selected_point = -1;
    editor_left_state = EDITOR_LEFT_UP;
    editor_terrain = nullptr;
}

void editor_install(void) { track_set_editor_hooks(editor_begin, editor_end); }

void editor_checkpoint(void)
{
    editor_status = "OK";
    if (!editor_terrain || !editor_dirty)
        return;
    editor_dirty = 0;
    memcpy(editor_saved_heights, editor_terrain->heights, vertex_count(editor_terrain) * sizeof(float));
    snapshot_store(editor_undo_ring.next);
    editor_undo_ring.next = (editor_undo_ring.next + 1) % editor_undo_ring.slots;
    editor_undo_ring.levels = std::min(editor_undo_ring.levels + 1, editor_undo_ring.slots);
}

void editor_undo(void)
{
    if (!editor_terrain)
        return;
    editor_checkpoint();
    if (editor_undo_ring.levels < 2) {
        editor_status = "No more undo levels!";
        return;
    }
    editor_ring *r = &editor_undo_ring;
    r->levels--;
    r->next = (r->next + r->slots - 1) % r->slots;
    int slot = (r->next + r->slots - 1) % r->slots;
    terrain *t = editor_terrain;
    size_t n = vertex_count(t);
    memcpy(editor_saved_heights, r->heights[slot], n * sizeof(float));
    memcpy(t->heights, r->heights[slot], n * sizeof(float));
    if (t->shading)
        memcpy(t->shading, r->shading[slot], n * 3);
    editor_dirty = 0;
    t->change_counter++;
    low_detail_mark_dirty(t, 0, 0, t->side, t->side);
    editor_status = "Undo!";
}

void editor_set_mode(int mode)
{
    if (mode < 0 || mode >= EDITOR_MODE_COUNT)
        return;
    if (mode != editor_mode)
        editor_checkpoint();
    editor_mode = mode;
}

float editor_world_per_pixel(int screen_height)
{
    float field = editor_terrain ? editor_terrain->field_size : 1.0f;
    return field / ((float)(screen_height > 0 ? screen_height : 1) * std::exp2((float)editor_zoom.value));
}

float editor_marker_size(void)
{
    float field = editor_terrain ? editor_terrain->field_size : 1.0f;
    return std::max(1.0f, field / std::exp2((float)editor_zoom.value) * 0.01f);
}
