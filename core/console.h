// core/console.h: the on-screen console ring through which problems and notices are reported.
#pragma once

constexpr int CONSOLE_LINES = 1000;
constexpr int CONSOLE_LINE_LENGTH = 128;
constexpr int CONSOLE_VISIBLE_MAX = 5;

extern char console_lines[CONSOLE_LINES][CONSOLE_LINE_LENGTH];
extern int console_next;          // the line the next message overwrites
extern int console_visible;       // newest lines shown over the view, 0..5
extern double console_hide_time;  // game_time at which the oldest shown line leaves

void console_print(const char *text);  // to the log and the ring
void console_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A problem with the user's files: a console line, and on stderr as well while the game starts
// (until its window shows the console).
void console_warn(const char *format, ...) __attribute__((format(printf, 1, 2)));
void console_warn_on_stderr(int on);
void console_clear(void);              // empties every line (start-up)
void console_age(void);                // once per frame: the oldest shown line leaves when its time is up
// While on, every line also goes to the error stream: the answers to the command line, read in
// the terminal before any console is drawn.
void console_also_to_stderr(int on);
