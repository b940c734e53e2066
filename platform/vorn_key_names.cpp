// platform/vorn_key_names.cpp: names of keys, mouse buttons and device buttons; aliases; interning.
#include "platform/vorn_key_names.h"
#include "platform/vorn_array.h"
#include "platform/vorn_events.h"
#include "platform/vorn_input.h"
#include "platform/vorn_log.h"
#include "platform/vorn_scancodes.h"
#include "platform/vorn_window_record.h"
#include <SDL.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Translates names of keys and buttons to event codes and back. A name first passes the aliases,
// then the special, layout and built-in names, then a hexadecimal scan code, and last the buttons
// of the window's devices. The way back tests the code against the same sources. Names handed out
// by vorn_key_to_name come from a table of interned strings that is not emptied here, so callers
// need not copy or free them. Aliases, interned strings and layout names are shared by all
// windows.
struct key_name {
    uint32_t code;  // a scan code, or an event code for the special names
    const char *name;
};

// These hold whole event codes, while the built-in names hold scan codes to which
// VORN_EVENT_KEY_BASE is added.
static const key_name SPECIAL_NAMES[] = {
    {VORN_EVENT_CLOSE, "Close"},
    {VORN_EVENT_MOUSE_LEFT, "Mouse Left"},
    {VORN_EVENT_MOUSE_MIDDLE, "Mouse Middle"},
    {VORN_EVENT_MOUSE_RIGHT, "Mouse Right"},
};

// The keys as they are: "N" is 0x031 and "M" 0x032. Two names share Space; Alt has none.
static const key_name BUILT_IN_NAMES[] = {
    {0x001, "Esc"}, {0x00B, "0"}, {0x002, "1"}, {0x003, "2"}, {0x004, "3"}, {0x005, "4"}, {0x006, "5"},
    {0x007, "6"}, {0x008, "7"}, {0x009, "8"}, {0x00A, "9"}, {0x01E, "A"}, {0x030, "B"}, {0x02E, "C"},
    {0x020, "D"}, {0x012, "E"}, {0x021, "F"}, {0x022, "G"}, {0x023, "H"}, {0x017, "I"}, {0x024, "J"},
    {0x025, "K"}, {0x026, "L"}, {0x032, "M"}, {0x031, "N"}, {0x018, "O"}, {0x019, "P"}, {0x010, "Q"},
    {0x013, "R"}, {0x01F, "S"}, {0x014, "T"}, {0x016, "U"}, {0x02F, "V"}, {0x011, "W"}, {0x02D, "X"},
    {0x015, "Y"}, {0x02C, "Z"}, {0x00C, "-"}, {0x00D, "="}, {0x01A, "["}, {0x01B, "]"}, {0x027, ";"},
    {0x028, "'"}, {0x029, "`"}, {0x02B, "\\"}, {0x033, ","}, {0x034, "."}, {0x035, "/"},
    {0x00E, "Backspace"}, {0x00F, "Tab"}, {0x01C, "Enter"}, {0x01D, "Left Ctrl"}, {0x02A, "Left Shift"},
    {0x036, "Right Shift"}, {0x039, "Space"}, {0x039, " "}, {0x03A, "Caps Lock"}, {0x11D, "Right Ctrl"},
    {0x152, "Insert"}, {0x153, "Delete"}, {0x147, "Home"}, {0x14F, "End"}, {0x149, "Page Up"},
    {0x151, "Page Down"}, {0x148, "Up"}, {0x150, "Down"}, {0x14B, "Left"}, {0x14D, "Right"},
    {0x03B, "F1"}, {0x03C, "F2"}, {0x03D, "F3"}, {0x03E, "F4"}, {0x03F, "F5"}, {0x040, "F6"},
    {0x041, "F7"}, {0x042, "F8"}, {0x043, "F9"}, {0x044, "F10"}, {0x057, "F11"}, {0x058, "F12"},
    {0x045, "Pause"}, {0x145, "Num Lock"}, {0x135, "Keypad /"}, {0x037, "Keypad *"}, {0x04A, "Keypad -"},
    {0x047, "Keypad 7"}, {0x048, "Keypad 8"}, {0x049, "Keypad 9"}, {0x04E, "Keypad +"},
    {0x04B, "Keypad 4"}, {0x04C, "Keypad 5"}, {0x04D, "Keypad 6"}, {0x04F, "Keypad 1"},
    {0x050, "Keypad 2"}, {0x051, "Keypad 3"}, {0x11C, "Keypad Enter"}, {0x052, "Keypad 0"},
    {0x053, "Keypad ."},
};

// Scan codes run from 0 to 0x1FF. The upper half holds second keys of a kind, such as Right Ctrl
// at 0x11D beside Left Ctrl at 0x01D.
static const int SCAN_CODES = 512;

struct alias {
    alias *next;
    const char *name;
    const char *value;
};

static alias *aliases;                                              // newest first
static vorn_array interned = {nullptr, 0, 0, sizeof(const char *)};  // ascending strcmp order
static char *layout_names[SCAN_CODES];
static int layout_filled;

// The layout's names exist only once SDL's video is up; until then every entry is empty.
static void layout_fill(void)
{
    // A call before video is up leaves the flag clear, so a later call tries again. Once filled,
    // the names stay, even if the user changes the layout.
    if (layout_filled || !SDL_WasInit(SDL_INIT_VIDEO))
        return;
    layout_filled = 1;
    for (int scan = 0; scan < SCAN_CODES; scan++) {
        SDL_Scancode sc = (SDL_Scancode)vorn_scan_to_sdl(scan);
        if (sc == SDL_SCANCODE_UNKNOWN)
            continue;
        // SDL may hand back a shared buffer: the name is copied at once.
        const char *name = SDL_GetKeyName(SDL_GetKeyFromScancode(sc));
        // A key without a name, or a failed copy, keeps its null entry and falls back to the
        // built-in names.
        if (name && *name)
            layout_names[scan] = strdup(name);
    }
}

static const char *layout_name(int scan) { return layout_names[scan] ? layout_names[scan] : ""; }

const char *vorn_input_intern(const char *text)
{
    const char **list = (const char **)interned.data;
    int i = 0;
    for (; i < interned.count; i++) {
        int order = strcmp(list[i], text);
        if (order == 0)
            return list[i];
        // The list is sorted, so the first greater text ends the search, and i is the place where
        // the new one belongs.
        if (order > 0)
            break;
    }
    char *copy = strdup(text);
    if (!copy || !vorn_array_append(&interned, nullptr)) {
        free(copy);
        return nullptr;
    }
    // The append may have moved the array, so the pointer is fetched again.
    list = (const char **)interned.data;
    // Opens a gap at i: adding "B" to "A", "C" gives i = 1 and a count of 3, so one pointer moves
    // from slot 1 to slot 2.
    memmove(list + i + 1, list + i, (size_t)(interned.count - 1 - i) * sizeof(const char *));
    list[i] = copy;
    return copy;
}

int vorn_input_add_alias(const char *name, const char *value)
{
    for (alias *a = aliases; a; a = a->next)
        if (strcmp(a->name, name) == 0) {
            vorn_log("Second alias for '%s' ('%s') ignored\n", name, value);
            return 0;
        }
    size_t n = strlen(name) + 1, v = strlen(value) + 1;
    // Both texts lie behind the struct in one block, so a single free releases the alias and the
    // caller's strings are not kept.
    alias *a = (alias *)malloc(sizeof(alias) + n + v);
    if (!a) {
        vorn_log("Can't alias %s to %s -- out of memory\n", name, value);
        return 0;
    }
    char *text = (char *)(a + 1);
    memcpy(text, name, n);
    memcpy(text + n, value, v);
    a->name = text;
    a->value = text + n;
    a->next = aliases;
    aliases = a;
    return 1;
}

int vorn_input_alias_count(void)
{
    int n = 0;
    for (alias *a = aliases; a; a = a->next)
        n++;
    return n;
}

void vorn_input_aliases_drop_to(int count)
{
    for (int n = vorn_input_alias_count(); n > count && aliases; n--) {
        // The newest alias is at the head, so dropping from there leaves the oldest ones. Values
        // that vorn_input_find_alias returned for the dropped ones are gone too.
        alias *newest = aliases;
        aliases = newest->next;
        free(newest);
    }
}

// Follows one step: a value that is itself an alias is not looked up again. An unknown name comes
// back as the caller's own pointer.
const char *vorn_input_find_alias(const char *name)
{
    for (alias *a = aliases; a; a = a->next)
        if (strcmp(a->name, name) == 0)
            return a->value;
    return name;
}

// Takes an unsigned char because isspace and tolower are undefined for negative values. The
// terminating zero maps to itself, which names_equal relies on to find the end.
static int loose_char(unsigned char c) { return (isspace(c) || c == '_') ? ' ' : tolower(c); }

static int names_equal(const char *a, const char *b, int loose)
{
    if (!loose)
        return strcmp(a, b) == 0;
    // With loose set, "page_up" equals "Page Up" but "pageup" does not. A shorter text fails at
    // its terminating zero, so neither is read past its end.
    for (;; a++, b++) {
        if (loose_char((unsigned char)*a) != loose_char((unsigned char)*b))
            return 0;
        if (!*a)
            return 1;
    }
}

static int name_lookup(const char *name, int loose, uint32_t *code)
{
    for (const key_name &k : SPECIAL_NAMES)
        if (names_equal(k.name, name, loose)) {
            *code = k.code;
            return 1;
        }
    // The layout goes before the built-in names: where it puts Z on scan code 0x015, "Z" means
    // that key and not the built-in 0x02C. The lowest scan code wins when two keys share a name.
    for (int scan = 0; scan < SCAN_CODES; scan++)
        if (layout_names[scan] && names_equal(layout_names[scan], name, loose)) {
            *code = VORN_EVENT_KEY_BASE + (uint32_t)scan;
            return 1;
        }
    for (const key_name &k : BUILT_IN_NAMES)
        if (names_equal(k.name, name, loose)) {
            *code = VORN_EVENT_KEY_BASE + k.code;
            return 1;
        }
    return 0;
}

int vorn_key_from_name(window *w, uint32_t *code, const char *name)
{
    name = vorn_input_find_alias(name);
    layout_fill();
    // Every table is tried exactly before any is tried loosely, so a loose match in an early table
    // can't hide an exact one in a later table.
    if (name_lookup(name, 0, code) || name_lookup(name, 1, code))
        return 1;
    unsigned value = 0;
    // Reads back the "0x..." names that vorn_key_to_name makes for keys without a name.
    if (sscanf(name, "0x%x", &value) == 1 && value <= 0x1FF) {
        *code = VORN_EVENT_KEY_BASE + value;
        return 1;
    }
    return vorn_input_button_code(w, code, name);
}

const char *vorn_key_to_name(window *w, uint32_t code)
{
    layout_fill();
    for (const key_name &k : SPECIAL_NAMES)
        if (k.code == code)
            return vorn_input_intern(k.name);
    char text[1100];
    if (code >= VORN_EVENT_KEY_BASE && code < VORN_EVENT_KEY_BASE + SCAN_CODES) {
        int scan = (int)(code - VORN_EVENT_KEY_BASE);
        if (*layout_name(scan))
            return vorn_input_intern(layout_name(scan));
        // The first entry wins, so 0x039 gives "Space" and not " ".
        for (const key_name &k : BUILT_IN_NAMES)
            if ((int)k.code == scan)
                return vorn_input_intern(k.name);
        snprintf(text, sizeof text, "0x%x", scan);
        return vorn_input_intern(text);
    }
    uint32_t base = code & VORN_EVENT_DEVICE_MASK;
    // Without a window, keys and special names still resolve. A base of 0 belongs to no device, as
    // vorn_input_device_code returns it for failure.
    if (!w || !base)
        return nullptr;
    for (input_device *d = w->devices; d; d = d->next)
        if (d->base == base) {
            // The whole index, so that a name always resolves back to its own button.
            snprintf(text, sizeof text, "%.1000s button %d", d->name, (int)(code & 0xFFFF));
            return vorn_input_intern(text);
        }
    return nullptr;
}
