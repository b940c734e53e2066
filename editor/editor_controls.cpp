// editor/editor_controls.cpp: the side panel's 35 controls with their labels, ranges and
// defaults.
#include "editor/editor_controls.h"

// Holds the side panel's state as global widget records, each with its label, limits and current
// setting together. A null-ended table points at the rectangles inside those records, so a
// rectangle changed later is seen through the table without rebuilding it. The reset function
// writes the starting settings back into the same records. Those settings therefore stand twice,
// in the initialisers and in the reset, and a new default has to go into both.
static const char *const SUBMODE_NAMES[] = {"Assign", "Raise Only", "Lower Only"};
static const char *const SEGMENT_NAMES[] = {"Line", "Curve"};
// Positions match editor_orientation_value: "Flow" is at index 2, which is EDITOR_ORIENT_FLOW.
static const char *const ORIENTATION_NAMES[] = {"Copy", "Random", "Flow", "Flow2", "Uphill"};
static const char *const NO_YES[] = {"No", "Yes"};

menu_button editor_mode_buttons[16] = {
    {"Raise", {}},
    {"Lower", {}},
    {"Smooth", {}},
    {"Smudge", {}},
    {"Snap", {}},
    {"Gradient Linear Paint", {}},
    {"Gradient Linear Add", {}},
    {"Gradient Radial Paint", {}},
    {"Gradient Radial Add", {}},
    {"Gradient Placement", {}},
    {"Gradient Edit", {}},
    {"Timing Gate", {}},
    {"Billboards", {}},
    {"Statues", {}},
    {"Tilemap Edit", {}},
    {"Decals", {}},
};
// The 3 is the number of names in SUBMODE_NAMES and has to change with that array; the 0 after it
// selects "Assign".
menu_choice editor_submode = {"SubMode", SUBMODE_NAMES, 3, 0, {}};
menu_button editor_save_button = {"Save", {}};
menu_number editor_zoom = {"Zoom", 1, 0.125, -3, 8, {}, 0, 0};
menu_number editor_strength = {"Strength", 8, 0.25, 0, 16, {}, 0, 0};
menu_number editor_focus = {"Focus", 0.5, 0.03125, 0, 1, {}, 0, 0};
menu_number editor_radius = {"Radius", 64, 1, 1, 128, {}, 0, 0};
menu_number editor_billboard_spacing = {"Spacing", 1, 0.25, 0.25, 1000, {}, 0, 0};
menu_number editor_billboard_height = {"Height", 0, 0.25, -50, 50, {}, 0, 0};
menu_button editor_new_gradient_button = {"New Gradient", {}};
menu_button editor_copy_gradient_button = {"Copy Gradient", {}};
menu_choice editor_segment_type = {"Segment Type", SEGMENT_NAMES, 2, 0, {}};
menu_number editor_granularity = {"Granularity", 0, 0.0625, 0, 1, {}, 0, 0};
menu_button editor_set_from_terrain_button = {"Set From Terrain", {}};
menu_button editor_flatten_button = {"Flatten", {}};
// The 255 is only the starting maximum, as each track sets its own.
menu_number editor_tile = {"Tile", 0, 1, 0, 255, {}, 0, 0};
menu_number editor_decal_spacing = {"Spacing", 0.75, 0.0625, 0.25, 1000, {}, 0, 0};
menu_choice editor_orientation = {"Orientation", ORIENTATION_NAMES, 5, EDITOR_ORIENT_FLOW, {}};
menu_choice editor_hide_different = {"Hide different", NO_YES, 2, 0, {}};
menu_button editor_dummy_button = {"dummy", {}};

// The order must follow editor_control_number: the mode buttons fill 0..15, editor_submode sits at
// 16 and the dummy at 34, with the null at 35. The array size is fixed, so a forgotten entry still
// compiles: later controls shift down one number and an extra null fills the end.
const ui_rect *const editor_controls[EDITOR_CONTROL_COUNT + 1] = {
    &editor_mode_buttons[0].rect,  &editor_mode_buttons[1].rect,  &editor_mode_buttons[2].rect,
    &editor_mode_buttons[3].rect,  &editor_mode_buttons[4].rect,  &editor_mode_buttons[5].rect,
    &editor_mode_buttons[6].rect,  &editor_mode_buttons[7].rect,  &editor_mode_buttons[8].rect,
    &editor_mode_buttons[9].rect,  &editor_mode_buttons[10].rect, &editor_mode_buttons[11].rect,
    &editor_mode_buttons[12].rect, &editor_mode_buttons[13].rect, &editor_mode_buttons[14].rect,
    &editor_mode_buttons[15].rect, &editor_submode.rect,          &editor_save_button.rect,
    &editor_zoom.rect,             &editor_strength.rect,         &editor_focus.rect,
    &editor_radius.rect,           &editor_billboard_spacing.rect, &editor_billboard_height.rect,
    &editor_new_gradient_button.rect, &editor_copy_gradient_button.rect, &editor_segment_type.rect,
    &editor_granularity.rect,      &editor_set_from_terrain_button.rect, &editor_flatten_button.rect,
    &editor_tile.rect,             &editor_decal_spacing.rect,    &editor_orientation.rect,
    &editor_hide_different.rect,   &editor_dummy_button.rect,     nullptr,
};

// Restores settings only; labels and rectangles stay as they are, and plain buttons have nothing
// to restore.
void editor_controls_defaults(void)
{
    editor_submode.current = 0;
    editor_zoom.value = 1;
    editor_strength.value = 8;
    editor_focus.value = 0.5;
    editor_radius.value = 64;
    editor_billboard_spacing.value = 1;
    editor_billboard_height.value = 0;
    editor_segment_type.current = 0;
    editor_granularity.value = 0;
    editor_tile.value = 0;
    // The one limit reset here, because it varies by track; otherwise the last track's maximum
    // would remain.
    editor_tile.maximum = 255;
    editor_decal_spacing.value = 0.75;
    editor_orientation.current = EDITOR_ORIENT_FLOW;
    editor_hide_different.current = 0;
}
