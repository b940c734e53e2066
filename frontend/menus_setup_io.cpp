// frontend/menus_setup_io.cpp: Customize Controls and Graphics/Sound Setup, and the start of
// the binding watch that learns a control from the next key or moved axis.
#include "frontend/menus_setup.h"
#include "frontend/controls.h"
#include "core/game_state.h"
#include "frontend/menu.h"
#include "frontend/menu_pages.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "bike/roost_emit.h"
#include "core/console.h"
#include "core/mem.h"
#include "gfx/font.h"
#include "gfx/gl_ext.h"
#include "platform/vorn_input.h"
#include "platform/vorn_window.h"
#include <cstdio>
#include <cstdlib>

// Runs the Customize Controls and Graphics/Sound Setup pages, each through a key handler and a
// draw function that share the selected row in menu_item. Drawing a row also refreshes its
// rectangle, which the hover lists point at and clicks are tested against. Enter or a click on a
// control row hands it to menu_watch_axes, which fills the shared watch state, and the row then
// shows a prompt in place of its binding. Graphics rows come from one table that both the handler
// and the drawing index, so item numbers, table order and hover order must stay in step.
#define BUTTON(text) {text, {-1, -1, -1, -1}}

// An axis resting beyond this (a pedal held down) cannot be captured.
static const int AXIS_CENTRE_LIMIT = 16384;

// The rectangles start at -1 on every side and get real positions only when the page is drawn.
static menu_button controls_back = BUTTON("Back to Main Menu");
static menu_button graphics_back = BUTTON("Back to Main Menu");
static menu_button graphics_switch = BUTTON("Switch To Selected Mode Now");

// Item n on the page is entry n - 1 here, because item 0 is the back button. The order must match
// menu_controls_hover from its second entry on, or the mouse would point at one row while the keys
// act on another.
static menu_binding *const CONTROL_ROWS_SHOWN[BINDING_COUNT] = {
    &cfg_throttle_key, &cfg_front_brake_key, &cfg_rear_brake_key, &cfg_left_key,
    &cfg_right_key,    &cfg_clutch_key,      &cfg_upshift_key,    &cfg_downshift_key,
    &cfg_dab_key,      &cfg_back_up_key,     &cfg_lean_forward_key, &cfg_lean_backward_key,
    &cfg_pause_key,    &cfg_step_key,        &cfg_rewind_key,     &cfg_skip_key,
    &cfg_prev_key,     &cfg_next_key,        &cfg_console_key,    &cfg_screenshot_key,
};

// These are pointers into the rows themselves, so a rectangle updated by drawing is seen here
// without rebuilding the list. The null marks the end.
const ui_rect *const menu_controls_hover[] = {
    &controls_back.rect,
    &cfg_throttle_key.rect, &cfg_front_brake_key.rect, &cfg_rear_brake_key.rect, &cfg_left_key.rect,
    &cfg_right_key.rect,    &cfg_clutch_key.rect,      &cfg_upshift_key.rect,    &cfg_downshift_key.rect,
    &cfg_dab_key.rect,      &cfg_back_up_key.rect,     &cfg_lean_forward_key.rect, &cfg_lean_backward_key.rect,
    &cfg_pause_key.rect,    &cfg_step_key.rect,        &cfg_rewind_key.rect,     &cfg_skip_key.rect,
    &cfg_prev_key.rect,     &cfg_next_key.rect,        &cfg_console_key.rect,    &cfg_screenshot_key.rect,
    nullptr,
};

// Items 3 to 18 of Graphics/Sound Setup; a null choice means the row is a number.
struct graphics_row {
    // Exactly one of the two pointers is set in each table entry. The choice is tested first, and
    // the number is used without a further test when the choice is null.
    menu_choice *choice;
    menu_number *number;
};
// Another row here also needs the array size, the loop bound in menu_draw_graphics, the last item
// number given to menu_navigate and the hover list changed.
static const graphics_row GRAPHICS_ROWS[16] = {
    {nullptr, &cfg_ground_detail},    {nullptr, &cfg_ground_texture_detail}, {&cfg_ground_texture_dim, nullptr},
    {&cfg_ground_mipmaps, nullptr},   {&cfg_use_fbo, nullptr},               {&cfg_use_shader, nullptr},
    {nullptr, &cfg_model_detail},     {nullptr, &cfg_model_texture_detail},  {nullptr, &cfg_roost_density},
    {&cfg_lens_flare, nullptr},       {&cfg_hide_rider, nullptr},            {&cfg_rigid_camera, nullptr},
    {nullptr, &cfg_fov},              {nullptr, &cfg_first_person_height},   {nullptr, &cfg_first_person_angle},
    {nullptr, &cfg_volume},
};

// The first three entries are the items drawn outside the table; the sixteen after them follow
// GRAPHICS_ROWS, so entry 3 is the ground detail and entry 18 the volume.
const ui_rect *const menu_graphics_hover[] = {
    &graphics_back.rect, &cfg_video_mode.rect, &graphics_switch.rect,
    &cfg_ground_detail.rect, &cfg_ground_texture_detail.rect, &cfg_ground_texture_dim.rect,
    &cfg_ground_mipmaps.rect, &cfg_use_fbo.rect, &cfg_use_shader.rect, &cfg_model_detail.rect,
    &cfg_model_texture_detail.rect, &cfg_roost_density.rect, &cfg_lens_flare.rect, &cfg_hide_rider.rect,
    &cfg_rigid_camera.rect, &cfg_fov.rect, &cfg_first_person_height.rect, &cfg_first_person_angle.rect,
    &cfg_volume.rect, nullptr,
};

static int is_code(int code, int nav) { return code == menu_nav_keys[nav]; }

// One binding row: the caption box, then the key or axis bound (or "<<PRESS A KEY>>").
static void menu_draw_binding_row(menu_binding *row, int selected, float pen[2], const float scale[2], float width,
                           float align, float split)
{
    // The whole row is one mouse target, caption and value together.
    row->rect = ui_rect_at(pen, scale, width);
    // The caption takes the split share less one border and the value starts one border past the
    // split, leaving a gap of two borders. The value's width is also cut by one border, so the row
    // still ends exactly at width.
    ui_draw_box(row->label, ui_colour_caption_text, ui_colour_caption, width * split - ui_border, align);
    // The precision limits below keep long names inside this buffer: 1000 characters of axis name
    // plus the direction still fit in 1100.
    char text[1100];
    // The prompt comes first so that a row being captured hides its old binding. After that a key
    // name takes precedence over an axis name.
    if (binding_watch_row == row)
        std::snprintf(text, sizeof text, "<<PRESS A KEY>>");
    else if (row->key_name)
        std::snprintf(text, sizeof text, "%.1023s", row->key_name);
    else if (row->axis_name)
        std::snprintf(text, sizeof text, "%.1000s %s", row->axis_name, row->axis_b < 0 ? "(Negative)" : "(Positive)");
    else
        std::snprintf(text, sizeof text, "None");
    ui_translate(pen, scale, width * split + ui_border, 0);
    ui_draw_box(text, selected ? ui_colour_selected_text : ui_colour_item_text,
                selected ? ui_colour_selected : ui_colour_item, width * (1 - split) - ui_border, align);
    // Callers step down from the row's left edge, so the sideways move has to be undone.
    ui_translate(pen, scale, -(width * split + ui_border), 0);
}

void menu_watch_axes(menu_binding *row)
{
    // Set before any axis is looked for, so the row is being watched even when there are no axes
    // and the function returns early.
    binding_watch_row = row;
    static const char *const NO_AXES[] = {nullptr};
    // Without a window there is nothing to ask for axes. The empty list, also used below if the
    // query gives null, lets the counting loop run without a special case.
    watched_axis_names = game_window ? vorn_axis_list_names(game_window) : NO_AXES;
    if (debug_level)
        console_print("Watching pots\n");
    int count = 0;
    if (!watched_axis_names)
        watched_axis_names = NO_AXES;
    while (watched_axis_names[count])
        count++;
    if (count == 0) {
        watched_axes = nullptr;
        return;
    }
    // One slot per name, with no end marker: the null at the end of watched_axis_names gives the
    // length for both arrays.
    watched_axes = (axis_handle **)mem_alloc(sizeof(axis_handle *) * (size_t)count);
    for (int i = 0; i < count; i++) {
        axis_handle *axis = vorn_axis_open(game_window, watched_axis_names[i]);
        // The reading's size counts, not its sign: 16384 or -16384 is still accepted, 16385 is
        // not. A pedal already held down would otherwise look like the control just moved.
        if (axis && std::abs(vorn_axis_read(axis)) > AXIS_CENTRE_LIMIT) {
            vorn_axis_close(axis);
            axis = nullptr;
            if (debug_level)
                console_printf("\t%s Ignored (not centered)\n", watched_axis_names[i]);
        } else if (debug_level)
            console_printf("\t%s %s\n", watched_axis_names[i], axis ? "Ok" : "Failed");
        // A null is stored for an axis that failed to open or was off centre, which keeps index i
        // the same axis in both arrays. Whatever reads watched_axes has to skip nulls.
        watched_axes[i] = axis;
    }
}

void menu_key_controls(int code)
{
    // The second argument is the highest item number, not the number of items: the back button is
    // item 0 and the bindings follow it.
    menu_navigate(code, BINDING_COUNT);
    if (menu_item == 0) {
        if (menu_button_activated(&controls_back, code))
            menu_open(MENU_MAIN);
        return;
    }
    // Item 0 has returned above, so the index cannot fall below zero. Item 1 gives the throttle
    // and item 20 the screenshot key.
    menu_binding *row = CONTROL_ROWS_SHOWN[menu_item - 1];
    // Space is a key one may want to bind, so it does not start the capture.
    if (is_code(code, MENU_NAV_ENTER) || is_code(code, MENU_NAV_KEYPAD_ENTER) ||
        (is_code(code, MENU_NAV_CLICK) && ui_mouse_in_rect(&row->rect)))
        menu_watch_axes(row);
}

void menu_draw_controls(void)
{
    float pen[2], scale[2];
    menu_page_begin("Customize Controls", pen, scale);
    menu_button_draw(&controls_back, menu_item == 0, pen, scale, ui_item_width, 0.5f);
    ui_translate(pen, scale, 0.33f, -1.875f);
    for (int i = 0; i < BINDING_COUNT; i++) {
        menu_draw_binding_row(CONTROL_ROWS_SHOWN[i], menu_item == 1 + i, pen, scale, MENU_FULL_WIDTH, 0, 0.25f);
        ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    }
    ui_end();
}

static void switch_video_mode(void)
{
    // Entry 1 is the windowed mode, with its size taken from the settings. Any other entry is full
    // screen and indexes video_mode_sizes directly, so the choice list and that table must share
    // one order. Without the table a size of 0 by 0 is requested.
    int entry = cfg_video_mode.current;
    if (entry == 1)
        vorn_display_request_mode(game_window, cfg_xres, cfg_yres, 0);
    else if (video_mode_sizes)
        vorn_display_request_mode(game_window, video_mode_sizes[entry][0], video_mode_sizes[entry][1],
                                  VORN_WINDOW_FULLSCREEN);
    else
        vorn_display_request_mode(game_window, 0, 0, VORN_WINDOW_FULLSCREEN);
    // Records the entry last requested, as distinct from cfg_video_mode.current, which moves as
    // the player browses.
    video_mode_opened = entry;
}

void menu_key_graphics(int code)
{
    menu_navigate(code, 18);
    int item = menu_item;
    if (item == 0) {
        // Changing the video mode row only alters the setting; the display is switched by the
        // separate button at item 2.
        if (menu_button_activated(&graphics_back, code))
            menu_open(MENU_MAIN);
    } else if (item == 1)
        menu_choice_event(&cfg_video_mode, code);
    else if (item == 2) {
        if (menu_button_activated(&graphics_switch, code))
            switch_video_mode();
    } else {
        // Items 3 to 18 become entries 0 to 15. Roost density needs an extra step: when its event
        // reports a change, the value is cut to an integer and copied into roost_frequency.
        const graphics_row &row = GRAPHICS_ROWS[item - 3];
        if (row.choice)
            menu_choice_event(row.choice, code);
        else if (menu_number_event(row.number, code) && row.number == &cfg_roost_density)
            roost_frequency = (int)cfg_roost_density.value;
    }
}

// The status box starts at 31.67 plus one border, so with this width it ends at 41.996668 less two
// borders.
static const float STATUS_WIDTH = 10.996668f - 3 * ui_border - 0.67f;

static void draw_graphics_row(int i, float pen[2], const float scale[2])
{
    const graphics_row &row = GRAPHICS_ROWS[i];
    int selected = menu_item == 3 + i;
    if (row.choice == &cfg_use_fbo || row.choice == &cfg_use_shader) {
        // The split is larger because the box is narrower: 31.67 * 0.663 is about 21 units of
        // caption, leaving room for the status box at the right.
        menu_choice_draw(row.choice, selected, pen, scale, 31.67f, 0, 0.663f);
        // The status tells what was found on this machine, whatever the setting says.
        int detected = row.choice == &cfg_use_fbo ? fbo_available : shaders_available;
        ui_translate(pen, scale, 31.67f + ui_border, 0);
        ui_draw_box(detected ? "Detected" : "Not Detected", detected ? ui_colour_ok_text : ui_colour_warn_text,
                    detected ? ui_colour_ok : ui_colour_warn, STATUS_WIDTH, 0.5f);
        ui_translate(pen, scale, -(31.67f + ui_border), 0);
    } else if (row.choice)
        menu_choice_draw(row.choice, selected, pen, scale, MENU_FULL_WIDTH, 0, 0.5f);
    else
        menu_number_draw(row.number, selected, pen, scale, MENU_FULL_WIDTH, 0, 0.5f);
}

void menu_draw_graphics(void)
{
    float pen[2], scale[2];
    menu_page_begin("Graphics/Sound Setup", pen, scale);
    menu_button_draw(&graphics_back, menu_item == 0, pen, scale, ui_item_width, 0.5f);
    ui_translate(pen, scale, 21.9933f, 0.875f);
    menu_choice_draw(&cfg_video_mode, menu_item == 1, pen, scale, 20.3333f, 0, 0.5f);
    ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    menu_button_draw(&graphics_switch, menu_item == 2, pen, scale, 20.3333f, 0.5f);
    // Undoes the move to the right-hand column and leaves the table 0.33 from the page's left
    // edge.
    ui_translate(pen, scale, 0.33f - 21.9933f, -1.875f);
    for (int i = 0; i < 16; i++) {
        draw_graphics_row(i, pen, scale);
        ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    }
    // The loop has stepped once past the last row; adding the step back makes the notice sit 1.5
    // below that row.
    ui_translate(pen, scale, 0, MENU_ROW_STEP - 1.5f);
    text_draw_centred(1, 0, 0, 1, 21.0033f - 12.5f - 0.33f, 21.0033f + 12.5f - 0.33f,
                      "Some settings will not take effect until next restart");
    ui_translate(pen, scale, 0, -1);
    // The scale also shrinks the line step, so each driver line moves down 0.75 of a page unit.
    // The push and pop keep both from reaching ui_end.
    glPushMatrix();
    glScalef(0.75f, 0.75f, 1.0f);
    const char *lines[4] = {"Driver info:", gl_vendor, gl_renderer, gl_version};
    for (int i = 0; i < 4; i++) {
        text_draw_white(lines[i] ? lines[i] : "NULL");
        glTranslatef(0, -1, 0);
    }
    glPopMatrix();
    ui_end();
}
