// editor/editor_stroke.cpp: a left press on the map, the current mode's tool per tick while
// it is held, and the release.
#include "editor/editor_stroke.h"
#include "editor/editor_gradient.h"
#include "editor/editor_objects.h"
#include "editor/editor_session.h"
#include "editor/editor_terrain_tools.h"

// The height tools apply four times a second, Snap eight times.
static const int BRUSH_TICKS = 32;
static const int SNAP_TICKS = 16;

// Relies on Raise to Snap being consecutive in the enum. The gradient paint and add modes fall
// outside, so their strokes make no checkpoint here and go on measuring from the older reference
// heights.
static int takes_checkpoints(int mode) { return mode >= EDITOR_MODE_RAISE && mode <= EDITOR_MODE_SNAP; }

void editor_stroke_press(float x, float z)
{
    editor_left_state = EDITOR_LEFT_STROKE;
    switch (editor_mode) {
    case EDITOR_MODE_SMUDGE:
        // Smudge takes its direction from the anchor to the cursor; without this the first tick
        // would pull from where the last stroke ended.
        editor_smudge_anchor[0] = x;
        editor_smudge_anchor[1] = z;
        editor_checkpoint();
        break;
    case EDITOR_MODE_RAISE:
    case EDITOR_MODE_LOWER:
    case EDITOR_MODE_SMOOTH:
    case EDITOR_MODE_SNAP: editor_checkpoint(); break;
    case EDITOR_MODE_GRADIENT_PLACEMENT: gradient_placement_press(x, z); break;
    case EDITOR_MODE_GRADIENT_EDIT: gradient_edit_click(x, z); break;
    case EDITOR_MODE_TIMING_GATE: editor_gate_press(x, z); break;
    case EDITOR_MODE_BILLBOARDS: editor_billboard_press(x, z); break;
    case EDITOR_MODE_STATUES: editor_statue_press(x, z); break;
    case EDITOR_MODE_DECALS: editor_decal_click(x, z); break;
    default: break;
    }
}

void editor_stroke_tick(float x, float z, float k)
{
    // A press on a panel control holds a different state, so it never paints on the map.
    if (editor_left_state != EDITOR_LEFT_STROKE || !editor_terrain)
        return;
    // The count before the increment: from 0, Snap applies at once and then at ticks 16, 32 and so
    // on.
    int count = editor_tick_counter++;
    switch (editor_mode) {
    case EDITOR_MODE_SNAP:
        if (count % SNAP_TICKS == 0)
            editor_snap(editor_terrain, x, z);
        break;
    case EDITOR_MODE_TILEMAP_EDIT:
        if (count % BRUSH_TICKS == 0)
            editor_paint_tiles(editor_terrain, x, z, k);
        break;
    case EDITOR_MODE_GRADIENT_PLACEMENT: gradient_placement_drag(x, z); break;
    case EDITOR_MODE_GRADIENT_EDIT: gradient_edit_drag(x, z); break;
    case EDITOR_MODE_TIMING_GATE: editor_gate_drag(x, z); break;
    case EDITOR_MODE_BILLBOARDS: editor_billboard_drag(x, z); break;
    case EDITOR_MODE_STATUES: editor_statue_drag(x, z); break;
    case EDITOR_MODE_DECALS: editor_decal_drag(x, z); break;
    // Raise, Lower, Smooth, Smudge and the four gradient paint and add modes.
    default:
        if (count % BRUSH_TICKS == 0)
            editor_height_brush(editor_terrain, editor_mode, x, z, k);
        break;
    }
}

void editor_stroke_release(void)
{
    // Only a map stroke has a release action, but the button state and the drag are reset after
    // any press.
    if (editor_left_state == EDITOR_LEFT_STROKE) {
        if (takes_checkpoints(editor_mode))
            editor_checkpoint();
        else if (editor_mode == EDITOR_MODE_GRADIENT_PLACEMENT)
            gradient_placement_release();
    }
    editor_left_state = EDITOR_LEFT_UP;
    editor_drag = 0;
}
