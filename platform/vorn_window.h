// platform/vorn_window.h: the game's window with its OpenGL context.
#pragma once

struct window;  // opaque to the game

void vorn_gl_close(window *w);  // deletes the rendering context, then closes the window
// A modal message with an OK button; also written to the standard error stream and the log.
void vorn_window_message_box(const char *title, const char *format, ...) __attribute__((format(printf, 2, 3)));
