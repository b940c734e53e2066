// frontend/menus_race.cpp: the main menu, New Race, Time Trial, Playback Race and the paged
// list chooser: the pages from which races are started.
#include "frontend/menus_race.h"
#include "frontend/menu.h"
#include "frontend/menu_pages.h"
#include "frontend/race_lists.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "bike/bike.h"
#include "core/game_state.h"
#include "bike/physics_world.h"
#include "core/console.h"
#include "core/mem.h"
#include "gfx/font.h"
#include "gfx/gl_ext.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/race_reset.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Sets up local races: the pages edit shared choices, and their start functions close the menu,
// leave any server, choose what to run and then call race_reset, in that order. Items are numbered
// from 0 in the order of each page's hover list, and the draw and key functions repeat those
// numbers. Long lists share one paging scheme: a page number and a fixed set of row buttons whose
// labels are refilled whenever the page or the list changes. The chooser remembers the page that
// opened it, writes the picked index into the list it was given and goes back there.
menu_choice *chooser_list = nullptr;
const char *chooser_title = "";
int chooser_return_screen = MENU_MAIN;
int chooser_page = 0;
menu_button chooser_rows[MENU_ROWS];
int playback_page = 0;
menu_button playback_rows[MENU_ROWS];
// The riders by gate for the next New Race start; new_race_start fills it from the page's choices
// and leaves the rotated grid in it.
int slot_lineup[MAX_RIDERS];
// How many gates each rider moves up after a New Race start; negative values move the other way.
int rotate_lineup = 0;

static const char DEFAULT_DEMO[] = "@demos/default.qvdemo";  // the file recording writes
static const float ROW_STEP_LIST = 1.0f + 2.0f * ui_border;  // 1.25 between list rows
static const float SECOND_COLUMN_X = ui_item_width + 0.5f;

#define BUTTON(text) {text, {-1, -1, -1, -1}}

static menu_button main_buttons[9] = {
    BUTTON("New Race"),   BUTTON("Playback Race"),        BUTTON("Points Series"),
    BUTTON("Time Trial"), BUTTON("Multiplayer"),          BUTTON("Bike Setup"),
    BUTTON("Graphics/Sound Setup"), BUTTON("Customize Controls"), BUTTON("Quit"),
};
// Parallel to main_buttons: entry i is the page that button i opens, so both must be reordered
// together.
static const int MAIN_TARGETS[9] = {MENU_NEW_RACE, MENU_PLAYBACK,  MENU_SERIES_LIST,
                                    MENU_TIME_TRIAL, MENU_MULTIPLAYER, MENU_BIKE_SETUP,
                                    MENU_GRAPHICS, MENU_CONTROLS,  MENU_QUIT};
static menu_button race_back = BUTTON("Back to Main Menu"), race_start = BUTTON("Start");
static menu_button trial_back = BUTTON("Back to Main Menu"), trial_start = BUTTON("Start");
static menu_button playback_back = BUTTON("Back to Main Menu");
static menu_button playback_prev = BUTTON("Prev Page"), playback_next = BUTTON("Next Page");
static menu_button chooser_cancel = BUTTON("Cancel");
static menu_button chooser_prev = BUTTON("Prev Page"), chooser_next = BUTTON("Next Page");

const ui_rect *const menu_main_hover[] = {
    &main_buttons[0].rect, &main_buttons[1].rect, &main_buttons[2].rect,
    &main_buttons[3].rect, &main_buttons[4].rect, &main_buttons[5].rect,
    &main_buttons[6].rect, &main_buttons[7].rect, &main_buttons[8].rect, nullptr,
};

// Names five neighbouring gates, because the hover list needs each address written out. Eight uses
// give 40 gates as items 7 to 46; the drawing also lays out two columns of 20, while the key
// function counts MAX_RIDERS, so these must change together.
#define GATE_RECTS_5(i) &gate_slot_choices[i].rect, &gate_slot_choices[i + 1].rect, \
    &gate_slot_choices[i + 2].rect, &gate_slot_choices[i + 3].rect, &gate_slot_choices[i + 4].rect
const ui_rect *const menu_new_race_hover[] = {
    &race_back.rect,    &race_start.rect,   &track_choice.rect, &cfg_record.rect,
    &cfg_skill.rect,    &cfg_minutes.rect,  &cfg_laps.rect,
    GATE_RECTS_5(0),  GATE_RECTS_5(5),  GATE_RECTS_5(10), GATE_RECTS_5(15),
    GATE_RECTS_5(20), GATE_RECTS_5(25), GATE_RECTS_5(30), GATE_RECTS_5(35),
    nullptr,
};

const ui_rect *const menu_time_trial_hover[] = {
    &trial_back.rect, &trial_start.rect, &track_choice.rect, &cfg_ghost_fade_distance.rect,
    &cfg_time_trial_abort.rect, nullptr,
};

// Four uses list 20 rows, which has to agree with MENU_ROWS, or the item numbers after the rows no
// longer match the key functions.
#define ROW_RECTS_5(rows, i) &rows[i].rect, &rows[i + 1].rect, &rows[i + 2].rect, \
    &rows[i + 3].rect, &rows[i + 4].rect
// Back is item 0, the mode 1, Prev Page 2, the rows 3 to 22 and Next Page 23; the 3 passed as
// first row by the playback functions comes from here.
const ui_rect *const menu_playback_hover[] = {
    &playback_back.rect, &cfg_playback_mode.rect, &playback_prev.rect,
    ROW_RECTS_5(playback_rows, 0), ROW_RECTS_5(playback_rows, 5),
    ROW_RECTS_5(playback_rows, 10), ROW_RECTS_5(playback_rows, 15),
    &playback_next.rect, nullptr,
};

// One item fewer before the rows than in playback: Cancel 0, Prev Page 1, rows 2 to 21, Next Page
// 22.
const ui_rect *const menu_chooser_hover[] = {
    &chooser_cancel.rect,
    &chooser_prev.rect,
    ROW_RECTS_5(chooser_rows, 0), ROW_RECTS_5(chooser_rows, 5),
    ROW_RECTS_5(chooser_rows, 10), ROW_RECTS_5(chooser_rows, 15),
    &chooser_next.rect, nullptr,
};

static int is_code(int code, int nav) { return code == menu_nav_keys[nav]; }

static int is_press(int code)
{
    return is_code(code, MENU_NAV_ENTER) || is_code(code, MENU_NAV_KEYPAD_ENTER) || code == ' ';
}

static void leave_server(void)
{
    if (race_online())
        menu_net_disconnect();
}

static void menu_close(void)
{
    menu_screen = MENU_NONE;
    menu_item = 0;
}

// The race runs on the Track choice's track; with no track listed the reset keeps its own.
static void choose_track(void)
{
    const char *id = track_choice_id();
    if (id)
        race_chosen_track = id;
}

static void rows_fill(menu_button *rows, int *page, const char *const *names, int n)
{
    // Rounds up to whole pages, and an empty list still has one. With 20 rows, 45 names make 3
    // pages, so the last page is 2; page numbers from outside 0 to 2 are pulled back into it.
    int last = (n + MENU_ROWS - 1) / MENU_ROWS;
    last = (last < 1 ? 1 : last) - 1;
    *page = *page < 0 ? 0 : *page > last ? last : *page;
    for (int k = 0; k < MENU_ROWS; k++) {
        int e = *page * MENU_ROWS + k;
        // Labels point at the caller's names, so the rows must be refilled when that list changes.
        // A null label marks an empty row, which navigation, drawing and activation all test for.
        rows[k].label = e < n && names ? names[e] : nullptr;
    }
}

// Call it after the demo list or playback_page changes; it also brings the page number back into
// range.
void playback_rows_fill(void) { rows_fill(playback_rows, &playback_page, demo_names, demo_count); }

static void chooser_rows_fill(void)
{
    // Without a list the rows are all emptied and the page becomes 0.
    rows_fill(chooser_rows, &chooser_page, chooser_list ? chooser_list->names : nullptr,
              chooser_list ? chooser_list->count : 0);
}

void chooser_open(menu_choice *list, const char *title)
{
    // Taken before menu_screen is overwritten below, because Cancel and a pick both return to this
    // page.
    chooser_return_screen = menu_screen;
    chooser_title = title;
    menu_item = 0;
    chooser_list = list;
    menu_screen = MENU_CHOOSER;
    // Opens at the first page, wherever the current choice lies in the list.
    chooser_page = 0;
    chooser_rows_fill();
}

// Up and down over a paged list: the highlight passes over empty rows to a filled row or to
// the item after the rows.
static void rows_navigate(int code, const menu_button *rows, int first_row)
{
    int next_item = first_row + MENU_ROWS;
    int dir = is_code(code, MENU_NAV_DOWN) ? 1 : is_code(code, MENU_NAV_UP) ? -1 : 0;
    if (!dir)
        return;
    menu_item += dir;
    // Keeps stepping in the same direction over unlabelled rows. With first_row 2, 20 rows and
    // only 5 filled, down from item 6 runs through 7 to 21 and stops at 22, Next Page; up from 22
    // comes back to 6.
    while (menu_item >= first_row && menu_item < next_item && !rows[menu_item - first_row].label)
        menu_item += dir;
    // Prev Page and the items above it are reached by plain steps, and the ends do not wrap.
    menu_item = menu_item < 0 ? 0 : menu_item > next_item ? next_item : menu_item;
}

// Prev Page (the item before first_row), the rows and Next Page of a paged list: 1 when a page
// button turned the page (the caller refills the rows); else *row is the activated filled
// row, or -1.
static int paged_rows_key(int code, int first_row, const menu_button *prev, const menu_button *next,
                          const menu_button *rows, int *page, int *row)
{
    *row = -1;
    // Counted from the first row, so -1 is Prev Page and MENU_ROWS is Next Page.
    int k = menu_item - first_row;
    if (k == -1 || k == MENU_ROWS) {
        if (!menu_button_activated(k == -1 ? prev : next, code))
            return 0;
        *page += k == -1 ? -1 : 1;
        // The page number may now be one too low or too high; the caller's refill clamps it, so
        // Prev Page on the first page stays there.
        return 1;
    }
    // Empty rows are excluded here, as a refill can leave the highlight on a row that no longer
    // has a label.
    if (k >= 0 && k < MENU_ROWS && rows[k].label && menu_button_activated(&rows[k], code))
        *row = k;
    return 0;
}

// Enter or a click on the Track item opens the chooser; left and right step the choice.
static void track_key(int code)
{
    // Enter, keypad Enter, space and a click open the list, so only left and right are passed on
    // to the choice itself.
    if (is_press(code) || is_code(code, MENU_NAV_CLICK))
        chooser_open(&track_choice, "Choose Track");
    else if (is_code(code, MENU_NAV_LEFT) || is_code(code, MENU_NAV_RIGHT))
        menu_choice_event(&track_choice, code);
}

// "Back to Main Menu" and, below it, the green "Start" (items 0 and 1); the pen ends on Start.
static void draw_back_and_start(menu_button *back, menu_button *start, float pen[2], float scale[2])
{
    menu_button_draw(back, menu_item == 0, pen, scale, ui_item_width, 0.5f);
    ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    if (menu_item == 1)
        menu_button_draw_coloured(start, pen, scale, ui_item_width, 0.5f, ui_colour_start_selected_text,
                                  ui_colour_start_selected);
    else
        menu_button_draw_coloured(start, pen, scale, ui_item_width, 0.5f, ui_colour_start_text, ui_colour_start);
}

// Items 0 and 1 of New Race and Time Trial; 1 when the highlighted item was one of them.
static int back_and_start_key(int code, menu_button *back, menu_button *start, void (*begin)(void))
{
    int item = menu_item;
    if (item == 0 && menu_button_activated(back, code))
        menu_open(MENU_MAIN);
    else if (item == 1 && menu_button_activated(start, code))
        begin();
    // Also 1 when nothing was activated, so the callers' switches need not handle items 0 and 1.
    // New Race depends on it: its default case subtracts 7 from the item.
    return item <= 1;
}

// Main menu.

void menu_draw_main(void)
{
    float pen[2], scale[2];
    menu_draw_backdrop();
    ui_begin(32, 0, -4.5f, pen, scale);
    for (int i = 0; i < 9; i++) {
        menu_button_draw(&main_buttons[i], menu_item == i, pen, scale, ui_item_width, 0.5f);
        ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    }
    ui_end();
    float alpha = (float)(10.0 - game_time);
    // Full until game_time reaches 9, then fading to nothing at 10; at 9.5 the notice has alpha
    // 0.5.
    alpha = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
    if (alpha <= 0)
        return;
    // One line above the bottom two, clear of the build text in the corner.
    ui_begin_lines(40);
    glTranslatef(0, -36, 0);
    text_draw_centred_shadowed(1, 1, 1, alpha, 0, 40.0f * 4 / 3,
                               "Although this software depicts real objects and places, it is not");
    glTranslatef(0, -1, 0);
    text_draw_centred_shadowed(1, 1, 1, alpha, 0, 40.0f * 4 / 3,
                               "endorsed by or affiliated with any of the subjects depicted.");
    ui_end();
}

void menu_key_main(int code)
{
    menu_navigate(code, 8);
    // menu_navigate has just clamped menu_item to 0..8, so it can index both button tables.
    if (!menu_button_activated(&main_buttons[menu_item], code))
        return;
    menu_open(MAIN_TARGETS[menu_item]);
    if (menu_screen == MENU_PLAYBACK) {  // a demo recorded or named since is listed at once
        // The names must be found before the rows are filled from them.
        demos_discover();
        playback_rows_fill();
    }
    // The key that chose "Quit" must not also answer the quit screen.
    if (menu_screen == MENU_QUIT)
        menu_screen_changed = 1;
}

// New Race.

static void new_race_start(void)
{
    menu_close();
    // The page's choices are copied before the race starts, so the race gets the grid as the page
    // shows it and the rotation below only affects the next one.
    for (int i = 0; i < MAX_RIDERS; i++)
        slot_lineup[i] = gate_slot_choices[i].current;
    leave_server();
    choose_track();
    // Minutes become ticks: 5 minutes with a tick of 1/128 s are 300 * 128 = 38400.
    race_reset(slot_lineup, 0, cfg_record.current == 1, (int)(cfg_minutes.value * 60 / tick_seconds),
               (int)cfg_laps.value, cfg_skill.current);
    // The next race starts from the rotated grid.
    int rotated[MAX_RIDERS], by = (rotate_lineup % MAX_RIDERS + MAX_RIDERS) % MAX_RIDERS;
    // Moves each rider by gates up, wrapping at the end. With rotate_lineup 1, gate 0's rider goes
    // to gate 1 and the last gate's to gate 0; with -1, by is MAX_RIDERS - 1 and gate 0's rider
    // goes to the last gate.
    for (int i = 0; i < MAX_RIDERS; i++)
        rotated[(by + i) % MAX_RIDERS] = slot_lineup[i];
    for (int i = 0; i < MAX_RIDERS; i++) {
        slot_lineup[i] = rotated[i];
        // The page's choices take the rotated grid too, because the next start reads the lineup
        // from them again.
        gate_slot_choices[i].current = rotated[i];
    }
}

void menu_key_new_race(int code)
{
    // The gates follow items 0 to 6, so the last one is 7 + MAX_RIDERS - 1.
    menu_navigate(code, 6 + MAX_RIDERS);
    if (back_and_start_key(code, &race_back, &race_start, new_race_start))
        return;
    switch (menu_item) {
    case 2: track_key(code); break;
    case 3: menu_choice_event(&cfg_record, code); break;
    case 4: menu_choice_event(&cfg_skill, code); break;
    case 5: menu_number_event(&cfg_minutes, code); break;
    case 6: menu_number_event(&cfg_laps, code); break;
    default: menu_choice_event(&gate_slot_choices[menu_item - 7], code); break;
    }
}

void menu_draw_new_race(void)
{
    float pen[2], scale[2];
    menu_page_begin("New Race", pen, scale);
    draw_back_and_start(&race_back, &race_start, pen, scale);
    // The pen was left on Start; one row up puts the second column level with the Back button.
    ui_translate(pen, scale, SECOND_COLUMN_X, MENU_ROW_STEP);
    float width = 32.0f * 4 / 3 - ui_item_width - 4 * ui_border;
    menu_choice *choices[3] = {&track_choice, &cfg_record, &cfg_skill};
    for (int i = 0; i < 3; i++) {
        menu_choice_draw(choices[i], menu_item == 2 + i, pen, scale, width, 0, 0.375f);
        ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    }
    menu_number_draw(&cfg_minutes, menu_item == 5, pen, scale, width, 0, 0.375f);
    ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    menu_number_draw(&cfg_laps, menu_item == 6, pen, scale, width, 0, 0.375f);
    ui_end();
    // A finer grid of 42 units for the gates. The start height is 20 * 1.375 - 41 = -13.5, so
    // after twenty row steps the pen is at -41, near the bottom.
    ui_begin(42, 4.6667f, 20 * MENU_ROW_STEP - 41, pen, scale);
    for (int column = 0; column < 2; column++) {
        for (int r = 0; r < 20; r++) {
            // Gates run down the first column, then the second: column 1, row 0 is gate 20 and
            // item 27.
            int g = column * 20 + r;
            menu_choice_draw(&gate_slot_choices[g], menu_item == 7 + g, pen, scale, 18.6667f, 0, 0.33f);
            ui_translate(pen, scale, 0, -MENU_ROW_STEP);
        }
        // Goes back up the twenty rows just drawn and across to the second column.
        ui_translate(pen, scale, 28, 20 * MENU_ROW_STEP);
    }
    ui_end();
}

// Time Trial.

static void time_trial_start(void)
{
    menu_close();
    leave_server();
    choose_track();
    // No lineup, no recording, a tick count of 0 and 1000 laps; of the page's settings only the
    // skill is passed here.
    race_reset(nullptr, 0, 0, 0, 1000, cfg_skill.current);
}

void menu_key_time_trial(int code)
{
    menu_navigate(code, 4);
    if (back_and_start_key(code, &trial_back, &trial_start, time_trial_start))
        return;
    switch (menu_item) {
    case 2: track_key(code); break;
    case 3: menu_number_event(&cfg_ghost_fade_distance, code); break;
    // Items 0 and 1 have returned and 2 and 3 are handled above, so this is item 4.
    default: menu_choice_event(&cfg_time_trial_abort, code); break;
    }
}

void menu_draw_time_trial(void)
{
    float pen[2], scale[2];
    menu_page_begin("Time Trial", pen, scale);
    draw_back_and_start(&trial_back, &trial_start, pen, scale);
    ui_translate(pen, scale, 0.33f, -2.375f);
    menu_choice_draw(&track_choice, menu_item == 2, pen, scale, MENU_FULL_WIDTH, 0, 0.4f);
    ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    menu_number_draw(&cfg_ghost_fade_distance, menu_item == 3, pen, scale, MENU_FULL_WIDTH, 0, 0.4f);
    ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    menu_choice_draw(&cfg_time_trial_abort, menu_item == 4, pen, scale, MENU_FULL_WIDTH, 0, 0.4f);
    ui_end();
}

// The paged rows shared by Playback Race and the chooser: Prev Page, the rows, Next Page.
static void draw_paged_rows(menu_button *prev, menu_button *rows, menu_button *next, int first_item,
                            float pen[2], float scale[2])
{
    menu_button_draw(prev, menu_item == first_item - 1, pen, scale, MENU_FULL_WIDTH, 0);
    ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    for (int k = 0; k < MENU_ROWS; k++) {
        if (rows[k].label)
            menu_button_draw_row(&rows[k], menu_item == first_item + k, pen, scale, MENU_FULL_WIDTH, 0, k);
        else
            ui_rect_clear(&rows[k].rect);
        // Empty rows take their step as well, which keeps Next Page in one place on every page of
        // the list. The last row takes the wider step after the loop instead.
        if (k < MENU_ROWS - 1)
            ui_translate(pen, scale, 0, -ROW_STEP_LIST);
    }
    ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    menu_button_draw(next, menu_item == first_item + MENU_ROWS, pen, scale, MENU_FULL_WIDTH, 0);
}

// Playback Race.

void playback_view_player(void)
{
    // Looks up the demo rider matching the player's own number; a negative slot leaves the view as
    // it was.
    int slot = demo_rider_slot(demo_player_rider(cfg_number.text));
    if (slot >= 0)
        viewed_slot = slot;
}

static void playback_start(int d)
{
    int lineup[MAX_RIDERS];
    for (int i = 0; i < MAX_RIDERS; i++)
        lineup[i] = SLOT_EMPTY;
    int record = 0;
    // Two more than the path: one for the leading @ and one for the terminating null.
    size_t length = strlen(demo_paths[d]) + 2;
    char *path = (char *)mem_alloc(length);
    snprintf(path, length, "@%s", demo_paths[d]);
    // In this mode the player rides along with the demo, so one gate gets a human; otherwise the
    // lineup stays empty and nothing is recorded.
    if (cfg_playback_mode.current == 1) {
        int human = 0;
        // Counts down so that the lowest gate set to human on the New Race page wins; with none
        // set, gate 0 is used.
        for (int i = MAX_RIDERS - 1; i >= 0; i--)
            if (gate_slot_choices[i].current == SLOT_HUMAN)
                human = i;
        lineup[human] = SLOT_HUMAN;
        record = cfg_record.current == 1;
        // The path already carries its @, as DEFAULT_DEMO does, so the two compare directly.
        // Without this test the recording would write to the file being played.
        if (record && strcmp(path, DEFAULT_DEMO) == 0) {
            console_print("Can't record and play from same file - recording disabled");
            record = 0;
        }
    }
    // Chosen before race_reset, which starts the playback, and withdrawn after it, so later races
    // do not inherit the demo and the path can be freed.
    demo_choose(path);
    menu_close();
    leave_server();
    race_reset(lineup, 1, record, 0, 10, cfg_skill.current);
    demo_choose(nullptr);
    free(path);
    // Done after the reset, once the demo's riders have their slots. A player riding along keeps
    // the existing view.
    if (cfg_playback_mode.current != 1)
        playback_view_player();
}

void menu_key_playback(int code)
{
    rows_navigate(code, playback_rows, 3);
    if (menu_item == 0) {
        if (menu_button_activated(&playback_back, code))
            menu_open(MENU_MAIN);
    } else if (menu_item == 1) {
        menu_choice_event(&cfg_playback_mode, code);
    } else {
        int k;
        if (paged_rows_key(code, 3, &playback_prev, &playback_next, playback_rows, &playback_page, &k))
            playback_rows_fill();
        else if (k >= 0 && playback_page * MENU_ROWS + k < demo_count)
            playback_start(playback_page * MENU_ROWS + k);
    }
}

void menu_draw_playback(void)
{
    float pen[2], scale[2];
    menu_page_begin("Playback Race", pen, scale);
    menu_button_draw(&playback_back, menu_item == 0, pen, scale, ui_item_width, 0.5f);
    ui_translate(pen, scale, 21.9933f, 0);
    menu_choice_draw(&cfg_playback_mode, menu_item == 1, pen, scale, 20.3333f, 0, 0.5f);
    // Takes back the move to the mode choice and leaves the 0.33 margin of the full-width rows.
    ui_translate(pen, scale, 0.33f - 21.9933f, -2);
    draw_paged_rows(&playback_prev, playback_rows, &playback_next, 3, pen, scale);
    ui_end();
}

// List chooser.

void menu_key_chooser(int code)
{
    rows_navigate(code, chooser_rows, 2);
    if (menu_item == 0) {
        if (menu_button_activated(&chooser_cancel, code))
            menu_open(chooser_return_screen);
    } else {
        int k;
        if (paged_rows_key(code, 2, &chooser_prev, &chooser_next, chooser_rows, &chooser_page, &k)) {
            chooser_rows_fill();
        } else if (k >= 0 && chooser_list && chooser_page * MENU_ROWS + k < chooser_list->count) {
            // The row becomes an index into the whole list: with 20 rows, row 3 of page 2 is entry
            // 43. The opening page reads it from the list's current field.
            chooser_list->current = chooser_page * MENU_ROWS + k;
            menu_open(chooser_return_screen);
        }
    }
}

void menu_draw_chooser(void)
{
    float pen[2], scale[2];
    menu_page_begin(chooser_title, pen, scale);
    menu_button_draw(&chooser_cancel, menu_item == 0, pen, scale, ui_item_width, 0.5f);
    ui_translate(pen, scale, 0.33f, -2);
    draw_paged_rows(&chooser_prev, chooser_rows, &chooser_next, 2, pen, scale);
    ui_end();
}
