// editor/editor_input.cpp: the mouse on the map and the panel, the editor's keys, and the
// per-tick pan, held controls and strokes.
#include "editor/editor_input.h"
#include "editor/editor_controls.h"
#include "editor/editor_files.h"
#include "editor/editor_gradient.h"
#include "editor/editor_objects.h"
#include "editor/editor_panel.h"
#include "editor/editor_session.h"
#include "editor/editor_stroke.h"
#include "editor/editor_view.h"
#include "frontend/frame_loop.h"
#include "gfx/view_state.h"
#include "terrain/terrain.h"
#include <cctype>
#include <cmath>
#include <cstdio>

// Routes each input event to the panel, the tools or the key table, and carries on held actions
// once per tick. editor_handle_event tries the left button, then the right, then a control under
// the cursor, and last the keys. A press leaves its mark in editor_left_state or
// editor_right_held, and editor_tick reads these to follow a slider, run a stroke or pan. Both
// refresh the hovered control before they use it.
static const uint32_t CODE_TAB = 9;
static const double ZOOM_STEP = 0.5;
static const float KEY_PAN = 0.25f;        // of the shown width per arrow key
static const float WIDE_DELETE = 50.0f;    // feet around the cursor that "X" clears of decals
// The number keys 1..9 choose these modes.
static const int NUMBER_KEY_MODES[9] = {
    EDITOR_MODE_SMOOTH,           EDITOR_MODE_SNAP,
    EDITOR_MODE_GRADIENT_LINEAR_PAINT, EDITOR_MODE_GRADIENT_LINEAR_ADD,
    EDITOR_MODE_GRADIENT_RADIAL_PAINT, EDITOR_MODE_GRADIENT_RADIAL_ADD,
    EDITOR_MODE_GRADIENT_PLACEMENT,    EDITOR_MODE_GRADIENT_EDIT,
    EDITOR_MODE_TIMING_GATE,
};

// A negative entry matches nothing. It is tested before the cast, because -1 would turn into the
// large code 4294967295.
static int is_nav(uint32_t code, int nav) { return menu_nav_keys[nav] >= 0 && code == (uint32_t)menu_nav_keys[nav]; }

// Each whole zoom step halves the width: a field of 1600 feet shows 400 at zoom 2, and at -3 the
// width is eight times the field.
static float shown_width(void) { return editor_terrain->field_size / exp2f((float)editor_zoom.value); }

static void pressed_status(uint32_t code)
{
    int c = (int)code;
    // Codes without a visible character are shown as a number only. The caller passes codes below
    // 256, the range the character tests accept.
    if (isalnum(c) || ispunct(c) || isblank(c))
        snprintf(editor_message, sizeof editor_message, "Pressed 0x%02x ('%c')", c, c);
    else
        snprintf(editor_message, sizeof editor_message, "Pressed 0x%02x", c);
    editor_status = editor_message;
}

static void left_button(int pressed)
{
    if (!pressed) {
        // A release also arrives after a panel control was held; then there is no stroke to end
        // and only the state is cleared.
        if (editor_left_state == EDITOR_LEFT_STROKE)
            editor_stroke_release();
        editor_left_state = EDITOR_LEFT_UP;
        return;
    }
    editor_tick_counter = 0;
    float w[2];
    editor_cursor_world(w);
    editor_stroke_press(w[0], w[1]);
}

static void strength_scale(double factor)
{
    double v = editor_strength.value * factor, top = editor_terrain->field_size;
    // Kept between 0 and the field's size: on a field of 1000 feet, doubling 800 gives 1000.
    editor_strength.value = v < 0 ? 0 : v > top ? top : v;
}

// The key table; 1 when the key is the editor's.
static int key_press(uint32_t code)
{
    // A quarter of what is shown, so a key press moves the picture equally far on the screen at
    // each zoom.
    float step = shown_width() * KEY_PAN;
    if (is_nav(code, MENU_NAV_LEFT) || is_nav(code, MENU_NAV_RIGHT)) {
        editor_view_centre[0] += is_nav(code, MENU_NAV_LEFT) ? -step : step;
        return 1;
    }
    if (is_nav(code, MENU_NAV_UP) || is_nav(code, MENU_NAV_DOWN)) {
        editor_view_centre[1] += is_nav(code, MENU_NAV_UP) ? -step : step;
        return 1;
    }
    float w[2];
    editor_cursor_world(w);
    switch (code) {
    case 8: editor_undo(); return 1;
    case '-': editor_zoom.value = editor_zoom.value - ZOOM_STEP < -3 ? -3 : editor_zoom.value - ZOOM_STEP; return 1;
    case '=': editor_zoom.value += ZOOM_STEP; return 1;  // past the slider's top on purpose
    case '[': strength_scale(0.5); return 1;
    case ']': strength_scale(2.0); return 1;
    case 'f': gradient_flatten(); return 1;
    case 'p':
        pov_export();
        editor_status = "Pov!";
        return 1;
    case 's': editor_save_all(); return 1;  // "Saved!", or which file failed
    case 'u': editor_checkpoint(); return 1;
    case 127:
    case 'x':
        if (editor_mode == EDITOR_MODE_BILLBOARDS)
            editor_delete_billboard(w[0], w[1]);
        else if (editor_mode == EDITOR_MODE_STATUES)
            editor_delete_statue(w[0], w[1]);
        else if (editor_mode == EDITOR_MODE_DECALS) {
            // With decals the 0 returned below lets the frame loop handle this key as well.
            editor_delete_decals(w[0], w[1], 0.0f);
            return 0;
        }
        return 1;
    case 'X':
        if (editor_mode == EDITOR_MODE_DECALS)
            editor_delete_decals(w[0], w[1], WIDE_DELETE);
        return 1;
    case 'd':
        if (editor_mode == EDITOR_MODE_STATUES)
            editor_duplicate_statue(w[0], w[1]);
        else if (editor_mode == EDITOR_MODE_DECALS)
            editor_duplicate_decal(w[0], w[1], 1);
        return 1;
    default: break;
    }
    // The digit gives the index: "1" picks entry 0, Smooth, and "9" entry 8, the timing gate.
    if (code >= '1' && code <= '9') {
        editor_set_mode(NUMBER_KEY_MODES[code - '1']);
        return 1;
    }
    return 0;
}

int editor_handle_event(uint32_t code, int pressed)
{
    if (code == CODE_TAB)
        return 0;  // the frame loop switches views
    // The code below reads the terrain's size without checking it again, so nothing goes on
    // without a terrain.
    if (!editor_terrain)
        return 0;
    // Written before the key acts, so that an action's own message, such as "Pov!", replaces it.
    if (pressed && code < 256)
        pressed_status(code);
    editor_hover_update();
    if (is_nav(code, MENU_NAV_CLICK)) {
        if (pressed && editor_hover_control >= 0) {
            editor_tick_counter = 0;
            // The control's index is stored above EDITOR_LEFT_CONTROL, and editor_tick subtracts
            // it again. The release clears the state through left_button, wherever the cursor is
            // by then.
            editor_left_state = editor_hover_control + EDITOR_LEFT_CONTROL;
            editor_panel_action((int)code);
            return 0;
        }
        left_button(pressed);
        return 1;
    }
    if (is_nav(code, MENU_NAV_CURSOR_RIGHT)) {
        editor_right_held = pressed;
        if (pressed) {
            editor_pan_anchor[0] = (float)cursor_x;
            editor_pan_anchor[1] = (float)cursor_y;
        }
        return 1;
    }
    // Over a control, keys go to the panel and not to the key table. Releases are consumed here
    // without any action.
    if (editor_hover_control >= 0) {
        if (pressed)
            editor_panel_action((int)code);
        return 1;
    }
    return pressed ? key_press(code) : 0;
}

void editor_tick(void)
{
    if (!editor_terrain)
        return;
    editor_hover_update();
    if (editor_right_held) {
        // The map point under the cursor stays under it.
        float k = editor_world_per_pixel(screen_height);
        // The centre moves against the mouse: from anchor 100 to cursor 90 it goes 10 pixels'
        // worth of feet to the right. The anchor is then set to the cursor, so the next tick adds
        // only new movement.
        editor_view_centre[0] += (editor_pan_anchor[0] - (float)cursor_x) * k;
        editor_view_centre[1] += (editor_pan_anchor[1] - (float)cursor_y) * k;
        editor_pan_anchor[0] = (float)cursor_x;
        editor_pan_anchor[1] = (float)cursor_y;
    }
    if (editor_left_state == EDITOR_LEFT_UP)
        return;
    // Sliding off the held control pauses it, and coming back resumes it, because the state stays
    // until the button is released.
    if (editor_left_state >= EDITOR_LEFT_CONTROL) {
        // A slider follows the mouse along its bar while the button stays down on it.
        if (editor_hover_control == editor_left_state - EDITOR_LEFT_CONTROL)
            editor_panel_action(MENU_CODE_HELD);
        return;
    }
    float w[2];
    editor_cursor_world(w);
    editor_stroke_tick(w[0], w[1], editor_world_per_pixel(screen_height));
}

void editor_frame_install(void) { frontend_set_editor_hooks(editor_draw, editor_handle_event, editor_tick); }
