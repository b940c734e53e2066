// platform/vorn_window_record.h: the window record, shared by the platform modules only.
#pragma once
#include "platform/vorn_array.h"
#include "platform/vorn_events.h"
#include "platform/vorn_window.h"
#include <cstdint>

struct SDL_Window;
struct SDL_mutex;
struct input_device;

constexpr uint8_t WINDOW_OPENGL = 1;
constexpr uint8_t WINDOW_THREADED = 2;
constexpr uint8_t WINDOW_FULLSCREEN_NOW = 4;

// The attributes asked of SDL in place of a pixel format descriptor.
struct gl_record {
    void *context;  // SDL_GLContext
    int serial;     // vorn_gl_context_serial while it is current
    int colour_bits, alpha_bits, depth_bits, stencil_bits, accum_bits;
};

struct window {
    SDL_Window *handle;
    frame_info frame;
    int client_width, client_height;
    int colour_bits;
    int fullscreen_width, fullscreen_height;  // the display mode last switched to
    const char *title;                        // stored after the record
    unsigned long opener_thread, window_thread;
    SDL_mutex *mutex;
    input_device *devices;
    vorn_array axis_names_building;  // of const char *, while the window opens
    const char **axis_names;         // null-terminated
    SDL_mutex *event_mutex;
    event_ring events;
    int close_flag;
    // The pointer as the window's own events last placed it, in client pixels: X moves it
    // (warps included) with events, while SDL's global position may lag behind.
    int pointer_inside, pointer_x, pointer_y;
    int busy;  // a display-mode switch is in progress
    uint8_t flags;
    gl_record *gl;
};

// The private messages, posted as SDL user events to the window.
constexpr int VORN_WM_FULLSCREEN = 0x8006;  // parameter: width << 16 | height
constexpr int VORN_WM_WINDOWED = 0x8007;    // 0 x 0 means the desktop size

void vorn_window_switch_fullscreen(window *w, int width, int height);
void vorn_window_switch_windowed(window *w, int width, int height);
uint32_t vorn_window_message_event(void);  // the SDL event type of the private messages
window *vorn_window_find(uint32_t sdl_window_id);  // the open window of that id, else the first open one
int vorn_window_is_open(const window *w);
