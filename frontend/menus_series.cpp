// frontend/menus_series.cpp: the Points Series list and the series page's buttons; the
// standings table is drawn in menus_series_table.cpp.
#include "frontend/menus_series.h"
#include "frontend/menu.h"
#include "frontend/menu_pages.h"
#include "frontend/race_lists.h"
#include "frontend/settings.h"
#include "bike/physics_world.h"
#include "gfx/font.h"
#include "race/race.h"
#include "race/race.h"
#include "race/race_reset.h"

// Runs the paged list of points series and the buttons of a single series' page, and starts the
// next race of the series picked. Keys reach the two key handlers, which first move menu_item and
// then act on it; picking a title sets series_selected, which the series page works from.
// series_start_event turns the progress of that series and its previous results into a line-up for
// race_reset. Code that changes series_page must refill the rows afterwards, since the drawing and
// the cursor both read the row labels to learn which items exist.
menu_button series_rows[SERIES_PAGE_ROWS];
// Start slots in picking order for fields of up to 15 riders. The large table serves bigger fields
// and fans out from slot 10 to 9, 11, 8, 12 and so on, then counts up from 20.
const int series_grid_order_small[15] = {6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34};
const int series_grid_order_large[40] = {10, 9,  11, 8,  12, 7,  13, 6,  14, 5,  15, 4,  16, 3,
                                         17, 2,  18, 1,  19, 0,  20, 21, 22, 23, 24, 25, 26, 27,
                                         28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};

// Item 0 is the back button, 1 Prev Page, 2 to 21 the titles and 22 Next Page, so row k is item k
// + 2. The hover list keeps the same order.
static const int LIST_PREV = 1, LIST_NEXT = 22;

static menu_button list_back = {"Back to Main Menu", {-1, -1, -1, -1}};
static menu_button list_prev = {"Prev Page", {-1, -1, -1, -1}};
static menu_button list_next = {"Next Page", {-1, -1, -1, -1}};
static menu_button series_buttons[4] = {{"Back to Points Series List", {-1, -1, -1, -1}},
                                        {"Enter Next Event", {-1, -1, -1, -1}},
                                        {"Practice Next Event", {-1, -1, -1, -1}},
                                        {"Reset Points", {-1, -1, -1, -1}}};

const ui_rect *const menu_series_list_hover[] = {
    &list_back.rect,       &list_prev.rect,       &series_rows[0].rect,  &series_rows[1].rect,
    &series_rows[2].rect,  &series_rows[3].rect,  &series_rows[4].rect,  &series_rows[5].rect,
    &series_rows[6].rect,  &series_rows[7].rect,  &series_rows[8].rect,  &series_rows[9].rect,
    &series_rows[10].rect, &series_rows[11].rect, &series_rows[12].rect, &series_rows[13].rect,
    &series_rows[14].rect, &series_rows[15].rect, &series_rows[16].rect, &series_rows[17].rect,
    &series_rows[18].rect, &series_rows[19].rect, &list_next.rect,       nullptr};
const ui_rect *const menu_series_hover[] = {&series_buttons[0].rect, &series_buttons[1].rect,
                                            &series_buttons[2].rect, &series_buttons[3].rect, nullptr};

static int last_page(void)
{
    // Rounds up: 41 series at 20 a page give (41 + 19) / 20 = 3 pages, so the last is page 2. An
    // empty list still has page 0.
    int pages = (series_count + SERIES_PAGE_ROWS - 1) / SERIES_PAGE_ROWS;
    return (pages > 1 ? pages : 1) - 1;
}

void series_rows_fill(void)
{
    for (int k = 0; k < SERIES_PAGE_ROWS; k++) {
        int i = series_page * SERIES_PAGE_ROWS + k;
        series_rows[k].label = i >= 0 && i < series_count ? series_list[i].title : nullptr;
    }
}

// Tells whether the cursor must pass over an item. The back button is never hidden, so the walk in
// menu_key_series_list has a place to stop.
static int list_item_hidden(int item)
{
    if (item == LIST_PREV)
        return series_page <= 0;
    if (item == LIST_NEXT)
        return series_page >= last_page();
    if (item > LIST_PREV && item < LIST_NEXT)
        return series_rows[item - 2].label == nullptr;
    return 0;
}

void menu_draw_series_list(void)
{
    float pen[2], scale[2];
    menu_page_begin("Points Series", pen, scale);
    menu_button_draw(&list_back, menu_item == 0, pen, scale, ui_item_width, 0.5f);
    ui_translate(pen, scale, 0.33f, -2.0f);
    // A hidden item's rect is cleared because the hover list still points at it and it may hold a
    // place from an earlier page.
    if (series_page > 0)
        menu_button_draw(&list_prev, menu_item == LIST_PREV, pen, scale, MENU_FULL_WIDTH, 0.5f);
    else
        ui_rect_clear(&list_prev.rect);
    ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    for (int k = 0; k < SERIES_PAGE_ROWS; k++) {
        if (series_rows[k].label)
            menu_button_draw(&series_rows[k], menu_item == k + 2, pen, scale, MENU_FULL_WIDTH, 0.5f);
        else
            ui_rect_clear(&series_rows[k].rect);
        // The pen moves on past empty rows too, so Next Page stays in the same place on a short
        // page.
        if (k + 1 < SERIES_PAGE_ROWS)
            ui_translate(pen, scale, 0, -1.25f);
    }
    ui_translate(pen, scale, 0, -MENU_ROW_STEP);
    if (series_page < last_page())
        menu_button_draw(&list_next, menu_item == LIST_NEXT, pen, scale, MENU_FULL_WIDTH, 0.5f);
    else
        ui_rect_clear(&list_next.rect);
    ui_end();
}

static void change_page(int step)
{
    series_page += step;
    if (series_page > last_page())
        series_page = last_page();
    if (series_page < 0)
        series_page = 0;
    // Must follow the clamping, as the labels are taken from the final page.
    series_rows_fill();
}

void menu_key_series_list(int code)
{
    // With three titles on a single page, moving down from item 4 to 5 finds 5 to 22 hidden; at 22
    // the walk turns and ends on 4 again. It also moves the cursor off a page button that the last
    // page change has hidden.
    int direction = code == menu_nav_keys[MENU_NAV_UP] ? -1 : 1;
    menu_navigate(code, LIST_NEXT);
    // Hidden items are passed over; both ends turn the walk back.
    for (int guard = 0; guard < 2 * (LIST_NEXT + 1) && list_item_hidden(menu_item); guard++) {
        if (menu_item >= LIST_NEXT)
            direction = -1;
        else if (menu_item <= 0)
            direction = 1;
        menu_item += direction;
    }
    if (menu_item < 0)
        menu_item = 0;
    if (menu_item > LIST_NEXT)
        menu_item = LIST_NEXT;
    if (menu_item == 0) {
        if (menu_button_activated(&list_back, code))
            menu_open(MENU_MAIN);
    } else if (menu_item == LIST_PREV) {
        if (menu_button_activated(&list_prev, code))
            change_page(-1);
    } else if (menu_item == LIST_NEXT) {
        if (menu_button_activated(&list_next, code))
            change_page(1);
    } else if (menu_button_activated(&series_rows[menu_item - 2], code)) {
        // The index counts through the whole list: item 5 on page 1 is series 20 + 5 - 2 = 23.
        series_selected = series_page * SERIES_PAGE_ROWS + menu_item - 2;
        menu_open(MENU_SERIES);
        menu_item = 0;
    }
}

static void menu_close(void)
{
    menu_screen = MENU_NONE;
    menu_item = 0;
}

// Riders below the opponent count are robots, identified by their race number; the index equal to
// it is the player, who has no entry in opponent_numbers.
static int rider_slot_kind(const series *s, int rider)
{
    return rider == s->opponents ? SLOT_HUMAN : SLOT_ROBOT_NUMBER + s->opponent_numbers[rider];
}

int series_start_event(void)
{
    if (series_selected < 0 || series_selected >= series_count)
        return 0;
    series *s = &series_list[series_selected];
    if (s->completed >= s->event_count)
        return 0;
    const series_event *e = &s->events[s->completed];
    int n = s->opponents;
    int lineup[MAX_RIDERS];
    for (int i = 0; i < MAX_RIDERS; i++)
        lineup[i] = SLOT_EMPTY;
    // The first event has no results to go by, so rider i simply takes slot i.
    if (s->completed == 0) {
        for (int i = 0; i <= n; i++)
            lineup[i] = rider_slot_kind(s, i);
    } else {
        const int *order = n <= 14 ? series_grid_order_small : series_grid_order_large;
        const series_event *previous = &s->events[s->completed - 1];
        int pick = 0;
        // The previous last place picks first, its winner last.
        for (int p = n; p >= 0; p--)
            for (int r = 0; r <= n; r++) {
                // Places beyond the field count as last, and riders sharing a place pick in index
                // order. With four riders placed {0, 2, 1, 3}, rider 3 gets slot 6, rider 1 slot
                // 8, rider 2 slot 10 and the winner, rider 0, slot 12.
                int place = previous->positions[r] < n ? previous->positions[r] : n;
                if (place == p && pick <= n)
                    lineup[order[pick++]] = rider_slot_kind(s, r);
            }
    }
    // track_choice_id is read after the choice is set, so the order matters; without an id the
    // chosen track stays as it was.
    track_choice.current = e->track;
    const char *id = track_choice_id();
    if (id)
        race_chosen_track = id;
    if (race_online())
        menu_net_disconnect();
    // A track that fails to load starts no race, so nothing may be counted for it.
    return race_reset(lineup, 0, cfg_record.current == 1, (int)(e->minutes * 60 / tick_seconds), e->laps,
                      s->skill);
}

void menu_key_series(int code)
{
    menu_navigate(code, 3);
    if (!menu_button_activated(&series_buttons[menu_item], code))
        return;
    switch (menu_item) {
    case 0:
        menu_open(MENU_SERIES_LIST);
        break;
    case 1:
        if (series_selected == series_active)
            break;  // its counted race is still being ridden
        menu_close();
        if (series_start_event()) {
            // Set only once a race has started, and together with the event's index, so the two
            // describe the same counted race.
            series_active = series_selected;
            series_event_active = series_list[series_selected].completed;
        }
        break;
    case 2:
        menu_close();
        // Practice starts the same event, but this branch leaves series_active and
        // series_event_active alone.
        series_start_event();
        break;
    case 3:
        // Results stay in the events; the zero count alone makes the standings ignore them and the
        // next start use event 0.
        if (series_selected >= 0 && series_selected < series_count)
            series_list[series_selected].completed = 0;
        break;
    }
}

// The hover list points at the rects of these very buttons, so the page must draw this array and
// not a copy.
menu_button *series_page_buttons(void) { return series_buttons; }
