// platform/vorn_window.cpp: opening and closing the window and its OpenGL context, and frames.
#include "platform/vorn_input.h"
#include "platform/vorn_key_names.h"
#include "platform/vorn_log.h"
#include "platform/vorn_option.h"
#include "platform/vorn_window_record.h"
#include <SDL.h>
#include <SDL_opengl.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static const char *USER_DATA_KEY = "vorn_window";

// Every open window, however many: one left out would get no events, and its events another's.
static std::vector<window *> open_windows;
static int options_read;
static int option_threaded;
static int no_display;

// SDL's drivers that draw where nobody sees it; SDL falls back to them without a display.
static const char *const UNSEEN_DRIVERS[] = {"offscreen", "dummy", "evdev"};

static int driver_unseen(const char *name)
{
    for (const char *unseen : UNSEEN_DRIVERS)
        if (name && strcmp(name, unseen) == 0)
            return 1;
    return 0;
}

int vorn_video_start(void)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return 1;
    // A stuck run must stay stoppable from the terminal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char *named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    int driver_named = named && *named;
    no_display = 0;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        vorn_log("Can't start video: %s\n", SDL_GetError());
        no_display = !driver_named;
        return 0;
    }
    // A window nobody sees would leave the game running unseen until killed: such a driver
    // only when the user names it.
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver_named && driver_unseen(driver)) {
        vorn_log("No display: SDL found only its \"%s\" video driver\n", driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        no_display = 1;
        return 0;
    }
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        vorn_log("Can't start joysticks: %s\n", SDL_GetError());
    return 1;
}

static void windows_add(window *w) { open_windows.push_back(w); }

static void windows_remove(window *w) { std::erase(open_windows, w); }

int vorn_window_is_open(const window *w)
{
    for (window *open : open_windows)
        if (w && open == w)
            return 1;
    return 0;
}

window *vorn_window_find(uint32_t sdl_window_id)
{
    window *first = nullptr;
    for (window *w : open_windows) {
        if (!w->handle)
            continue;
        if (SDL_GetWindowID(w->handle) == sdl_window_id)
            return w;
        if (!first)
            first = w;
    }
    return first;
}

// Creates the native window on the calling thread; 0 after an error line.
static int window_create_native(window *w)
{
    w->window_thread = SDL_ThreadID();
    if (!vorn_video_start()) {
        vorn_log_error("Can't register window class\n");
        return 0;
    }
    Uint32 style = SDL_WINDOW_HIDDEN;
    if (w->flags & WINDOW_OPENGL)
        style |= SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    int width = w->client_width, height = w->client_height;
    if (!width || !height)
        vorn_display_desktop_size(&width, &height);
    vorn_log("Creating window\n");
    w->handle = SDL_CreateWindow(w->title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, style);
    if (!w->handle) {
        vorn_log("%s\n", SDL_GetError());
        vorn_log_error("Can't create window!\n");
        return 0;
    }
    w->client_width = width;
    w->client_height = height;
    w->mutex = SDL_CreateMutex();
    w->event_mutex = SDL_CreateMutex();
    if (!w->mutex || !w->event_mutex)
        return 0;
    if (w->flags & WINDOW_FULLSCREEN_NOW)
        vorn_window_switch_fullscreen(w, w->client_width, w->client_height);
    SDL_ShowWindow(w->handle);
    SDL_SetWindowData(w->handle, USER_DATA_KEY, w);
    if (SDL_GetWindowData(w->handle, USER_DATA_KEY) != w) {
        vorn_log_error("Can't set window user data\n");
        return 0;
    }
    SDL_RaiseWindow(w->handle);
    return 1;
}

static void window_destroy(window *w)
{
    if (w->mutex)
        SDL_DestroyMutex(w->mutex);
    if (w->event_mutex)
        SDL_DestroyMutex(w->event_mutex);
    w->mutex = w->event_mutex = nullptr;
    free(w->axis_names);
    w->axis_names = nullptr;
    vorn_array_free(&w->axis_names_building);
    if (w->devices) {
        vorn_log("Closing input devices\n");
        vorn_input_close_devices(w);
    }
    if (w->handle) {
        vorn_log("Destroying window\n");
        // SDL puts the desktop mode back when a fullscreen window goes.
        SDL_DestroyWindow(w->handle);
        w->handle = nullptr;
    }
    vorn_log("Window shutdown complete\n");
}

// The window without a rendering context (vorn_gl_open and vorn_gl_close use these).
static window *vorn_window_open(const char *title, int width, int height, int flags)
{
    size_t title_size = strlen(title) + 1;
    window *w = (window *)calloc(1, sizeof(window) + title_size);
    vorn_display_list_modes();
    if (!options_read) {
        options_read = 1;
        vorn_option_get_bool("fullscreen", 0);  // read, but the opening flags decide
        option_threaded = vorn_option_get_bool("threaded", 0);
        vorn_log("Options:\n");
        vorn_log("%10s [%s]\n", "threaded:", option_threaded ? "on" : "off");
    }
    if (!w)
        return nullptr;
    w->client_width = width;
    w->client_height = height;
    w->colour_bits = flags & 0xFF;
    char *stored_title = (char *)(w + 1);
    memcpy(stored_title, title, title_size);
    w->title = stored_title;
    w->flags = (uint8_t)(((flags & VORN_WINDOW_SOFTWARE) ? 0 : WINDOW_OPENGL) |
                         ((flags & VORN_WINDOW_FULLSCREEN) ? WINDOW_FULLSCREEN_NOW : 0));
    // SDL's windows and events belong to the thread that made them, so the messages are
    // always processed on the opener's thread, even with the "threaded" option.
    w->opener_thread = SDL_ThreadID();
    w->axis_names_building.elem_size = sizeof(const char *);
    if (!window_create_native(w)) {
        window_destroy(w);
        free(w);
        return nullptr;
    }
    windows_add(w);
    vorn_joystick_roll_call(w);
    vorn_cursor_add(w);
    vorn_input_finish_axis_names(w);
    vorn_input_add_alias("cursor-left", "Mouse Left");
    vorn_input_add_alias("cursor-middle", "Mouse Middle");
    vorn_input_add_alias("cursor-right", "Mouse Right");
    return w;
}

// Null is ignored.
static void vorn_window_close(window *w)
{
    if (!w)
        return;
    w->close_flag = 1;
    windows_remove(w);
    window_destroy(w);
    free(w);
}


static void gl_set_attributes(const gl_record *gl)
{
    int bits = gl->colour_bits == 32 ? 24 : gl->colour_bits;
    int red = bits >= 24 ? 8 : bits == 16 ? 5 : bits >= 15 ? 5 : 3;
    int green = bits >= 24 ? 8 : bits == 16 ? 6 : bits >= 15 ? 5 : 3;
    int blue = bits >= 24 ? 8 : bits >= 15 ? 5 : 2;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, gl->alpha_bits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, gl->depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, gl->stencil_bits);
    int accum = gl->accum_bits / 4;
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, accum);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, accum);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, accum);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, accum);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The game draws with fixed function: never a core profile.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

int vorn_gl_context_serial;
static int serials_given;

window *vorn_gl_open(const char *title, int width, int height, int flags, int alpha_bits, int depth_bits,
                     int stencil_bits, int accum_bits)
{
    gl_record *gl = (gl_record *)calloc(1, sizeof(gl_record));
    if (!gl)
        return nullptr;
    gl->colour_bits = flags & 0xFF;
    gl->alpha_bits = alpha_bits;
    gl->depth_bits = depth_bits;
    gl->stencil_bits = stencil_bits;
    gl->accum_bits = accum_bits;
    // SDL picks the visual when it makes the window, so the format is asked for first.
    if (vorn_video_start()) {
        vorn_log("Choosing pixel format\n");
        gl_set_attributes(gl);
    }
    window *w = vorn_window_open(title, width, height, flags & ~VORN_WINDOW_SOFTWARE);
    if (!w) {
        vorn_log("No suitable pixel formats found\n");
        free(gl);
        return nullptr;
    }
    w->gl = gl;
    vorn_log("Creating OpenGL context\n");
    gl->context = SDL_GL_CreateContext(w->handle);
    if (!gl->context) {
        vorn_log("%s\n", SDL_GetError());
        vorn_log("Couldn't create OpenGL context\n");
        vorn_gl_close(w);
        return nullptr;
    }
    gl->serial = ++serials_given;
    int r = 0, g = 0, b = 0, d = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &d);
    vorn_log("Pixel format: %d colour bits, %d depth bits\n", r + g + b, d);
    if (SDL_GL_MakeCurrent(w->handle, gl->context) != 0) {
        vorn_log("Can't make the OpenGL context current\n");
        vorn_gl_close(w);
        return nullptr;
    }
    vorn_gl_context_serial = gl->serial;
    // The game's pictures are tightly packed rows of any width; GL's default of 4-byte rows
    // would shift small mip levels and read past their ends.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return w;
}

void vorn_gl_close(window *w)
{
    if (!w)
        return;
    if (w->gl) {
        if (w->gl->context) {
            vorn_log("Deleting OpenGL context\n");
            if (vorn_gl_context_serial == w->gl->serial)
                vorn_gl_context_serial = ++serials_given;  // no context: nothing is made under this one
            SDL_GL_MakeCurrent(w->handle, nullptr);
            SDL_GL_DeleteContext(w->gl->context);
        }
        free(w->gl);
        w->gl = nullptr;
    }
    vorn_window_close(w);
}

int vorn_gl_make_current(window *w)
{
    if (!w || !w->gl || !w->gl->context || SDL_GL_MakeCurrent(w->handle, w->gl->context) != 0)
        return 0;
    vorn_gl_context_serial = w->gl->serial;
    return 1;
}

void *vorn_gl_get_proc_address(const char *name) { return SDL_GL_GetProcAddress(name); }

frame_info *vorn_gl_begin_frame(window *w)
{
    if (!w || !w->gl || !w->handle)
        return nullptr;
    if (SDL_GetWindowFlags(w->handle) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))
        return nullptr;
    SDL_LockMutex(w->mutex);
    if (w->busy) {
        SDL_UnlockMutex(w->mutex);
        return nullptr;
    }
    w->frame.pixels = nullptr;
    w->frame.width = w->client_width;
    w->frame.height = w->client_height;
    w->frame.pitch = 0;
    w->frame.reserved = 0;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(w->handle, &width, &height);
    if (width > 0 && height > 0) {
        w->frame.width = width;
        w->frame.height = height;
    }
    return &w->frame;
}

int vorn_gl_end_frame(window *w)
{
    if (!w || !w->gl)
        return 0;
    // SDL 2.26's swap reports no failure, so a frame that was begun always ends well.
    SDL_GL_SwapWindow(w->handle);
    SDL_UnlockMutex(w->mutex);
    return 1;
}

int vorn_video_no_display(void) { return no_display; }

static int display_present(void)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return 1;
    const char *x11 = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

void vorn_window_message_box(const char *title, const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(stderr, "%s: %s\n", title, text);
    vorn_log("%s: %s\n", title, text);
    if (display_present())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title, text, nullptr);
}
