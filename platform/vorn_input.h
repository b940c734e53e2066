// platform/vorn_input.h: a window's input devices, their analogue axes and button events.
#pragma once
#include <cstdint>

struct window;
struct input_device;

struct input_device_ops {
    int (*enable_buttons)(input_device *device);  // the enabled flag
    int (*open)(input_device *device);            // 1 on success
    void (*close)(input_device *device);
    int (*read_axis)(input_device *device, int index);
    void (*poll)(input_device *device);  // pushes new button events
    void (*destroy)(input_device *device);
};

struct input_device {
    input_device *next;
    window *owner;
    const char *name;
    uint32_t base;        // device part of its button codes (bits 16..30)
    int open_axes;        // open while above 0
    int buttons_enabled;  // polled when events are taken
    int button_count;
    int axis_count;
    const input_device_ops *ops;
};

struct axis_handle {
    input_device *device;
    int index;
};

// The name is an alias, "Joystick1.axis[0]" or "Joystick1 axis 0".
axis_handle *vorn_axis_open(window *w, const char *name);
// Absolute axes -32767..32767, relative axes the motion since the last read, cursor pixels.
int vorn_axis_read(axis_handle *axis);
void vorn_axis_close(axis_handle *axis);  // the last handle of a device closes it
const char *const *vorn_axis_list_names(window *w);  // null-terminated "<device> axis <n>" of absolute axes

// Inside the platform library.
void vorn_input_add_device(window *w, input_device *device);  // at the front of the list
uint32_t vorn_input_device_code(window *w, const char *name);  // a free event-code base, 0 when none
input_device *vorn_input_find_device(window *w, const char *name);  // exact name
void vorn_input_poll_devices(input_device *list);  // those whose buttons are enabled
void vorn_input_close_devices(window *w);
// "Joystick1.key[3]" or "Joystick1 button 3": 1 and the code, enabling the device's buttons.
int vorn_input_button_code(window *w, uint32_t *code, const char *name);
int vorn_input_add_axis_name(window *w, const char *name);  // once per name, while the window opens
int vorn_input_finish_axis_names(window *w);  // the collected names become the null-ended array
void vorn_cursor_add(window *w);
// SDL's stand-in for the DirectInput roll call: "Mouse" (relative) and "Joystick1", "Joystick2", ...
void vorn_joystick_roll_call(window *w);
void vorn_input_mouse_motion(window *w, int dx, int dy);  // from the window's motion events
