// core/console.cpp
#include "core/console.h"
#include "core/game_state.h"
#include "platform/vorn_log.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Sends each message to the log and into a fixed ring of lines, and to stderr when asked. The
// printf-style calls expand their text in a local buffer and pass it to console_print, which does
// the storing. console_age then retires the shown lines one by one against game_time.
char console_lines[CONSOLE_LINES][CONSOLE_LINE_LENGTH];
int console_next;
int console_visible;
double console_hide_time;
static int also_to_stderr;

void console_print(const char *text)
{
    size_t n = strlen(text);
    vorn_log(n && text[n - 1] == '\n' ? "%s" : "%s\n", text);
    if (also_to_stderr)
        fprintf(stderr, n && text[n - 1] == '\n' ? "%s" : "%s\n", text);
    char *line = console_lines[console_next];
    // After slot 999 comes slot 0, so the oldest line is overwritten.
    console_next = (console_next + 1) % CONSOLE_LINES;
    // Longer text is cut to 127 characters here, while the log gets it whole.
    snprintf(line, CONSOLE_LINE_LENGTH, "%s", text);
    if (console_visible < CONSOLE_VISIBLE_MAX)
        console_visible++;
    console_hide_time = game_time + 2.0;
}

static int warn_on_stderr;

__attribute__((format(printf, 2, 0))) static void console_vprint(int to_stderr, const char *format, va_list args)
{
    char text[2048];
    vsnprintf(text, sizeof text, format, args);
    if (to_stderr && !also_to_stderr)  // else console_print says it there
        fputs(text, stderr);
    console_print(text);
}

void console_printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    console_vprint(0, format, args);
    va_end(args);
}

void console_warn_on_stderr(int on) { warn_on_stderr = on; }

void console_warn(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    console_vprint(warn_on_stderr, format, args);
    va_end(args);
}

void console_also_to_stderr(int on) { also_to_stderr = on; }

void console_clear(void) { memset(console_lines, 0, sizeof console_lines); }

void console_age(void)
{
    if (game_time > console_hide_time && console_visible > 0) {
        console_visible--;
        // With five lines shown, the first leaves 2.0 after the latest message and the others 5.0
        // apart.
        console_hide_time = game_time + 5.0;
    }
}
