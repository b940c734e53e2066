// editor/editor_controls.h: the 35 controls of the editor's side panel. Their values live in
// the widget records and keep them from track to track.
#pragma once
#include "gfx/menu_items.h"

enum editor_control_number {
    EDITOR_CONTROL_MODE_FIRST = 0,  // 0..15: the mode buttons, in mode order
    EDITOR_CONTROL_SUBMODE = 16,
    EDITOR_CONTROL_SAVE,
    EDITOR_CONTROL_ZOOM,
    EDITOR_CONTROL_STRENGTH,
    EDITOR_CONTROL_FOCUS,
    EDITOR_CONTROL_RADIUS,
    EDITOR_CONTROL_BILLBOARD_SPACING,
    EDITOR_CONTROL_BILLBOARD_HEIGHT,
    EDITOR_CONTROL_NEW_GRADIENT,
    EDITOR_CONTROL_COPY_GRADIENT,
    EDITOR_CONTROL_SEGMENT_TYPE,
    EDITOR_CONTROL_GRANULARITY,
    EDITOR_CONTROL_SET_FROM_TERRAIN,
    EDITOR_CONTROL_FLATTEN,
    EDITOR_CONTROL_TILE,
    EDITOR_CONTROL_DECAL_SPACING,
    EDITOR_CONTROL_ORIENTATION,
    EDITOR_CONTROL_HIDE_DIFFERENT,
    EDITOR_CONTROL_DUMMY,
    EDITOR_CONTROL_COUNT
};

enum editor_submode_value { EDITOR_SUBMODE_ASSIGN, EDITOR_SUBMODE_RAISE_ONLY, EDITOR_SUBMODE_LOWER_ONLY };
enum editor_orientation_value {
    EDITOR_ORIENT_COPY,
    EDITOR_ORIENT_RANDOM,
    EDITOR_ORIENT_FLOW,
    EDITOR_ORIENT_FLOW2,
    EDITOR_ORIENT_UPHILL
};

extern menu_button editor_mode_buttons[16];
extern menu_choice editor_submode;           // "SubMode"
extern menu_button editor_save_button;       // "Save"
extern menu_number editor_zoom;              // "Zoom" 1, -3..8
extern menu_number editor_strength;          // "Strength" 8, 0..16
extern menu_number editor_focus;             // "Focus" 0.5, 0..1
extern menu_number editor_radius;            // "Radius" 64, 1..128 screen pixels
extern menu_number editor_billboard_spacing; // "Spacing" 1
extern menu_number editor_billboard_height;  // "Height" 0, -50..50
extern menu_button editor_new_gradient_button;
extern menu_button editor_copy_gradient_button;
extern menu_choice editor_segment_type;      // "Line", "Curve"
extern menu_number editor_granularity;       // 0..1
extern menu_button editor_set_from_terrain_button;
extern menu_button editor_flatten_button;
extern menu_number editor_tile;              // 0..255; the maximum is set per track
extern menu_number editor_decal_spacing;     // "Spacing" 0.75
extern menu_choice editor_orientation;       // "Copy", "Random", "Flow", "Flow2", "Uphill"
extern menu_choice editor_hide_different;    // "No", "Yes"
extern menu_button editor_dummy_button;      // never drawn; covers the panel column

// The controls' rectangles in control-number order, ended by a null entry.
extern const ui_rect *const editor_controls[EDITOR_CONTROL_COUNT + 1];

// Only the tests call these:
// Every control back to its default (tests; the game keeps the values for the whole run).
void editor_controls_defaults(void);
