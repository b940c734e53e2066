// frontend/console_screen.cpp
#include "frontend/console_screen.h"
#include "net/net_client.h"
#include "net/net_messages.h"
#include "net/net_packet.h"
#include "core/console.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "frontend/config_file.h"
#include "frontend/menu.h"
#include "gfx/font.h"
#include "gfx/ui.h"
#include <GL/gl.h>
#include <cstdio>
#include <cstring>

// Draws the console page and handles its keys, sending each entered line either to the slash
// commands or to the server as chat. Entry 0 of the history is the line being typed and higher
// entries are older lines, which is why the count starts at 1. Moving through the history swaps
// text between console_input and the entry at console_history_pos, and running a line pushes it
// into the history and empties the input. Scrolling is counted in lines back from the newest.
char console_history[CONSOLE_HISTORY_LINES][CONSOLE_HISTORY_LENGTH];
int console_history_count = 1;
int console_history_pos = 0;
int console_scroll = 0;
double chat_last_time = 0;
static char console_input_text[CONSOLE_HISTORY_LENGTH];
menu_text console_input = {"> ", CONSOLE_HISTORY_LENGTH - 1, console_input_text, 0, 1, {}, 0};

// About 70.67, worked out in floating point; the 53 is also the size given to ui_begin when the
// page is drawn.
static const float PAGE_WIDTH = 53.0f * 4 / 3;
static const float CHAT_INTERVAL = 2.0f;  // seconds between accepted chat lines

const char *console_page_line(int i)
{
    if (i == CONSOLE_PAGE_LINES - 1 && console_scroll > 0)
        return CONSOLE_NEWER_MARKER;
    // The remainder of a negative number is negative in C++, so the size is added and the
    // remainder taken again: in a ring of 100, -5 becomes 95. With no scroll the bottom row is the
    // line just before console_next.
    int line = ((console_next - console_scroll - CONSOLE_PAGE_LINES + i) % CONSOLE_LINES + CONSOLE_LINES) % CONSOLE_LINES;
    return console_lines[line];
}

void menu_draw_console(void)
{
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glTranslatef(0, 0, -1);
    // The translucent black backdrop goes down before the text, which would otherwise be darkened
    // by it.
    ui_fill_rect(0, 0, 0, 0.75f, -view_half_width, -view_half_height, view_half_width, view_half_height);
    // Drops the backdrop's translation so that it isn't added to the text's own placement.
    glLoadIdentity();
    float pen[2], scale[2];
    ui_begin(53, 0.67f, -1, pen, scale);
    for (int i = 0; i < CONSOLE_PAGE_LINES; i++) {
        if (i == CONSOLE_PAGE_LINES - 1 && console_scroll > 0)
            text_draw_centred_shadowed(0.75f, 0.75f, 0.75f, 1, 0, PAGE_WIDTH, console_page_line(i));
        else
            text_draw_shadowed(0.75f, 0.75f, 0.75f, 1, console_page_line(i));
        ui_translate(pen, scale, 0, -1);
    }
    ui_translate(pen, scale, -0.67f, -3 * ui_border);
    menu_text_draw(&console_input, menu_item == 0, pen, scale, PAGE_WIDTH, 0, 0.009482f);
    ui_end();
}

static void history_show(int pos)
{
    // The input is stored back into the entry being left before another is loaded, so a half-typed
    // line or an edited old one is still there on return.
    snprintf(console_history[console_history_pos], CONSOLE_HISTORY_LENGTH, "%s", console_input.text);
    console_history_pos = pos;
    menu_text_set(&console_input, console_history[pos]);
    console_input.caret = (int)strlen(console_input.text);
}

static void history_push(const char *text)
{
    snprintf(console_history[0], CONSOLE_HISTORY_LENGTH, "%s", text);
    if (console_history_count < CONSOLE_HISTORY_LINES)
        console_history_count++;
    // Copies from the oldest end down; going upwards would spread entry 0 over every entry. Once
    // the history is full, the oldest line is overwritten.
    for (int i = console_history_count - 1; i > 0; i--)
        memcpy(console_history[i], console_history[i - 1], CONSOLE_HISTORY_LENGTH);
    console_history[0][0] = 0;
    menu_text_set(&console_input, "");
    console_history_pos = 0;
    console_input.caret = 0;
}

static int chat_send(const char *text)
{
    // Exactly two seconds is still too soon: after a line at 10.0, one at 12.0 is refused and one
    // at 12.5 accepted. A refused line doesn't restart the wait.
    if ((float)game_time <= (float)(chat_last_time + CHAT_INTERVAL)) {
        console_print("No one likes a spammer");
        return 0;
    }
    chat_last_time = game_time;
    if (net_socket == -1) {
        console_print("Not connected to server");
        return 1;
    }
    // The terminator isn't counted in the length, and text beyond NET_CHAT_MAX is cut off.
    int n = (int)strlen(text);
    net_queue_reliable(NET_MSG_CHAT, text, n < NET_CHAT_MAX ? n : NET_CHAT_MAX);
    return 1;
}

int console_line_run(const char *text)
{
    char line[CONSOLE_HISTORY_LENGTH];
    // Works on a copy, because the text may be console_input's own buffer, which history_push
    // clears.
    snprintf(line, sizeof line, "%s", text);
    int command = line[0] == '/' || line[0] == '\\';
    int handled = command ? console_command_run(line + 1) : chat_send(line);
    if (command && !handled) {
        char shown[CONFIG_SHOWN_LENGTH + 1];
        console_printf("Unknown command '%s': the commands are savetrackinfo, renderstats, togglespy, "
                       "bbopt, pipe, namedemo, camangle, fov",
                       config_printable(line + 1, shown));
    }
    // A line left in the input would have the next one typed onto its end; Up gives it back.
    history_push(line);
    return handled;
}

void console_input_key(int code)
{
    // Up stops at the oldest entry: with a count of 4 the position goes 0, 1, 2, 3 and stays at 3.
    if (code == menu_nav_keys[MENU_NAV_UP])
        history_show(console_history_pos + 1 < console_history_count - 1 ? console_history_pos + 1
                                                                         : console_history_count - 1);
    else if (code == menu_nav_keys[MENU_NAV_DOWN])
        history_show(console_history_pos > 0 ? console_history_pos - 1 : 0);
    else if (code == menu_nav_keys[MENU_NAV_PAGE_UP])
        console_scroll = console_scroll < CONSOLE_SCROLL_MAX ? console_scroll + 1 : CONSOLE_SCROLL_MAX;
    else if (code == menu_nav_keys[MENU_NAV_PAGE_DOWN])
        console_scroll = console_scroll > 0 ? console_scroll - 1 : 0;
    else if (code == menu_nav_keys[MENU_NAV_ENTER] || code == menu_nav_keys[MENU_NAV_KEYPAD_ENTER])
        console_line_run(console_input.text);
    else
        menu_text_event(&console_input, code);
}
