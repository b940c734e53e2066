// frontend/controls.cpp: bindings to channels, the channels to the bike, the binding watch.
#include "frontend/controls.h"
#include "core/helpers.h"
#include "frontend/config_file.h"
#include "core/game_state.h"
#include "frontend/riding_aids.h"
#include "frontend/settings_records.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "core/console.h"
#include "core/string_table.h"
#include "platform/vorn_input.h"
#include "platform/vorn_key_names.h"
#include "platform/vorn_log.h"
#include <cmath>
#include <cstdlib>

// Turns key presses and axis readings into channel values and hands those to the bike.
// controls_resolve looks up codes and axes for the names in the bindings; key events then set row
// values, controls_sum adds the rows into the channels, and controls_apply_to_bike passes the
// channels on. Separately, while binding_watch_row is set, the next named key press or strong axis
// deflection replaces that binding. Copies of the table point at the same binding records, so a
// learned key works without resolving again.
menu_binding cfg_left_key = settings_binding("Left", "left");
menu_binding cfg_right_key = settings_binding("Right", "right");
menu_binding cfg_throttle_key = settings_binding("Throttle", "x");
menu_binding cfg_front_brake_key = settings_binding("Front Brake", "c");
menu_binding cfg_rear_brake_key = settings_binding("Rear Brake", "v");
menu_binding cfg_upshift_key = settings_binding("Upshift", "up");
menu_binding cfg_downshift_key = settings_binding("Downshift", "down");
menu_binding cfg_clutch_key = settings_binding("Clutch", "z");
menu_binding cfg_dab_key = settings_binding("Sit/Dab", "right ctrl");
menu_binding cfg_back_up_key = settings_binding("Back up", "b");
menu_binding cfg_lean_forward_key = settings_binding("Lean Forward", "n");
menu_binding cfg_lean_backward_key = settings_binding("Lean Backward", "m");
menu_binding cfg_screenshot_key = settings_binding("Screenshot", "s");
menu_binding cfg_console_key = settings_binding("Chat", "t");
menu_binding cfg_prev_key = settings_binding("Previous Bike", "[");
menu_binding cfg_next_key = settings_binding("Next Bike", "]");
menu_binding cfg_skip_key = settings_binding("Skip", "/");
menu_binding cfg_rewind_key = settings_binding("Rewind", "\\");
menu_binding cfg_step_key = settings_binding("Step", ".");
menu_binding cfg_pause_key = settings_binding("Pause", "pause");

// default_keys is filled by index from this array, so the two share one order.
menu_binding *const all_bindings[BINDING_COUNT] = {
    &cfg_left_key, &cfg_right_key, &cfg_throttle_key, &cfg_front_brake_key,
    &cfg_rear_brake_key, &cfg_upshift_key, &cfg_downshift_key, &cfg_clutch_key,
    &cfg_dab_key, &cfg_back_up_key, &cfg_lean_forward_key, &cfg_lean_backward_key,
    &cfg_screenshot_key, &cfg_console_key, &cfg_prev_key, &cfg_next_key,
    &cfg_skip_key, &cfg_rewind_key, &cfg_step_key, &cfg_pause_key,
};

// The keys the records start with, noted before the configuration can change them.
static const char *default_keys[BINDING_COUNT];
// Runs at static initialisation, after the bindings above, because objects within one file are
// initialised in the order they are defined.
static const int defaults_noted = [] {
    for (int i = 0; i < BINDING_COUNT; i++)
        default_keys[i] = all_bindings[i]->key_name;
    return 1;
}();

// Matches by address, not by contents, so a copy of a binding gets null.
const char *controls_default_key(const menu_binding *b)
{
    (void)defaults_noted;
    for (int i = 0; i < BINDING_COUNT; i++)
        if (all_bindings[i] == b)
            return default_keys[i];
    return nullptr;
}

// Left and right, like the shifts and the leans, share a channel with opposite scales, so holding
// both keys cancels: 1 * 1 + -1 * 1 = 0. The null row ends the loops over the table.
const control_binding control_binding_table[CONTROL_ROWS + 1] = {
    {&cfg_left_key, CHANNEL_STEER, 1.0f, 0.0f},
    {&cfg_right_key, CHANNEL_STEER, -1.0f, 0.0f},
    {&cfg_throttle_key, CHANNEL_THROTTLE, 1.0f, 0.0f},
    {&cfg_front_brake_key, CHANNEL_FRONT_BRAKE, 1.0f, 0.0f},
    {&cfg_rear_brake_key, CHANNEL_REAR_BRAKE, 1.0f, 0.0f},
    {&cfg_upshift_key, CHANNEL_SHIFT, 1.0f, 0.0f},
    {&cfg_downshift_key, CHANNEL_SHIFT, -1.0f, 0.0f},
    {&cfg_clutch_key, CHANNEL_CLUTCH, 1.0f, 0.0f},
    {&cfg_dab_key, CHANNEL_DAB, 1.0f, 0.0f},
    {&cfg_back_up_key, CHANNEL_BACK_UP, 1.0f, 0.0f},
    {&cfg_lean_forward_key, CHANNEL_LEAN, -1.0f, 0.0f},
    {&cfg_lean_backward_key, CHANNEL_LEAN, 1.0f, 0.0f},
    {nullptr, 0, 0.0f, 0.0f},
};

// The toggled position; sticky_dab_last keeps the previous channel value, so that a press can be
// told from a hold.
int sticky_dab_state = 0;
float sticky_dab_last = 0.0f;

menu_binding *binding_watch_row = nullptr;
const char *const *watched_axis_names = nullptr;
axis_handle **watched_axes = nullptr;

// Axes of learned bindings: raw readings within this of the rest position read 0.
static const float WATCH_DEAD_ZONE = 0.0625f;
static const float WATCH_FULL = 0.9375f;
// The deflection must be greater than this: a raw reading of 16384 is exactly 0.5 and is not
// enough.
static const float WATCH_THRESHOLD = 0.5f;

// The loop runs to CONTROL_ROWS inclusive so that the null end row is copied too; the other
// functions here stop at it.
void controls_copy_table(control_binding *rows)
{
    for (int i = 0; i <= CONTROL_ROWS; i++)
        rows[i] = control_binding_table[i];
}

// Clearing the handle makes a second call harmless and keeps controls_sum from reading a closed
// axis.
static void binding_drop_axis(menu_binding *b)
{
    if (b->axis_id)
        vorn_axis_close(b->axis_id);
    b->axis_id = nullptr;
}

// May be called again after settings change: old axes are closed before new ones are opened. A key
// name takes precedence, and an axis name is tried only when there is no key name.
void controls_resolve(window *w, control_binding *rows)
{
    for (menu_binding *b : all_bindings) {
        binding_drop_axis(b);
        // Code 0 means no key; controls_key_event and the frame loop's key tests skip it.
        b->key_code = 0;
        char shown[CONFIG_SHOWN_LENGTH + 1];
        if (b->key_name) {
            uint32_t code = 0;
            const char *fallback = controls_default_key(b);
            if (vorn_key_from_name(w, &code, b->key_name)) {
                b->key_code = (int)code;
            } else if (fallback && vorn_key_from_name(w, &code, fallback)) {
                // A name no key has would stay unbound for good, as the file is written back.
                console_printf("No key named '%s' for %s, back to '%s'\n", config_printable(b->key_name, shown),
                               b->label, fallback);
                b->key_name = fallback;
                b->key_code = (int)code;
            } else {
                console_printf("No key named '%s' for %s\n", config_printable(b->key_name, shown), b->label);
            }
        } else if (b->axis_name) {
            b->axis_id = vorn_axis_open(w, b->axis_name);
            if (!b->axis_id)
                console_printf("No axis named '%s' for %s\n", config_printable(b->axis_name, shown), b->label);
        }
    }
    // A key held at this moment counts as released until its next press event.
    for (control_binding *r = rows; r->binding; r++)
        r->value = 0.0f;
}

// Does not stop at the first match, so one key bound to two controls drives both. The value stays
// until the release event arrives.
void controls_key_event(control_binding *rows, uint32_t code, int pressed)
{
    for (control_binding *r = rows; r->binding; r++)
        if (r->binding->key_code != 0 && (uint32_t)r->binding->key_code == code)
            r->value = pressed ? 1.0f : 0.0f;
}


// An axis whose two ends coincide (a damaged setting) would divide by zero: it reads 0.
static float axis_value(const menu_binding *b, int raw)
{
    // axis_a is the reading that gives 0 and axis_b the one that gives 1; axis_b may be the lower,
    // which makes the span negative.
    float span = b->axis_b - b->axis_a;
    if (span == 0.0f || !std::isfinite(span))
        return 0.0f;
    // With ends -0.0625 and -0.9375, raw -16384 is -0.5, and (-0.5 + 0.0625) / -0.875 gives 0.5.
    // Readings on the other side of the rest position come out negative and clamp to 0.
    float v = ((float)raw / 32768.0f - b->axis_a) / span;
    return std::isfinite(v) ? clampf(v, 0.0f, 1.0f) : 0.0f;
}

// Adds to what the channels already hold, so the caller must zero them first. Axis rows are read
// afresh on each call, while key rows keep the value of their last event. The sums are not clamped
// here.
void controls_sum(control_binding *rows, float *channels)
{
    for (control_binding *r = rows; r->binding; r++)
        if (r->binding->axis_id)
            r->value = axis_value(r->binding, vorn_axis_read(r->binding->axis_id));
    for (control_binding *r = rows; r->binding; r++)
        if (r->channel >= 0 && r->channel < CONTROL_CHANNELS)
            channels[r->channel] += r->scale * r->value;
}

// In sticky mode a rise through 0.5 flips the state, and holding or releasing does not. From state
// 0, channel values 0, 1, 1, 0, 1 give 0, 1, 1, 1, 0.
static float sit_dab_value(float channel)
{
    if (cfg_sticky_dab.current != 1)
        return channel;
    if (sticky_dab_last < 0.5f && channel >= 0.5f)
        sticky_dab_state = 1 - sticky_dab_state;
    sticky_dab_last = channel;
    return sticky_dab_state ? 1.0f : 0.0f;
}

void controls_apply_to_bike(const float *channels, bike *b)
{
    float steer = channels[CHANNEL_STEER];
    // The sign is flipped here, after summing, so keys and axes are reversed alike.
    bike_set_steer(b, cfg_reverse_steering.current == 1 ? -steer : steer);
    bike_set_front_brake(b, channels[CHANNEL_FRONT_BRAKE]);
    bike_set_rear_brake(b, channels[CHANNEL_REAR_BRAKE]);
    bike_set_throttle(b, channels[CHANNEL_THROTTLE]);
    bike_set_dab(b, sit_dab_value(channels[CHANNEL_DAB]));
    bike_set_back_up(b, channels[CHANNEL_BACK_UP]);
    bike_set_lean(b, channels[CHANNEL_LEAN]);
    // The lever lets go at once but the clutch bites back in over a quarter of a second.
    float lever = clampf(1.0f - channels[CHANNEL_CLUTCH] * 8.0f / 7.0f, 0.0f, 1.0f);
    float current = bike_get_clutch(b);
    // Only a rising lever is limited: 4 * tick_seconds per call takes it from 0 to 1 in 0.25
    // seconds, while a falling one is passed on at once. The 8/7 above makes a channel value of
    // 0.875 already give lever 0.
    bike_set_clutch(b, lever > current ? current + 4.0f * tick_seconds : lever);
    float shift = channels[CHANNEL_SHIFT];
    // Up and down held together sum to 0 and ask for no shift.
    bike_shift(b, shift > 0.5f ? 1 : shift < -0.5f ? -1 : 0);
}

// The handle array has no end mark of its own, so its length comes from the names; null names
// count as 0.
static int watched_count(void)
{
    int n = 0;
    while (watched_axis_names && watched_axis_names[n])
        n++;
    return n;
}

// The names must still be valid here, as they give the number of handles to close. Null entries
// are skipped, among them the one controls_watch_axes handed to the binding. The array itself is
// freed as well.
void controls_watch_end(void)
{
    binding_watch_row = nullptr;
    if (watched_axes) {
        int n = watched_count();
        for (int i = 0; i < n; i++)
            if (watched_axes[i])
                vorn_axis_close(watched_axes[i]);
        free(watched_axes);
        watched_axes = nullptr;
    }
    if (debug_level)
        vorn_log("Done watching pots\n");
}

// Releases return 0 and go on to the other handlers, even while a watch is running.
int controls_watch_event(window *w, uint32_t code, int pressed)
{
    if (!binding_watch_row || !pressed)
        return 0;
    // The menus' "esc"; before the menus bind their keys, the key of that name.
    uint32_t escape = (uint32_t)menu_nav_keys[MENU_NAV_ESC];
    if (menu_nav_keys[MENU_NAV_ESC] == -1 && !vorn_key_from_name(w, &escape, "esc"))
        escape = 0;
    if (escape != 0 && code == escape) {
        // Cancelling leaves the binding as it was.
        controls_watch_end();
        return 1;
    }
    const char *name = vorn_key_to_name(w, code);
    if (!name)
        return 1;  // a press without a name is swallowed and the watch goes on
    menu_binding *b = binding_watch_row;
    b->key_name = name;
    b->key_code = (int)code;
    b->axis_name = nullptr;
    // With its axis still open, controls_sum would overwrite the new key's value with the axis
    // reading.
    binding_drop_axis(b);
    controls_watch_end();
    return 1;
}

void controls_watch_axes(void)
{
    if (!binding_watch_row || !watched_axes)
        return;
    int n = watched_count(), best = -1;
    float best_v = 0.0f;
    for (int i = 0; i < n; i++) {
        if (!watched_axes[i])
            continue;
        float v = (float)vorn_axis_read(watched_axes[i]) / 32768.0f;
        // Keeps the open axis furthest from rest in either direction; on a tie the earlier one
        // stays.
        if (best < 0 || fabsf(v) > fabsf(best_v)) {
            best = i;
            best_v = v;
        }
    }
    if (best < 0 || fabsf(best_v) <= WATCH_THRESHOLD)
        return;
    menu_binding *b = binding_watch_row;
    b->key_name = nullptr;
    b->key_code = 0;
    b->axis_name = string_intern(watched_axis_names[best]);
    // The old axis has to be closed before its handle is overwritten below, or it would stay open.
    binding_drop_axis(b);
    b->axis_id = watched_axes[best];
    watched_axes[best] = nullptr;  // the binding owns it now
    // The direction of the push picks the half of the axis that counts: a push to -0.7 learns
    // -0.0625 to -0.9375.
    b->axis_a = best_v >= 0.0f ? WATCH_DEAD_ZONE : -WATCH_DEAD_ZONE;
    b->axis_b = best_v >= 0.0f ? WATCH_FULL : -WATCH_FULL;
    // Has to follow the handover above, since it closes the handles still in the array.
    controls_watch_end();
}

// Only axes are closed; names and key codes stay, so controls_resolve can open the axes again.
void controls_release(void)
{
    for (menu_binding *b : all_bindings)
        binding_drop_axis(b);
}
