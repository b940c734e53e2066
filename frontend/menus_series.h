// frontend/menus_series.h: the Points Series list, the page of one series and the start of
// its next event.
#pragma once
#include "gfx/menu_items.h"
#include "race/series.h"

extern menu_button series_rows[SERIES_PAGE_ROWS];  // the page's titles; null label = none
extern const int series_grid_order_small[15];
extern const int series_grid_order_large[40];
extern const ui_rect *const menu_series_list_hover[];
extern const ui_rect *const menu_series_hover[];

struct series_standings_row {
    int rider;  // series rider index; the player is the series' opponent count
    int total;
};

void series_rows_fill(void);  // labels the rows with the titles of series_page
int series_standings_compare(const void *a, const void *b);
// The standings cell of a series rider for the round of events first..first + count - 1.
void series_round_text(const series *s, int first, int count, int rider, char *out, int size);
menu_button *series_page_buttons(void);  // the series page's four buttons

// Only the tests call these:
// 1 when a race was started, 0 when the selected series has no event left.
int series_start_event(void);
