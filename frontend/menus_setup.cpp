// frontend/menus_setup.cpp: Bike Setup with its suspension and stability pages. Bike settings
// reach the viewed bike at once when the local player rides it.
#include "frontend/menus_setup.h"
#include "core/helpers.h"
#include "frontend/menu.h"
#include "frontend/menu_pages.h"
#include "frontend/menus_race.h"
#include "frontend/riding_aids.h"
#include "frontend/settings.h"
#include "bike/bike.h"
#include "bike/bike_info.h"
#include "gfx/font.h"
#include "race/race.h"
#include <cmath>
#include <cstdio>

// Handles the keys and the drawing of three setup pages for the bike, its suspension and its
// stability. A key first moves menu_item; the item number then selects a setting from the tables
// here, the setting takes the event, and a change to the bike's handling is passed on to the bike
// if local_bike finds one. Drawing goes through the same tables, so table order, item numbers,
// hover lists and the switches on a table index have to change together. Changes to the rider's
// identity and looks raise net_info_changed instead.
#define BUTTON(text) {text, {-1, -1, -1, -1}}

static menu_button setup_back = BUTTON("Back to Main Menu");
static menu_button setup_suspension = BUTTON("Suspension and Gearing");
static menu_button setup_stability = BUTTON("Advanced Stability Setup");
static menu_button suspension_back = BUTTON("Back to Bike Setup Menu");
static menu_button stability_back = BUTTON("Back to Bike Setup Menu");

// Items 6 to 9 of Bike Setup; the titles below run parallel and head the chooser opened for the
// same index.
static menu_choice *const APPEARANCE[4] = {&cfg_rider_texture, &cfg_head_texture, &cfg_bike_texture,
                                           &cfg_wheel_texture};
static const char *const APPEARANCE_TITLES[4] = {"Choose Riding Gear", "Choose Helmet", "Choose Bike Graphics",
                                                 "Choose Wheel Graphics"};
// Items 10 to 14. Keys for entry 0 go through stability_key, while drawing treats all five alike.
static menu_number *const SETUP_NUMBERS[5] = {&cfg_stability, &cfg_auto_clutch_rpms, &cfg_brake_torque,
                                              &cfg_rear_brake_torque, &cfg_max_dab_speed};
// Items 15 to 23, the first five drawn in the left half and the rest in the right. apply_choice
// switches on the index here, so a reordering must be made there too.
static menu_choice *const SETUP_CHOICES[9] = {&cfg_arcade,     &cfg_front_brake,  &cfg_rear_brake,
                                              &cfg_stop_wheelies, &cfg_auto_shift, &cfg_auto_dab,
                                              &cfg_sticky_dab, &cfg_reverse_steering, &cfg_lean_indicator};
// Row i is item i + 1. suspension_display picks units by row number and draw_suspension sets its
// gaps by it, so both depend on this order.
static menu_number *const SUSPENSION[16] = {
    &cfg_fork_compression_adjustment, &cfg_fork_rebound_adjustment,  &cfg_fork_spring_rate_adjustment,
    &cfg_fork_preload_adjustment,     &cfg_fork_oil_level_adjustment, &cfg_shock_compression_adjustment,
    &cfg_shock_rebound_adjustment,    &cfg_shock_spring_rate_adjustment, &cfg_shock_preload_adjustment,
    &cfg_front_sprocket_adjustment,   &cfg_rear_sprocket_adjustment, &cfg_rider_yspring,
    &cfg_rider_ydamping,              &cfg_rider_zspring,            &cfg_rider_zdamping,
    &cfg_rider_mass_distribution,
};
static menu_number *const STABILITY[12] = {
    &cfg_leveling,          &cfg_roll_damping,         &cfg_roll_limit_angle,     &cfg_roll_limit_factor,
    &cfg_steering_damping,  &cfg_steering_strength,    &cfg_max_steering_force,   &cfg_direct_steering,
    &cfg_slow_damping_speed, &cfg_slow_damping_factor, &cfg_land_damping_falloff, &cfg_land_damping_factor,
};
// Runs parallel to STABILITY: entry i sets on a bike what STABILITY[i] holds. A mismatch would
// still compile, as the setters share one signature.
static void (*const STABILITY_SETTERS[12])(bike *, float) = {
    bike_set_leveling,          bike_set_roll_damping,         bike_set_roll_limit_angle,
    bike_set_roll_limit_factor, bike_set_steering_damping,     bike_set_steering_strength,
    bike_set_max_steering_force, bike_set_direct_steering,     bike_set_slow_damping_speed,
    bike_set_slow_damping_factor, bike_set_land_damping_falloff, bike_set_land_damping_factor,
};

// In item order from 0 to 23 and ended by nullptr; the last index is the limit key_bike_setup
// gives to menu_navigate.
const ui_rect *const menu_bike_setup_hover[] = {
    &setup_back.rect, &setup_suspension.rect, &setup_stability.rect, &cfg_bike.rect, &cfg_name.rect,
    &cfg_number.rect, &cfg_rider_texture.rect, &cfg_head_texture.rect, &cfg_bike_texture.rect,
    &cfg_wheel_texture.rect, &cfg_stability.rect, &cfg_auto_clutch_rpms.rect, &cfg_brake_torque.rect,
    &cfg_rear_brake_torque.rect, &cfg_max_dab_speed.rect, &cfg_arcade.rect, &cfg_front_brake.rect,
    &cfg_rear_brake.rect, &cfg_stop_wheelies.rect, &cfg_auto_shift.rect, &cfg_auto_dab.rect,
    &cfg_sticky_dab.rect, &cfg_reverse_steering.rect, &cfg_lean_indicator.rect, nullptr,
};
const ui_rect *const menu_suspension_hover[] = {
    &suspension_back.rect, &cfg_fork_compression_adjustment.rect, &cfg_fork_rebound_adjustment.rect,
    &cfg_fork_spring_rate_adjustment.rect, &cfg_fork_preload_adjustment.rect,
    &cfg_fork_oil_level_adjustment.rect, &cfg_shock_compression_adjustment.rect,
    &cfg_shock_rebound_adjustment.rect, &cfg_shock_spring_rate_adjustment.rect,
    &cfg_shock_preload_adjustment.rect, &cfg_front_sprocket_adjustment.rect,
    &cfg_rear_sprocket_adjustment.rect, &cfg_rider_yspring.rect, &cfg_rider_ydamping.rect,
    &cfg_rider_zspring.rect, &cfg_rider_zdamping.rect, &cfg_rider_mass_distribution.rect, nullptr,
};
const ui_rect *const menu_stability_hover[] = {
    &stability_back.rect, &cfg_leveling.rect, &cfg_roll_damping.rect, &cfg_roll_limit_angle.rect,
    &cfg_roll_limit_factor.rect, &cfg_steering_damping.rect, &cfg_steering_strength.rect,
    &cfg_max_steering_force.rect, &cfg_direct_steering.rect, &cfg_slow_damping_speed.rect,
    &cfg_slow_damping_factor.rect, &cfg_land_damping_falloff.rect, &cfg_land_damping_factor.rect, nullptr,
};

static const float HALF_WIDTH = 20.3333f;
static const float SECOND_COLUMN = 21.9933f;
// Added to the 0.33 indent of the left column this gives 0.33 + 21.6633 = 21.9933, which is
// SECOND_COLUMN, so the right-hand fields line up in the upper and lower parts of the page.
static const float RIGHT_HALF = 21.6633f;
static const float GROUP_GAP = 1.875f;

static int is_code(int code, int nav) { return code == menu_nav_keys[nav]; }

// These keys open the full list of an appearance setting; other keys go to the setting itself.
static int opens_list(int code)
{
    return is_code(code, MENU_NAV_ENTER) || is_code(code, MENU_NAV_KEYPAD_ENTER) || code == ' ' ||
           is_code(code, MENU_NAV_CLICK);
}

// The bike settings are handed over only while the local player rides the viewed bike; a
// robot's or a remote rider's bike keeps its own.
static bike *local_bike(void)
{
    if (viewed_slot < 0 || viewed_slot >= MAX_RIDERS || slot_control[viewed_slot] != CONTROL_LOCAL)
        return nullptr;
    // The slot's pointer is returned as it is, so callers test the result for null in either case.
    return bike_slots[viewed_slot];
}

// Hands one changed choice to the bike; without a local bike only the setting has changed.
static void apply_choice(int index)
{
    bike *b = local_bike();
    if (!b)
        return;
    int entry = SETUP_CHOICES[index]->current;
    switch (index) {
    // While net_no_arcade is set the bike gets 0, but the player's own choice stays in the
    // setting.
    case 0: bike_set_arcade(b, net_no_arcade ? 0 : entry); break;
    case 1: bike_set_front_brake_antilock(b, entry); break;
    case 2: bike_set_rear_brake_antilock(b, entry); break;
    // The entry is an index into stop_wheelies_modes and not the mode itself.
    case 3: bike_set_stop_wheelies(b, stop_wheelies_modes[entry]); break;
    case 4: bike_set_auto_shift(b, entry); break;
    case 5: bike_set_auto_dab(b, entry); break;
    default: break;  // read by the controls and the instruments
    }
}

// Keys for the overall stability value, which also offers '*' as a short way to the detailed page.
static void stability_key(int code)
{
    if (code == '*') {
        menu_open(MENU_STABILITY);
        return;
    }
    // config_apply_stability takes whole numbers, so it runs only when the rounded value changes:
    // 50.2 to 50.4 stays at 50 and skips it, 50.4 to 50.6 goes from 50 to 51 and calls it.
    long before = std::lround(cfg_stability.value);
    if (!menu_number_event(&cfg_stability, code))
        return;
    long after = std::lround(cfg_stability.value);
    if (after != before)
        config_apply_stability((int)after);
    // Comes after config_apply_stability so that the bike is given the settings as they stand
    // after that call. It also runs when the rounded value has not changed.
    if (bike *b = local_bike())
        config_apply_to_bike(b);
}

static void key_bike_setup(int code)
{
    menu_navigate(code, 23);
    int item = menu_item;
    if (item == 0 && menu_button_activated(&setup_back, code))
        menu_open(MENU_MAIN);
    else if (item == 1 && menu_button_activated(&setup_suspension, code))
        menu_open(MENU_SUSPENSION);
    else if (item == 2 && menu_button_activated(&setup_stability, code))
        menu_open(MENU_STABILITY);
    else if (item == 3) {
        // The event's result is not used here; comparing the entry before and after keeps the
        // skins from being refreshed when the same bike is still chosen.
        int before = cfg_bike.current;
        menu_choice_event(&cfg_bike, code);
        if (cfg_bike.current != before) {
            settings_refresh_bike_skins();
            net_info_changed = 1;
        }
    } else if (item == 4 || item == 5) {
        if (menu_text_event(item == 4 ? &cfg_name : &cfg_number, code))
            net_info_changed = 1;
    } else if (item >= 6 && item <= 9) {
        // Opening the chooser raises net_info_changed at once, because the pick is made on another
        // page and does not come back through this function. A key that leaves the choice
        // unchanged returns before the flag.
        if (opens_list(code))
            chooser_open(APPEARANCE[item - 6], APPEARANCE_TITLES[item - 6]);
        else if (!menu_choice_event(APPEARANCE[item - 6], code))
            return;
        net_info_changed = 1;
    } else if (item == 10)
        stability_key(code);
    else if (item >= 11 && item <= 14) {
        // Item 11 is entry 1, the auto clutch; entry 0 was taken by the branch above.
        if (menu_number_event(SETUP_NUMBERS[item - 10], code))
            if (bike *b = local_bike())
                config_apply_to_bike(b);
    } else if (item >= 15 && menu_choice_event(SETUP_CHOICES[item - 15], code))
        apply_choice(item - 15);
}

static void key_suspension(int code)
{
    menu_navigate(code, 16);
    if (menu_item == 0) {
        if (menu_button_activated(&suspension_back, code))
            menu_open(MENU_BIKE_SETUP);
    } else if (menu_number_event(SUSPENSION[menu_item - 1], code)) {
        // Passes on the whole set of settings, unlike the stability page, which sets just the one
        // changed.
        if (bike *b = local_bike())
            config_apply_to_bike(b);
    }
}

static void key_stability(int code)
{
    menu_navigate(code, 12);
    if (menu_item == 0) {
        if (menu_button_activated(&stability_back, code))
            menu_open(MENU_BIKE_SETUP);
        return;
    }
    // Item 0 is the back button and has returned by now, so the index starts at 0 for item 1.
    int i = menu_item - 1;
    if (!menu_number_event(STABILITY[i], code))
        return;
    if (bike *b = local_bike()) {
        float value = (float)STABILITY[i]->value;
        // The roll limit angle is kept in degrees for the menu while its setter is given radians:
        // 45 becomes about 0.785. The other values go over unchanged.
        STABILITY_SETTERS[i](b, STABILITY[i] == &cfg_roll_limit_angle ? value * PI / 180.0f : value);
    }
}

// Any screen other than the two named is taken as the stability page, so callers must pass only
// these three. menu_draw_setup chooses in the same way.
void menu_key_setup(int screen, int code)
{
    if (screen == MENU_BIKE_SETUP)
        key_bike_setup(code);
    else if (screen == MENU_SUSPENSION)
        key_suspension(code);
    else
        key_stability(code);
}

// Each move of the pen is relative to the last, so a change to one step shifts everything drawn
// after it.
static void draw_bike_setup(void)
{
    float pen[2], scale[2];
    menu_page_begin("Bike Setup", pen, scale);
    menu_button *buttons[3] = {&setup_back, &setup_suspension, &setup_stability};
    for (int i = 0; i < 3; i++) {
        menu_button_draw(buttons[i], menu_item == i, pen, scale, ui_item_width, 0.5f);
        if (i < 2)
            ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    }
    // Second column: "Bike", "Name", "Number", from 0.875 above the third button.
    ui_translate(pen, scale, SECOND_COLUMN, 0.875f);
    menu_choice_draw(&cfg_bike, menu_item == 3, pen, scale, HALF_WIDTH, 0, 0.33f);
    ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    menu_text_draw(&cfg_name, menu_item == 4, pen, scale, HALF_WIDTH, 0, 0.33f);
    ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    menu_text_draw(&cfg_number, menu_item == 5, pen, scale, HALF_WIDTH, 0, 0.33f);
    // Returns from the second column to x = 0.33, the left edge of the full-width rows.
    ui_translate(pen, scale, 0.33f - SECOND_COLUMN, -GROUP_GAP);
    for (int i = 0; i < 4; i++) {
        menu_choice_draw(APPEARANCE[i], menu_item == 6 + i, pen, scale, MENU_FULL_WIDTH, 0, 0.33f);
        ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    }
    // The loop has already stepped one row below its last entry; adding that step back makes the
    // distance between the two groups exactly GROUP_GAP.
    ui_translate(pen, scale, 0, MENU_ROW_STEP - GROUP_GAP);
    for (int i = 0; i < 5; i++) {
        menu_number_draw(SETUP_NUMBERS[i], menu_item == 10 + i, pen, scale, MENU_FULL_WIDTH, 0, 0.5f);
        ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    }
    ui_translate(pen, scale, 0, MENU_ROW_STEP - GROUP_GAP);
    for (int i = 0; i < 5; i++) {
        menu_choice_draw(SETUP_CHOICES[i], menu_item == 15 + i, pen, scale, HALF_WIDTH, 0, 0.67f);
        ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    }
    // The five rows on the left each moved the pen down a step, so five steps up put the right
    // half level with the first of them.
    ui_translate(pen, scale, RIGHT_HALF, 5 * MENU_ROW_STEP);
    for (int i = 5; i < 9; i++) {
        menu_choice_draw(SETUP_CHOICES[i], menu_item == 15 + i, pen, scale, HALF_WIDTH, 0, 0.67f);
        ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    }
    ui_end();
}

// The physical value of a suspension row over the right half of that row; "" for none.
static void suspension_display(const bike_info *info, int row, char *out, size_t size)
{
    // Most adjustments are percentages, passed on as fractions: 10 becomes 0.10. Sprocket rows
    // count teeth instead, so -1 on a 13-tooth sprocket reads "12.00 teeth".
    float x = (float)SUSPENSION[row]->value * 0.01f;
    float teeth = (float)SUSPENSION[row]->value;
    // Rows without a case below, such as damping and the rider's values, keep this empty text and
    // show no figure.
    out[0] = 0;
    switch (row) {
    case 2: std::snprintf(out, size, "%.3f kg/mm", bike_info_fork_spring_rate_display(info, x)); break;
    case 3: std::snprintf(out, size, "%.2f mm", bike_info_fork_preload_display(info, x)); break;
    case 4: std::snprintf(out, size, "%.2f mm", bike_info_fork_oil_level_display(info, x)); break;
    case 7: std::snprintf(out, size, "%.2f kg/mm", bike_info_shock_spring_rate_display(info, x)); break;
    case 8: std::snprintf(out, size, "%.2f mm", bike_info_shock_preload_display(info, x)); break;
    case 9: std::snprintf(out, size, "%.2f teeth", bike_info_front_sprocket(info) + teeth); break;
    case 10: std::snprintf(out, size, "%.2f teeth", bike_info_rear_sprocket(info) + teeth); break;
    default: break;
    }
}

static void draw_suspension(void)
{
    float pen[2], scale[2];
    menu_page_begin("Suspension and Gearing", pen, scale);
    menu_button_draw(&suspension_back, menu_item == 0, pen, scale, ui_item_width, 0.5f);
    ui_translate(pen, scale, 0.33f, -2.875f);
    // Looked up from the bike chosen in the menu, not the one being ridden. If it is not found,
    // the rows are still drawn, without physical values.
    const bike_info *info = bike_info_find(cfg_bike.names[cfg_bike.current]);
    for (int i = 0; i < 16; i++) {
        // Extra space before the shock, the sprockets and the rider's values, which begin at these
        // rows.
        if (i == 5 || i == 9 || i == 11)
            ui_translate(pen, scale, 0, -0.5f);
        menu_number_draw(SUSPENSION[i], menu_item == 1 + i, pen, scale, MENU_FULL_WIDTH, 0, 0.5f);
        char text[64];
        if (info) {
            suspension_display(info, i, text, sizeof text);
            // Centred between 20.9983 and 41.9967, the right half of the row, and drawn after the
            // row so that it lies on top.
            if (text[0])
                text_draw_centred(0.5f, 0.5f, 0.5f, 0.8f, 20.9983f, 41.9967f, text);
        }
        ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    }
    ui_end();
}

static void draw_stability(void)
{
    float pen[2], scale[2];
    menu_page_begin("Advanced Stability Setup", pen, scale);
    menu_button_draw(&stability_back, menu_item == 0, pen, scale, ui_item_width, 0.5f);
    ui_translate(pen, scale, 0.33f, -GROUP_GAP);
    // Uses the same table and the same item = i + 1 as key_stability, so the highlighted row is
    // the one the keys change.
    for (int i = 0; i < 12; i++) {
        menu_number_draw(STABILITY[i], menu_item == 1 + i, pen, scale, MENU_FULL_WIDTH, 0, 0.5f);
        ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    }
    ui_end();
}

void menu_draw_setup(int screen)
{
    if (screen == MENU_BIKE_SETUP)
        draw_bike_setup();
    else if (screen == MENU_SUSPENSION)
        draw_suspension();
    else
        draw_stability();
}
