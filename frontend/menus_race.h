// frontend/menus_race.h: what the race menus offer other modules: the list chooser, the
// Playback page's rows and the line-up of the New Race gates.
#pragma once
#include "gfx/menu_items.h"
#include "race/race.h"

constexpr int MENU_ROWS = 20;  // entries on a page of the chooser and the Playback page

extern menu_choice *chooser_list;
extern const char *chooser_title;
extern int chooser_return_screen;
extern int chooser_page;
extern menu_button chooser_rows[MENU_ROWS];
extern int playback_page;
extern menu_button playback_rows[MENU_ROWS];
extern int slot_lineup[MAX_RIDERS];  // the line-up kinds handed to race_reset
extern int rotate_lineup;            // "--rotate-lineup"

// Opens the chooser on the list's entries; it returns to the page shown now.
void chooser_open(menu_choice *list, const char *title);
void playback_rows_fill(void);  // the demos of playback_page (start-up fills page 0)
// Watching a demo starts on the rider the player rode in that race, when the player rode in it.
void playback_view_player(void);
