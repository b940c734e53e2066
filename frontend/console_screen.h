// frontend/console_screen.h: the console page: the last 50 messages, scrolling, and the input
// line with its history, whose slash lines are commands and other lines chat.
#pragma once
#include "gfx/menu_items.h"

constexpr int CONSOLE_HISTORY_LINES = 100;
constexpr int CONSOLE_HISTORY_LENGTH = 120;
constexpr int CONSOLE_PAGE_LINES = 50;
constexpr int CONSOLE_SCROLL_MAX = 950;

// The bottom line while scrolled back: newer lines lie below.
constexpr const char *CONSOLE_NEWER_MARKER = "^    ^    ^    ^    ^";

extern menu_text console_input;  // "> ", at most 119 characters, insert mode
extern char console_history[CONSOLE_HISTORY_LINES][CONSOLE_HISTORY_LENGTH];  // 0: being edited
extern int console_history_count;  // 1..100, counting entry 0
extern int console_history_pos;    // the entry shown in the input line
extern int console_scroll;         // lines scrolled back, 0..950
extern double chat_last_time;      // game_time of the last accepted chat line

void menu_draw_console(void);
void console_input_key(int code);
// Commands: 1 when the slash line's rest was a command that ran.
int console_command_run(const char *rest);

// Only the tests call these:
const char *console_page_line(int i);  // row i (0..49, top first) of the page
// Runs a line as the Enter key does; 1 when handled (the line then goes into the history).
int console_line_run(const char *text);
