// platform/vorn_window.h: the game's window with its OpenGL context, and the display modes.
#pragma once

struct window;  // opaque to the game

// Opening flags: the low byte is the colour depth in bits.
constexpr int VORN_WINDOW_SOFTWARE = 0x100;    // a software framebuffer (not offered here)
constexpr int VORN_WINDOW_FULLSCREEN = 0x200;

// What vorn_gl_begin_frame hands to the game.
struct frame_info {
    void *pixels;  // null for OpenGL
    int width;
    int height;
    int pitch;     // 0 for OpenGL
    int reserved;  // 0
};

// A list of modes ends with an all-zero entry.
struct display_mode {
    int width;
    int height;
    int bits;  // bits per pixel
};

// Null when the window or its context cannot be made (the reason is in the log).
window *vorn_gl_open(const char *title, int width, int height, int flags, int alpha_bits, int depth_bits,
                     int stencil_bits, int accum_bits);
// The serial of the context current now: every context made has a new one, so GL names kept
// under another serial are not this context's.
extern int vorn_gl_context_serial;
void vorn_gl_close(window *w);  // deletes the rendering context, then closes the window
int vorn_gl_make_current(window *w);  // w's context current again, after another's; 1, or 0
// Null when nothing is to be drawn this frame; otherwise the caller holds the window's
// mutex until vorn_gl_end_frame.
frame_info *vorn_gl_begin_frame(window *w);
int vorn_gl_end_frame(window *w);  // swaps the buffers and releases the mutex; nonzero = success
// An OpenGL entry point of the current context, or null. Non-null does not mean the driver
// has it: capabilities come from the extension string.
void *vorn_gl_get_proc_address(const char *name);

// The cached, zero-terminated list of display modes (the desktop mode first when usable).
const display_mode *vorn_display_list_modes(void);
// One mode as the system reports it, with its refresh rate for the log.
struct display_mode_found {
    display_mode mode;
    int refresh;
};
// The list from the desktop mode (null when unknown) and the system's modes: the desktop
// first when its depth is usable, then each new mode of depth 8, 15, 16, 24 or 32, logged.
display_mode *vorn_display_build_list(const display_mode_found *desktop, const display_mode_found *found, int count);
// Posts the switch; it happens when the window's events are next pumped. 1 always.
int vorn_display_request_mode(window *w, int width, int height, int flags);
// The fullscreen size for a request: the listed mode of at least width x height with the
// smallest width + height (the first on a tie), else the desktop size.
void vorn_display_choose_mode(const display_mode *modes, int width, int height, int desktop_width,
                              int desktop_height, int *chosen_width, int *chosen_height);
void vorn_display_desktop_size(int *width, int *height);  // 640 x 480 when it cannot be read

// A modal message with an OK button; also written to the standard error stream and the log.
// Without a display it does not wait.
void vorn_window_message_box(const char *title, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Brings SDL's video (and joysticks) up once, leaving SIGINT and SIGTERM to their default action.
// A driver that shows nothing (offscreen, dummy) is taken only when SDL_VIDEODRIVER names one.
int vorn_video_start(void);
// 1 when the last vorn_video_start failed for want of a display (no X11 or Wayland to reach).
int vorn_video_no_display(void);
