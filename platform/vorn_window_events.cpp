// platform/vorn_window_events.cpp: SDL's events turned into the window's input events.
#include "platform/vorn_clock.h"
#include "platform/vorn_input.h"
#include "platform/vorn_log.h"
#include "platform/vorn_scancodes.h"
#include "platform/vorn_window_record.h"
#include <SDL.h>

// SDL stamps an event when it is pumped, in its own milliseconds; the game's clock is another
// count, so each stamp is moved onto it at once.
static void event_stamp(Uint32 sdl_stamp, int32_t *seconds, int32_t *microseconds)
{
    int64_t now = vorn_sys_milliseconds();
    // Unsigned subtraction survives the wrap of SDL's 32-bit count: a stamp of 0xFFFFFFF0 read at
    // 0x10 gives 32. A stamp ahead of the count gives a huge age, which the next line turns into
    // now.
    Uint32 age = SDL_GetTicks() - sdl_stamp;
    // With now at 12345 and an age of 45, ms is 12300, split into 12 seconds and 300000
    // microseconds.
    int64_t ms = age < 60000 ? now - (int64_t)age : now;
    *seconds = (int32_t)(ms / 1000);
    *microseconds = (int32_t)(ms % 1000) * 1000;
}

// Alt combinations (without Ctrl, which makes AltGr), the Alt keys and F10 are system keys.
static int key_is_system(const SDL_Keysym &k)
{
    if (k.scancode == SDL_SCANCODE_LALT || k.scancode == SDL_SCANCODE_RALT || k.scancode == SDL_SCANCODE_F10)
        return 1;
    return (k.mod & KMOD_ALT) && !(k.mod & KMOD_CTRL);
}

// The characters a key types that SDL sends no text for; 0 for none.
static int key_control_character(const SDL_Keysym &k)
{
    switch (k.scancode) {
    case SDL_SCANCODE_BACKSPACE:
        return (k.mod & KMOD_CTRL) ? 127 : 8;
    case SDL_SCANCODE_DELETE:
        return 127;  // deletes at the caret of a text field
    case SDL_SCANCODE_TAB:
        return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return 13;
    case SDL_SCANCODE_ESCAPE:
        return 27;
    default:
        break;
    }
    // Ctrl with a letter gives 1 to 26, so Ctrl+C is 3. The letter comes from the layout's symbol,
    // while the cases above go by key position.
    if ((k.mod & KMOD_CTRL) && !(k.mod & KMOD_ALT) && k.sym >= SDLK_a && k.sym <= SDLK_z)
        return k.sym - SDLK_a + 1;
    return 0;
}

// A press can push two events with one stamp, the key's own code and then its control character; a
// release pushes the key code alone. Held keys repeat both, since the repeat field is not tested.
static void window_key(window *w, const SDL_KeyboardEvent &e)
{
    if (key_is_system(e.keysym))
        return;
    int scan = vorn_scan_from_sdl(e.keysym.scancode);
    int32_t s, us;
    event_stamp(e.timestamp, &s, &us);
    int pressed = e.type == SDL_KEYDOWN;
    if (scan)
        vorn_event_push(w, VORN_EVENT_KEY_BASE + (uint32_t)scan, pressed, s, us);
    int c = pressed ? key_control_character(e.keysym) : 0;
    if (c)
        vorn_event_push(w, (uint32_t)c, 1, s, us);
}

// Typed text arrives as UTF-8; the game takes 8-bit characters.
static void window_text(window *w, const SDL_TextInputEvent &e)
{
    // The text event carries no modifiers, so the current state is read. Alt text is dropped
    // unless Ctrl or the mode key marks it as AltGr.
    SDL_Keymod mod = SDL_GetModState();
    if ((mod & KMOD_ALT) && !(mod & (KMOD_CTRL | KMOD_MODE)))
        return;
    int32_t s, us;
    event_stamp(e.timestamp, &s, &us);
    const unsigned char *p = (const unsigned char *)e.text;
    while (*p) {
        unsigned c = *p++;
        // Two-byte sequences are joined here: C3 A9 gives 3 << 6 | 0x29 = 0xE9. Testing the second
        // byte first also keeps a cut-off sequence from running past the terminating zero.
        if (c >= 0xC0 && c < 0xE0 && (*p & 0xC0) == 0x80) {
            c = ((c & 0x1F) << 6) | (*p++ & 0x3F);
        } else if (c >= 0x80) {
            // Longer sequences are skipped whole, so E2 82 AC pushes nothing rather than three
            // wrong characters.
            while ((*p & 0xC0) == 0x80)
                p++;
            continue;
        }
        // Two bytes can encode up to 0x7FF; from 256 up the character has no 8-bit form and is
        // dropped.
        if (c < 256)
            vorn_event_push(w, c, 1, s, us);
    }
}

static void pointer_place(window *w, int x, int y)
{
    w->pointer_inside = 1;
    w->pointer_x = x;
    w->pointer_y = y;
}

static void window_button(window *w, const SDL_MouseButtonEvent &e)
{
    // Placed before the button is looked at, so even a button without a code updates the pointer.
    pointer_place(w, e.x, e.y);
    uint32_t code = e.button == SDL_BUTTON_LEFT     ? VORN_EVENT_MOUSE_LEFT
                    : e.button == SDL_BUTTON_MIDDLE ? VORN_EVENT_MOUSE_MIDDLE
                    : e.button == SDL_BUTTON_RIGHT  ? VORN_EVENT_MOUSE_RIGHT
                                                    : 0;
    if (!code)
        return;
    int32_t s, us;
    event_stamp(e.timestamp, &s, &us);
    vorn_event_push(w, code, e.type == SDL_MOUSEBUTTONDOWN, s, us);
}

static void window_changed(window *w, const SDL_WindowEvent &e)
{
    switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (w->flags & WINDOW_OPENGL) {
            // A frame holds this mutex from begin to end, so the size cannot change under a frame
            // being drawn on another thread.
            SDL_LockMutex(w->mutex);
            w->client_width = e.data1;
            w->client_height = e.data2;
            SDL_UnlockMutex(w->mutex);
        }
        vorn_log("WM_SIZE message %dx%d\n", w->client_width, w->client_height);
        break;
    case SDL_WINDOWEVENT_LEAVE:
        w->pointer_inside = 0;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // Closing is only queued as an event here; the window stays open.
        vorn_event_push_now(w, VORN_EVENT_CLOSE, 1);
        break;
    default:
        break;
    }
}

static void window_message(const SDL_UserEvent &e)
{
    window *w = (window *)e.data1;
    // The message may be handled after its window has gone, so the pointer is checked before
    // anything is read through it.
    if (!vorn_window_is_open(w))
        return;
    int param = (int)(intptr_t)e.data2;
    // 1280 x 720 arrives as 0x050002D0. The mask after the shift removes the sign bits that a
    // width of 32768 or more would bring.
    int width = (param >> 16) & 0xFFFF, height = param & 0xFFFF;
    if (e.code == VORN_WM_FULLSCREEN)
        vorn_window_switch_fullscreen(w, width, height);
    else if (e.code == VORN_WM_WINDOWED)
        vorn_window_switch_windowed(w, width, height);
}

static void event_dispatch(const SDL_Event &e)
{
    // The type is known only at run time, so it cannot be a case label below.
    if (e.type == vorn_window_message_event()) {
        window_message(e.user);
        return;
    }
    window *w = nullptr;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if ((w = vorn_window_find(e.key.windowID)))
            window_key(w, e.key);
        break;
    case SDL_TEXTINPUT:
        if ((w = vorn_window_find(e.text.windowID)))
            window_text(w, e.text);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if ((w = vorn_window_find(e.button.windowID)))
            window_button(w, e.button);
        break;
    case SDL_MOUSEMOTION:
        if ((w = vorn_window_find(e.motion.windowID))) {
            pointer_place(w, e.motion.x, e.motion.y);
            vorn_input_mouse_motion(w, e.motion.xrel, e.motion.yrel);
        }
        break;
    case SDL_WINDOWEVENT:
        if ((w = vorn_window_find(e.window.windowID)) && !w->close_flag)
            window_changed(w, e.window);
        break;
    default:
        break;
    }
}

void vorn_event_pump(void)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event e;
    // Runs until the queue is empty; requested display-mode switches happen inside this loop, on
    // the calling thread.
    while (SDL_PollEvent(&e))
        event_dispatch(e);
}
