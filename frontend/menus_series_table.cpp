// frontend/menus_series_table.cpp: the series page, its standings table in blocks of rounds.
#include <cstdio>
#include <cstring>
#include "frontend/menus_series.h"
#include "frontend/menu.h"
#include "frontend/menu_pages.h"
#include "frontend/settings.h"
#include "core/heap_sort.h"
#include "gfx/font.h"
#include "gfx/gl_ext.h"

// Draws the page of the selected series: its buttons, a line naming the next event or the final
// standings, and the points table. Nothing is stored between frames; the events are split into
// rounds, points are added up from the results and the riders are sorted anew at each drawing.
// Rounds are shown in blocks stacked downwards, and results count only for events before the
// series' completed count.
static const int ROUNDS_PER_BLOCK = 8;
// Number and total take 3 units each and eight rounds 6 each, 54 in all, which fits within the
// width.
static const float TABLE_WIDTH = 57.0f;

struct series_round {
    int first, count;  // its events
};

// Higher totals come first and ties go to the lower rider index. Different riders never compare
// equal, so tied rows keep a fixed order whatever the sort does with equals.
int series_standings_compare(const void *a, const void *b)
{
    const series_standings_row *x = (const series_standings_row *)a, *y = (const series_standings_row *)b;
    if (x->total != y->total)
        return x->total > y->total ? -1 : 1;
    return x->rider < y->rider ? -1 : x->rider > y->rider;
}

// A round runs up to and including an event that closes one; trailing events form the last.
static int split_rounds(const series *s, series_round *rounds)
{
    int n = 0, first = 0;
    for (int k = 0; k < s->event_count; k++)
        if (s->events[k].series_points[0] != 0 || k + 1 == s->event_count) {
            // Five events with points on events 1 and 3 give {0, 2}, {2, 2} and {4, 1}. There can
            // be as many rounds as events, so the caller's array must hold event_count entries.
            rounds[n++] = {first, k - first + 1};
            first = k + 1;
        }
    return n;
}

// Points come from the closing event alone, whose round_ranks pick the entry in its points table.
// A round still being ridden, one without points and a rank outside the table all give 0.
static int round_points(const series *s, const series_round &r, int rider)
{
    int last = r.first + r.count - 1;
    const series_event *e = &s->events[last];
    if (last >= s->completed || e->series_points[0] == 0)
        return 0;
    int rank = e->round_ranks[rider];
    return rank >= 0 && rank < SERIES_MAX_RIDERS ? e->series_points[rank] : 0;
}

void series_round_text(const series *s, int first, int count, int rider, char *out, int size)
{
    series_round r = {first, count};
    // A round without a finished event shows just "-". A finished single event with points shows
    // points and rank, as in "25 (1)".
    if (r.first >= s->completed) {
        snprintf(out, (size_t)size, "-");
        return;
    }
    int last = r.first + r.count - 1;
    int done = last < s->completed;
    const series_event *closing = &s->events[last];
    if (r.count == 1 && closing->series_points[0] != 0) {
        snprintf(out, (size_t)size, "%d (%d)", round_points(s, r, rider), closing->round_ranks[rider] + 1);
        return;
    }
    // Longer rounds list the place in each event: "22 (1-3)" when finished, "- (1-)" after the
    // first of two. snprintf returns the length it wanted, which may exceed the buffer, so n is
    // tested against size before each further write.
    int n = done ? snprintf(out, (size_t)size, "%d (", round_points(s, r, rider)) : snprintf(out, (size_t)size, "- (");
    for (int k = r.first; k <= last && k < s->completed && n < size; k++)
        n += snprintf(out + n, (size_t)(size - n), k > r.first ? "-%d" : "%d", s->events[k].positions[rider] + 1);
    if (n < size)
        snprintf(out + n, (size_t)(size - n), done ? ")" : "-)");
}

static void draw_block(const series *s, const series_round *rounds, int first, int end)
{
    ui_fill_rect(0, 0, 0, 0.5f, 0, 1, TABLE_WIDTH, 0);
    text_draw_centred(1, 1, 1, 1, 0, 3, "No.");
    text_draw_centred(1, 1, 1, 1, 3, 6, "Total");
    char text[160];
    for (int r = first; r < end; r++) {
        float x = 6.0f + 6.0f * (float)(r - first);
        snprintf(text, sizeof text, "Rd %d", r + 1);
        text_draw_centred(1, 1, 1, 1, x, x + 6.0f, text);
    }
    series_standings_row rows[SERIES_MAX_RIDERS];
    int riders = s->opponents + 1;
    for (int i = 0; i < riders; i++) {
        rows[i] = {i, 0};
        // Sums from round 0 and not from first, so each block shows, and is sorted by, the running
        // total up to its own last round.
        for (int r = 0; r < end; r++)
            rows[i].total += round_points(s, rounds[r], i);
    }
    heap_sort(rows, riders, sizeof rows[0], series_standings_compare);
    glTranslatef(0, -1, 0);
    for (int j = 0; j < riders; j++) {
        int i = rows[j].rider;
        if (j % 2 == 1)
            ui_fill_rect(1, 1, 1, 0.25f, 0, 1, TABLE_WIDTH, 0);
        // The player has no entry in opponent_numbers, so the number comes from the settings, or
        // is blank when unset.
        if (i == s->opponents) {
            text_draw_centred(0.75f, 0.75f, 1, 1, 0, 3, cfg_number.text ? cfg_number.text : "");
        } else {
            snprintf(text, sizeof text, "%d", s->opponent_numbers[i]);
            text_draw_centred(1, 1, 1, 1, 0, 3, text);
        }
        for (int r = first; r < end; r++) {
            float x = 6.0f + 6.0f * (float)(r - first);
            series_round_text(s, rounds[r].first, rounds[r].count, i, text, sizeof text);
            text_draw_centred(1, 1, 1, 1, x, x + 6.0f, text);
        }
        snprintf(text, sizeof text, "%d", rows[j].total);
        text_draw_centred(1, 1, 1, 1, 3, 6, text);
        // Each row is drawn at the same coordinates and the origin moves down instead, ending just
        // below the block for the next one.
        glTranslatef(0, -1, 0);
    }
}

static void draw_standings(const series *s)
{
    series_round rounds[SERIES_MAX_EVENTS];
    // split_rounds can fill one entry per event, so a longer series gets no table rather than
    // overrunning the array.
    if (s->event_count > SERIES_MAX_EVENTS)
        return;
    int count = split_rounds(s, rounds);
    // Ten rounds give the blocks 0 to 7 and 8 to 9, half a row apart.
    for (int first = 0; first < count; first += ROUNDS_PER_BLOCK) {
        int end = first + ROUNDS_PER_BLOCK < count ? first + ROUNDS_PER_BLOCK : count;
        draw_block(s, rounds, first, end);
        if (end >= count)
            break;
        glTranslatef(0, -0.5f, 0);
    }
}

void menu_draw_series(void)
{
    // Without a valid selection the list page is opened and nothing is drawn in this call.
    if (series_selected < 0 || series_selected >= series_count) {
        menu_open(MENU_SERIES_LIST);
        return;
    }
    const series *s = &series_list[series_selected];
    float pen[2], scale[2];
    menu_page_begin(s->title, pen, scale);
    menu_button *buttons = series_page_buttons();
    for (int i = 0; i < 4; i++) {
        if (i > 0)
            ui_translate(pen, scale, 0, -MENU_ROW_STEP);
        if (i != 1)
            menu_button_draw(&buttons[i], menu_item == i, pen, scale, ui_item_width, 0.5f);
        else if (menu_item == 1)
            menu_button_draw_coloured(&buttons[i], pen, scale, ui_item_width, 0.5f,
                                      ui_colour_start_selected_text, ui_colour_start_selected);
        else
            menu_button_draw_coloured(&buttons[i], pen, scale, ui_item_width, 0.5f, ui_colour_start_text,
                                      ui_colour_start);
    }
    glTranslatef(2.3333f, -2.0f, 0);
    ui_fill_rect(0, 0, 0, 0.5f, 0, 1, 38, 0);
    char text[1100];
    // After the last event, completed equals event_count and there is no next entry to read. The
    // limit of 900 characters leaves room in the buffer for the fixed words.
    if (s->completed < s->event_count)
        snprintf(text, sizeof text, "Next Event: %.900s", s->events[s->completed].name);
    else
        snprintf(text, sizeof text, "%.900s Final Standings", s->title);
    text_draw_centred(1, 1, 1, 1, 0, 38, text);
    // Scaled by two thirds, the 57 units of the table match the 38 of the title bar above.
    glScalef(2.0f / 3.0f, 2.0f / 3.0f, 1);
    glTranslatef(0, -1, 0);
    draw_standings(s);
    ui_end();
}
