// platform/vorn_input.cpp: the device list, event-code bases, axes by name and the cursor device.
#include "platform/vorn_input.h"
#include "platform/vorn_key_names.h"
#include "platform/vorn_window_record.h"
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps a window's input devices in a linked list and drives each one through its ops table, so
// the cursor and other devices share the same code. A text name is split into a device name and an
// index, the device is looked up, and the result is an axis handle or an event code of base plus
// index. Handles are counted per device, so its open and close run for the first and the last one.
// The list owns the devices: no handle may be used after vorn_input_close_devices.
void vorn_input_add_device(window *w, input_device *device)
{
    device->owner = w;
    device->next = w->devices;
    w->devices = device;
}

static int base_taken(window *w, uint32_t base)
{
    for (input_device *d = w->devices; d; d = d->next)
        if (d->base == base)
            return 1;
    return 0;
}

uint32_t vorn_input_device_code(window *w, const char *name)
{
    int even = 0, odd = 0;
    for (int i = 0; name[i]; i++) {
        if (i % 2 == 0)
            even += (signed char)name[i];
        else
            odd += (signed char)name[i];
    }
    // The two character sums make a 15-bit number in bits 16 to 30, which leaves the low half for
    // a button index. For "cursor", even is 324 and odd is 346, so 88900 is cut to 0x5B44 and the
    // base is 0x5B440000.
    uint32_t b = ((uint32_t)(odd * 256 + even) & 0x7FFF) << 16;
    for (int tries = 0; tries < 65535; tries++) {
        if (b != 0 && !base_taken(w, b))
            return b;
        // A taken base moves on to the next number, and the mask wraps 0x7FFF round to 0. Zero is
        // passed over because it means that no base was found.
        b = (b + 0x10000) & 0x7FFF0000;
    }
    return 0;
}

input_device *vorn_input_find_device(window *w, const char *name)
{
    for (input_device *d = w ? w->devices : nullptr; d; d = d->next)
        if (strcmp(d->name, name) == 0)
            return d;
    return nullptr;
}

void vorn_input_poll_devices(input_device *list)
{
    for (input_device *d = list; d; d = d->next)
        if (d->buttons_enabled)
            d->ops->poll(d);
}

void vorn_input_close_devices(window *w)
{
    while (input_device *d = w->devices) {
        // The device leaves the list before destroy, which may free it; d->next could not be read
        // afterwards.
        w->devices = d->next;
        d->ops->destroy(d);
    }
}

// "<device>.<kind>[<n>]" or "<device> <word> <n>"; 1 with the device name and index.
static int device_item_parse(const char *name, const char *kind, const char *word, char device[64], int *index)
{
    // "Joystick1 button 3" has no dot, so the first pattern stops after one field and the second
    // one fills the same buffers again. The widths leave room for the terminating zero.
    char found[16];
    if (sscanf(name, "%63[^.].%15[^[][%d", device, found, index) == 3 && strcmp(found, kind) == 0)
        return 1;
    return sscanf(name, "%63s %15s %d", device, found, index) == 3 && strcmp(found, word) == 0;
}

int vorn_input_button_code(window *w, uint32_t *code, const char *name)
{
    char device_name[64];
    int index = -1;
    if (!device_item_parse(name, "key", "button", device_name, &index) || index < 0 || index > 255)
        return 0;
    input_device *d = vorn_input_find_device(w, device_name);
    if (!d || index >= d->button_count)
        return 0;
    d->buttons_enabled = d->ops->enable_buttons(d);
    *code = d->base + (uint32_t)index;
    return 1;
}

axis_handle *vorn_axis_open(window *w, const char *name)
{
    // One alias step: "cursor-x" becomes "cursor.axis[0]", and any other name passes unchanged.
    name = vorn_input_find_alias(name);
    char device_name[64];
    int index = -1;
    if (!device_item_parse(name, "axis", "axis", device_name, &index) || index < 0)
        return nullptr;
    input_device *d = vorn_input_find_device(w, device_name);
    if (!d || index >= d->axis_count)
        return nullptr;
    // The handle is allocated before the device is opened, so running out of memory leaves no open
    // device to undo.
    axis_handle *axis = (axis_handle *)malloc(sizeof(axis_handle));
    if (!axis)
        return nullptr;
    axis->device = d;
    axis->index = index;
    if (d->open_axes > 0) {
        d->open_axes++;
    } else if (d->ops->open(d)) {
        d->open_axes = 1;
    } else {
        free(axis);
        return nullptr;
    }
    return axis;
}

int vorn_axis_read(axis_handle *axis) { return axis->device->ops->read_axis(axis->device, axis->index); }

void vorn_axis_close(axis_handle *axis)
{
    if (!axis)
        return;
    input_device *d = axis->device;
    if (--d->open_axes <= 0) {
        d->ops->close(d);
        d->open_axes = 0;
    }
    free(axis);
}

int vorn_input_add_axis_name(window *w, const char *name)
{
    const char *interned = vorn_input_intern(name);
    if (!interned)
        return 0;
    const char **names = (const char **)w->axis_names_building.data;
    // Interned texts are equal exactly when their pointers are, so no strcmp is needed here.
    for (int i = 0; i < w->axis_names_building.count; i++)
        if (names[i] == interned)
            return 1;
    return vorn_array_append(&w->axis_names_building, &interned);
}

int vorn_input_finish_axis_names(window *w)
{
    int count = w->axis_names_building.count;
    // The extra slot holds the closing null. On failure both the old array and the collected names
    // stay as they were.
    const char **names = (const char **)malloc((size_t)(count + 1) * sizeof(const char *));
    if (!names)
        return 0;
    if (count)
        memcpy(names, w->axis_names_building.data, (size_t)count * sizeof(const char *));
    names[count] = nullptr;
    // Arrays handed out earlier by vorn_axis_list_names end here; the strings themselves belong to
    // the intern table.
    free(w->axis_names);
    w->axis_names = names;
    vorn_array_free(&w->axis_names_building);
    return 1;
}

const char *const *vorn_axis_list_names(window *w) { return w->axis_names; }

// The cursor: the mouse position in the window's client pixels, read on demand.
static int cursor_enable(input_device *) { return 1; }
static int cursor_open(input_device *) { return 1; }
static void cursor_nothing(input_device *) {}
static void cursor_destroy(input_device *device) { free(device); }

// Pending events are dispatched first, so that a click taken after this read is never
// matched with a position older than the motion that came before it.
static int cursor_read(input_device *device, int index)
{
    window *w = device->owner;
    vorn_event_pump();
    if (w->pointer_inside)
        return index == 0 ? w->pointer_x : w->pointer_y;
    int x = 0, y = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&x, &y);
    // Outside the window the desktop position is made relative to it: a mouse at 500 and a window
    // at 300 give 200, and a mouse further left gives a negative value.
    if (w->handle)
        SDL_GetWindowPosition(w->handle, &wx, &wy);
    return index == 0 ? x - wx : y - wy;
}

static const input_device_ops CURSOR_OPS = {cursor_enable, cursor_open, cursor_nothing,
                                            cursor_read,   cursor_nothing, cursor_destroy};

void vorn_cursor_add(window *w)
{
    // The zeroed button_count makes vorn_input_button_code refuse every button of the cursor.
    input_device *d = (input_device *)calloc(1, sizeof(input_device));
    if (!d)
        return;
    d->name = "cursor";
    d->base = vorn_input_device_code(w, d->name);
    d->axis_count = 2;
    d->ops = &CURSOR_OPS;
    vorn_input_add_device(w, d);
    vorn_input_add_alias("cursor-x", "cursor.axis[0]");
    vorn_input_add_alias("cursor-y", "cursor.axis[1]");
}
