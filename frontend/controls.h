// frontend/controls.h: the key and axis bindings, the nine control channels they sum into,
// and the binding watch that learns a binding from the next key or moved axis.
#pragma once
#include "frontend/settings.h"
#include <cstdint>

struct bike;
struct window;

enum control_channel {
    CHANNEL_STEER, CHANNEL_THROTTLE, CHANNEL_FRONT_BRAKE, CHANNEL_REAR_BRAKE, CHANNEL_SHIFT,
    CHANNEL_CLUTCH, CHANNEL_DAB, CHANNEL_BACK_UP, CHANNEL_LEAN, CONTROL_CHANNELS
};

constexpr int CONTROL_ROWS = 12;     // bindings that feed the channels
constexpr int BINDING_COUNT = 20;    // with the eight action keys

struct control_binding {
    menu_binding *binding;  // null ends the table
    int channel;
    float scale;            // +1 or -1
    float value;            // 0..1, kept between ticks
};

// The twelve channel bindings, then the eight action keys.
extern menu_binding cfg_left_key, cfg_right_key, cfg_throttle_key, cfg_front_brake_key;
extern menu_binding cfg_rear_brake_key, cfg_upshift_key, cfg_downshift_key, cfg_clutch_key;
extern menu_binding cfg_dab_key, cfg_back_up_key, cfg_lean_forward_key, cfg_lean_backward_key;
extern menu_binding cfg_screenshot_key, cfg_console_key, cfg_prev_key, cfg_next_key;
extern menu_binding cfg_skip_key, cfg_rewind_key, cfg_step_key, cfg_pause_key;
extern menu_binding *const all_bindings[BINDING_COUNT];
const char *controls_default_key(const menu_binding *b);  // its key before any setting; null for none

extern const control_binding control_binding_table[CONTROL_ROWS + 1];

extern int sticky_dab_state;
extern float sticky_dab_last;

// The binding watch, started by the controls screen, which fills all three.
extern menu_binding *binding_watch_row;
extern const char *const *watched_axis_names;  // null-terminated
extern axis_handle **watched_axes;             // mem_alloc'd, parallel to the names

// The frame loop's working copy of the table (CONTROL_ROWS + 1 rows).
void controls_copy_table(control_binding *rows);
// Key codes from key names, axes from axis names; every row's value 0.
void controls_resolve(window *w, control_binding *rows);
void controls_key_event(control_binding *rows, uint32_t code, int pressed);
// Reads the bound axes, then adds every row into the nine channels.
void controls_sum(control_binding *rows, float *channels);
void controls_apply_to_bike(const float *channels, bike *b);
// 1 when a press completed or cancelled the watch (the press then goes nowhere else).
int controls_watch_event(window *w, uint32_t code, int pressed);
void controls_watch_axes(void);  // after the events of a tick
void controls_release(void);     // closes every open axis of the bindings

// Only the tests call these:
void controls_watch_end(void);
