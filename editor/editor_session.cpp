// editor/editor_session.cpp: the editor's state from a track load to its unload.
#include "editor/editor_session.h"
#include <algorithm>
#include <cmath>
#include "editor/editor_brush_means.h"
#include "editor/editor_controls.h"
#include "editor/editor_files.h"
#include "editor/editor_gradient.h"
#include "editor/editor_terrain_tools.h"
#include "terrain/terrain.h"
#include "track/billboards.h"
#include "track/track.h"

// Keeps the state that the editor's tools share and ties it to one loaded track. The track load
// calls editor_begin and editor_end through the hooks editor_install hands over, and begin runs
// end first, so gradients and undo steps never carry over. A null editor_terrain means no track:
// begin leaves it so when there are no heights, and the view scales then use a field of 1.
terrain *editor_terrain;
int editor_dirty;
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

    editor_undo_begin(t);
    editor_dirty = 0;

    // The Tile control keeps its value from track to track; this track may have fewer types.
    int plain = editor_plain_tile_count(t);
    // Only the leading plain types can be picked: 5 of them give a maximum of 4, none or one gives
    // 0.
    editor_tile.maximum = plain > 1 ? plain - 1 : 0;
    editor_tile.value = std::clamp(editor_tile.value, editor_tile.minimum, editor_tile.maximum);

    edinfo_read();
    editor_status = "OK";
}

void editor_end(void)
{
    editor_undo_end();
    editor_brush_means_free();
    gradient_free_all();
    editor_selected_gradient = editor_selected_point = -1;
    editor_left_state = EDITOR_LEFT_UP;
    editor_terrain = nullptr;
}

void editor_install(void) { track_set_editor_hooks(editor_begin, editor_end); }

void editor_set_mode(int mode)
{
    if (mode < 0 || mode >= EDITOR_MODE_COUNT)
        return;
    // The checkpoint comes before the switch, so what the old mode changed is closed under that
    // mode. Choosing the current mode again makes none.
    if (mode != editor_mode)
        editor_checkpoint();
    editor_mode = mode;
}

float editor_world_per_pixel(int screen_height)
{
    float field = editor_terrain ? editor_terrain->field_size : 1.0f;
    // Each Zoom step halves the world shown: a 1024 field at Zoom 1 on 512 pixels gives 1024 /
    // (512 * 2) = 1. A height of zero or less counts as 1, to avoid a division by zero.
    return field / ((float)(screen_height > 0 ? screen_height : 1) * std::exp2((float)editor_zoom.value));
}

float editor_marker_size(void)
{
    float field = editor_terrain ? editor_terrain->field_size : 1.0f;
    return std::max(1.0f, field / std::exp2((float)editor_zoom.value) * 0.01f);
}
