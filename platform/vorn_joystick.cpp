// platform/vorn_joystick.cpp: the attached devices over SDL: "Mouse" (relative) and the joysticks.
#include "platform/vorn_clock.h"
#include "platform/vorn_input.h"
#include "platform/vorn_key_names.h"
#include "platform/vorn_log.h"
#include "platform/vorn_window_record.h"
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Presents the mouse and the SDL joysticks as input devices of a window. The roll call adds the
// mouse first and then the joysticks, each with a unique name, a code base and limited axis and
// button counts. A poll samples the hardware, and device_buttons_update turns differences from the
// last sample into events. Mouse axes take another path: vorn_input_mouse_motion adds up motion
// from the window's events, and a read returns the sum and clears it.
static const int MAX_AXES = 100;
// Both limits size the arrays in sdl_device, and this one also the snapshot in device_poll.
// joystick_add cuts the counts to them, so the loops need no further check.
static const int MAX_BUTTONS = 500;
static const int MOUSE_BUTTONS = 3;

struct sdl_device {
    input_device device;  // first, so that the list's pointers are ours
    SDL_Joystick *joystick;  // null for the mouse
    int relative;            // axes report motion
    int axis_value[MAX_AXES];
    uint8_t button_state[MAX_BUTTONS];  // 0 or 0x80
    char name[80];
};

static int device_enable(input_device *) { return 1; }
static int device_open(input_device *) { return 1; }
static void device_close(input_device *) {}

// Compares a fresh snapshot with the stored one and pushes an event per changed button. With base
// 0x63270000 the third button sends 0x63270002. A press and release between two polls leave no
// trace, and a button already held at the first poll counts as a press.
static void device_buttons_update(sdl_device *d, const uint8_t *now)
{
    for (int i = 0; i < d->device.button_count; i++)
        if (now[i] != d->button_state[i]) {
            d->button_state[i] = now[i];
            vorn_event_push_now(d->device.owner, d->device.base + (uint32_t)i, now[i] != 0);
        }
}

static void device_poll(input_device *device)
{
    sdl_device *d = (sdl_device *)device;
    uint8_t now[MAX_BUTTONS];
    if (d->joystick) {
        // SDL's axis and button getters return stored state, which this call refreshes.
        SDL_JoystickUpdate();
        for (int i = 0; i < device->axis_count; i++) {
            int v = SDL_JoystickGetAxis(d->joystick, i);
            // SDL's range reaches -32768; cutting that one value makes both directions equally
            // long.
            d->axis_value[i] = v < -32767 ? -32767 : v;
        }
        for (int i = 0; i < device->button_count; i++)
            now[i] = SDL_JoystickGetButton(d->joystick, i) ? 0x80 : 0;
    } else {
        // Without SDL's video there is no mouse state to ask for, so all buttons count as
        // released.
        Uint32 buttons = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetMouseState(nullptr, nullptr) : 0;
        // The order is left, right, middle, as the "mouse-right" and "mouse-middle" aliases
        // expect; SDL itself numbers the middle button second.
        now[0] = (buttons & SDL_BUTTON_LMASK) ? 0x80 : 0;
        now[1] = (buttons & SDL_BUTTON_RMASK) ? 0x80 : 0;
        now[2] = (buttons & SDL_BUTTON_MMASK) ? 0x80 : 0;
    }
    device_buttons_update(d, now);
}

static int device_read_axis(input_device *device, int index)
{
    sdl_device *d = (sdl_device *)device;
    // Fresh joystick values need a poll, which also pushes the button changes it finds. For the
    // mouse the poll leaves the axis sums alone.
    device_poll(device);
    int v = d->axis_value[index];
    // Motions of 3 and -1 are read as 2, and the next read gives 0. The other axis keeps its sum.
    if (d->relative)
        d->axis_value[index] = 0;
    return v;
}

static void device_destroy(input_device *device)
{
    sdl_device *d = (sdl_device *)device;
    vorn_log("Killing %s\n", d->name);
    if (d->joystick)
        SDL_JoystickClose(d->joystick);
    free(d);
}

static const input_device_ops SDL_DEVICE_OPS = {device_enable,    device_open,  device_close,
                                                device_read_axis, device_poll, device_destroy};

// The instance name without blanks and dots, made unique with "#2", "#3", ...
static void device_name_make(window *w, const char *instance, char *name, int size)
{
    char base[64];
    int n = 0;
    // The name parser ends a device name at a dot or a blank, so neither may remain. "Joystick 1"
    // becomes "Joystick1", the form the aliases use.
    for (const char *p = instance; *p && n < (int)sizeof base - 1; p++)
        if (*p != ' ' && *p != '.')
            base[n++] = *p;
    base[n] = 0;
    snprintf(name, (size_t)size, "%s", base);
    for (int k = 2; vorn_input_find_device(w, name); k++)
        snprintf(name, (size_t)size, "%s#%d", base, k);
}

static sdl_device *device_new(window *w, const char *instance, const char *product)
{
    vorn_log("%s (%s)\n", instance, product);
    sdl_device *d = (sdl_device *)calloc(1, sizeof(sdl_device));
    if (!d) {
        vorn_log("Out of memory\n");
        return nullptr;
    }
    device_name_make(w, instance, d->name, sizeof d->name);
    // This pointer leads into the device's own block, so an sdl_device must not be copied or
    // moved. The base comes after the name because it is computed from the final, unique text.
    d->device.name = d->name;
    d->device.base = vorn_input_device_code(w, d->name);
    d->device.ops = &SDL_DEVICE_OPS;
    return d;
}

static void joystick_add(window *w, int index, int number)
{
    char instance[32];
    snprintf(instance, sizeof instance, "Joystick %d", number);
    const char *product = SDL_JoystickNameForIndex(index);
    sdl_device *d = device_new(w, instance, product ? product : "joystick");
    if (!d)
        return;
    d->joystick = SDL_JoystickOpen(index);
    if (!d->joystick) {
        vorn_log("Can't create \"%s\"\n", instance);
        // A plain free is enough: the device is not yet in the window's list and has no joystick
        // to close.
        free(d);
        return;
    }
    int axes = SDL_JoystickNumAxes(d->joystick), buttons = SDL_JoystickNumButtons(d->joystick);
    vorn_log("%d axes, %d keys\n", axes, buttons);
    if (axes > MAX_AXES) {
        vorn_log("Wow! This thing has a lot of axes!\nThe first ignored axis is called \"axis %d\"\n", MAX_AXES);
        axes = MAX_AXES;
    }
    if (buttons > MAX_BUTTONS) {
        vorn_log("Wow! This thing has a lot of buttons!\nThe first ignored button is called \"button %d\"\n",
                 MAX_BUTTONS);
        buttons = MAX_BUTTONS;
    }
    // SDL reports a failed query as a negative count, which becomes no axes or no buttons.
    d->device.axis_count = axes < 0 ? 0 : axes;
    d->device.button_count = buttons < 0 ? 0 : buttons;
    char name[300];
    for (int i = 0; i < d->device.axis_count; i++) {
        vorn_log("axis %d is %s\n", i, "absolute");
        snprintf(name, sizeof name, "%.200s axis %d", d->name, i);
        vorn_log("Adding axis \"%s\"\n", name);
        vorn_input_add_axis_name(w, name);
    }
    vorn_input_add_device(w, &d->device);
}

static void mouse_add(window *w)
{
    sdl_device *d = device_new(w, "Mouse", "Mouse");
    if (!d)
        return;
    // The joystick pointer stays null from calloc, which is how device_poll knows the mouse. Its
    // axes are not added to the name list, which holds absolute axes.
    d->relative = 1;
    d->device.axis_count = 2;
    d->device.button_count = MOUSE_BUTTONS;
    vorn_log("%d axes, %d keys\n", 2, MOUSE_BUTTONS);
    vorn_log("axis 0 is relative\naxis 1 is relative\n");
    vorn_input_add_device(w, &d->device);
}

void vorn_input_mouse_motion(window *w, int dx, int dy)
{
    sdl_device *d = (sdl_device *)vorn_input_find_device(w, "Mouse");
    // Motion counts only while the mouse is in use, as an unacquired device sees none.
    if (!d || d->joystick || (d->device.open_axes <= 0 && !d->device.buttons_enabled))
        return;
    d->axis_value[0] += dx;
    d->axis_value[1] += dy;
}

void vorn_joystick_roll_call(window *w)
{
    vorn_log("DirectInput roll call...\n");
    mouse_add(w);
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) {
        int count = SDL_NumJoysticks();
        // The number follows SDL's index even when a device can't be opened: if the first fails,
        // the second is still "Joystick2".
        for (int i = 0; i < count; i++)
            joystick_add(w, i, i + 1);
    }
    vorn_log("End of DirectInput roll call\n");
    static const char *const ALIASES[][2] = {
        {"mouse-x", "Mouse.axis[0]"},          {"mouse-y", "Mouse.axis[1]"},
        {"mouse-left", "Mouse.key[0]"},        {"mouse-right", "Mouse.key[1]"},
        {"mouse-middle", "Mouse.key[2]"},      {"joystick-a-x", "Joystick1.axis[0]"},
        {"joystick-a-y", "Joystick1.axis[1]"}, {"joystick-a-1", "Joystick1.key[0]"},
        {"joystick-a-2", "Joystick1.key[1]"},  {"joystick-b-x", "Joystick2.axis[0]"},
        {"joystick-b-y", "Joystick2.axis[1]"}, {"joystick-b-1", "Joystick2.key[0]"},
        {"joystick-b-2", "Joystick2.key[1]"},
    };
    // The aliases are added even for absent joysticks; opening one then finds no device and gives
    // null.
    for (const auto &a : ALIASES)
        vorn_input_add_alias(a[0], a[1]);
}
