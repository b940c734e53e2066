// frontend/menu_pages.h: the draw and key functions of every menu page, which the menu
// framework calls for the page shown, and the rectangles the mouse can point at on each.
#pragma once
#include "gfx/ui.h"

// Race menus.
void menu_draw_main(void);
void menu_key_main(int code);
void menu_draw_new_race(void);
void menu_key_new_race(int code);
void menu_draw_chooser(void);
void menu_key_chooser(int code);
void menu_draw_playback(void);
void menu_key_playback(int code);
void menu_draw_time_trial(void);
void menu_key_time_trial(int code);
extern const ui_rect *const menu_main_hover[];
extern const ui_rect *const menu_new_race_hover[];
extern const ui_rect *const menu_chooser_hover[];
extern const ui_rect *const menu_playback_hover[];
extern const ui_rect *const menu_time_trial_hover[];


// Points series, setup, multiplayer and console pages.
void menu_draw_series_list(void);
void menu_key_series_list(int code);
void menu_draw_series(void);
void menu_key_series(int code);
void menu_draw_setup(int screen);       // "Bike Setup", "Suspension and Gearing", stability
void menu_key_setup(int screen, int code);
void menu_draw_controls(void);
void menu_key_controls(int code);
void menu_draw_graphics(void);
void menu_key_graphics(int code);
void menu_draw_multiplayer(void);
void menu_key_multiplayer(int code);
void menu_draw_console(void);
void console_input_key(int code);
extern const ui_rect *const menu_multiplayer_hover[];

// The network client leaves its server before a local race starts.
void menu_net_disconnect(void);
