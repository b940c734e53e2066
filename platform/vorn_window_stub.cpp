// platform/vorn_window_stub.cpp: stand-in until the window exists; replaced by the window module.
#include "platform/vorn_window.h"
#include "platform/vorn_log.h"
#include <cstdarg>
#include <cstdio>

void vorn_gl_close(window *) {}

void vorn_window_message_box(const char *title, const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(stderr, "%s: %s\n", title, text);
    vorn_log("%s: %s\n", title, text);
}
