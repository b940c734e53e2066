// editor/editor_session.h: the editor's state for the loaded track, from its load to its
// unload: the reference heights the tools measure from, the undo ring, the selections, the
// status line, and the save of every file the editor changes.
#pragma once
#include <cstddef>
#include <cstdint>
#include "core/growable_array.h"

struct window;
struct terrain;

enum editor_mode_number {
    EDITOR_MODE_RAISE,
    EDITOR_MODE_LOWER,
    EDITOR_MODE_SMOOTH,
    EDITOR_MODE_SMUDGE,
    EDITOR_MODE_SNAP,
    EDITOR_MODE_GRADIENT_LINEAR_PAINT,
    EDITOR_MODE_GRADIENT_LINEAR_ADD,
    EDITOR_MODE_GRADIENT_RADIAL_PAINT,
    EDITOR_MODE_GRADIENT_RADIAL_ADD,
    EDITOR_MODE_GRADIENT_PLACEMENT,
    EDITOR_MODE_GRADIENT_EDIT,
    EDITOR_MODE_TIMING_GATE,
    EDITOR_MODE_BILLBOARDS,
    EDITOR_MODE_STATUES,
    EDITOR_MODE_TILEMAP_EDIT,
    EDITOR_MODE_DECALS,
    EDITOR_MODE_COUNT
};

// editor_left_state: a press on panel control c keeps c + EDITOR_LEFT_CONTROL until the release.
constexpr int EDITOR_LEFT_UP = 0;
constexpr int EDITOR_LEFT_STROKE = 1;
constexpr int EDITOR_LEFT_CONTROL = 65536;

constexpr int EDITOR_UNDO_SLOTS = 8;  // snapshots: the state now and up to seven undo steps
// The ring keeps, for each step, the heights and shading it changed, in square blocks of
// EDITOR_UNDO_BLOCK vertices, and the reference heights are the live heights outside the
// blocks the stroke under way has changed. Steps and the stroke under way share the budget:
// the oldest steps go first, and a stroke larger than the whole budget cannot be undone. A
// field of 12 levels (8193 x 8193 vertices, 470 MB a whole snapshot) so stays within 1 GB.
constexpr int EDITOR_UNDO_BLOCK = 64;
constexpr size_t EDITOR_UNDO_BUDGET = (size_t)256 << 20;
extern size_t editor_undo_budget;  // EDITOR_UNDO_BUDGET; tests set less

struct editor_ring {
    int slots;     // EDITOR_UNDO_SLOTS while a track is being edited
    int levels;    // snapshots held, 0..slots: 1 + the undo steps
    size_t bytes;  // held by the steps and the stroke under way
};

extern terrain *editor_terrain;      // null outside editor_begin .. editor_end
extern int editor_dirty;             // the heights changed since the last checkpoint
extern editor_ring editor_undo_ring;
extern float editor_view_centre[2];  // world x, z at the centre of the view
extern int editor_mode;              // editor_mode_number
extern int editor_left_state;        // EDITOR_LEFT_UP, EDITOR_LEFT_STROKE or a control + EDITOR_LEFT_CONTROL
extern int editor_right_held;
extern float editor_pan_anchor[2];   // cursor pixels at the last pan step
extern int editor_tick_counter;      // ticks since the left button went down
extern int editor_drag;              // 0 nothing, 1 a point or object, 2 a handle
extern float editor_smudge_anchor[2];
extern growable_array editor_gradients;  // of gradient (editor/editor_gradient.h)
extern int editor_selected_gradient;     // -1 = none
extern int editor_selected_point;        // -1 = none
extern int editor_selected_gate;         // -1 = none
extern int editor_selected_billboard;
extern int editor_trail_billboard;       // the copy a drag placed last, -1 = none
extern int editor_selected_statue;
extern int editor_selected_decal;
extern int editor_hover_control;         // -1 = none
extern int editor_hover_mouse[2];
extern const char *editor_status;        // the panel's status line
extern char editor_message[112];         // the status texts of pressed keys

// The track load's hooks: begin after a load with the editor enabled, end at every unload
// (a second end, or one after a failed load, does nothing).
void editor_begin(window *w, terrain *t);
void editor_end(void);
// Hands the track load editor_begin and editor_end; once at start-up.
void editor_install(void);

// The ring's own part of editor_begin and editor_end.
void editor_undo_begin(const terrain *t);
void editor_undo_end(void);

void editor_checkpoint(void);
// The reference height of vertex (i, j) (clamped to the field): its height at the last
// checkpoint.
float editor_saved_at(int i, int j);
// The reference heights from vertex (i, j) (within the field) on along its row: a pointer to
// that of (i, j) and, in count, how many follow it contiguously (at least 1).
const float *editor_saved_run(int i, int j, int *count);
// Before a tool changes heights in the vertex rectangle (inclusive, clamped): keeps the
// heights and shading the rectangle held at the last checkpoint. Tools that change no heights
// (tiles) keep nothing, and a checkpoint of a clean terrain drops what was kept.
void editor_touch_rect(int i0, int j0, int i1, int j1);
void editor_undo(void);
// Every file the editor changes, each written under a temporary name and then put in place.
// 1 with status "Saved!"; 0 with a status naming the first file that failed.
int editor_save_all(void);
void editor_set_mode(int mode);  // a checkpoint first when the mode changes

// The view's scales at the current Zoom: world feet per screen pixel, and the marker size m
// (one hundredth of the world height shown).
float editor_world_per_pixel(int screen_height);
float editor_marker_size(void);
