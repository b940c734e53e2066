// frontend/menu.h: the menu pages drawn over the running game, one at a time, with their
// navigation by keys and mouse, and the page conventions every page shares.
#pragma once
#include "gfx/ui.h"

enum menu_page {
    MENU_NONE = -1,
    MENU_MAIN = 0,
    MENU_NEW_RACE = 1,
    MENU_CHOOSER = 2,
    MENU_PLAYBACK = 3,
    MENU_SERIES_LIST = 4,
    MENU_SERIES = 5,
    MENU_TIME_TRIAL = 6,
    MENU_BIKE_SETUP = 7,
    MENU_SUSPENSION = 8,
    MENU_STABILITY = 9,
    MENU_CONTROLS = 10,
    MENU_GRAPHICS = 11,
    MENU_MULTIPLAYER = 12,
    MENU_CONSOLE = 15,
    MENU_QUIT = 17,
    MENU_PAGES = 18
};

constexpr float MENU_ROW_STEP = 1.0f + 3.0f * ui_border;  // 1.375: items one line apart
constexpr float MENU_FULL_WIDTH = 32.0f * 4.0f / 3.0f - 0.67f;

extern int menu_screen;          // the page shown; MENU_NONE while riding
extern int menu_item;            // the highlighted item in the page's item order
extern int menu_screen_changed;  // the page changed during this frame's input: ignore input
extern int menu_hover_last_x, menu_hover_last_y;
// Per page, a null-terminated list of the items' rectangles in item order; null: none.
extern const ui_rect *const *menu_hover_lists[MENU_PAGES];
extern int quit_requested;       // the quit screen ends the game

void menu_draw(void);              // every drawn frame; nothing for MENU_NONE
void menu_handle_key(int code);    // pressed codes while a page is shown, 16 for a drag
void menu_hover(void);             // once per frame while shown and the left button is up
void menu_draw_backdrop(void);

// Shared by the pages.
void menu_open(int screen);                         // the page, highlight on its first item
void menu_navigate(int code, int last);             // up and down, clamped to 0..last
// Backdrop, the 32-unit frame touching the top edge, the title box and the step below it.
void menu_page_begin(const char *title, float pen[2], float scale[2]);
