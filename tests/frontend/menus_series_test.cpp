// tests/frontend/menus_series_test.cpp: the Points Series pages and the events they start on
// "testfield".
#include "../race/race_world.h"
#include "menu_fixture.h"
#include "../race/series_fixture.h"
#include "frontend/menus_series.h"
#include "frontend/race_lists.h"
#include "bike/bike.h"
#include "core/search_path.h"
#include "core/heap_sort.h"
#include "race/race.h"
#include "track/track.h"
#include "../test_env.h"
#include <cstring>
#include <string>

// A small series file is written to the user folder, loaded, and then ridden and reset through the
// series pages. Its single opponent is rider index 0 and the player is index 1, the order used in
// the positions arrays. Positions count from 0, so 0 is the winner. Events below completed have
// been ridden, and series_active names the series whose race counts, or is -1 for practice or
// none. Tests that need no race work directly on the grid table, the sort order and the text of
// the round cells.
static const char *TRACK_IDS[] = {"rabbithill", "testfield", nullptr};
static const char *TRACK_NAMES[] = {"Rabbit Hill", "Test Field"};

// One line of 40 values falling by one from first and never below 0: points(5) gives 5 4 3 2 1 and
// then 35 zeros.
static std::string points(int first)
{
    std::string s;
    for (int i = 0; i < 40; i++)
        s += std::to_string(first - i > 0 ? first - i : 0) + " ";
    return s + "\n";
}

struct series_menus : race_world {
    void SetUp() override
    {
        race_world::SetUp();
        if (IsSkipped())
            return;
        menu_test_bind();
        track_ids = TRACK_IDS;
        track_names = TRACK_NAMES;
        track_choice.names = TRACK_NAMES;
        track_choice.count = 2;
        track_choice.current = 0;
        // One opponent, rider 20; two one-event rounds on testfield.
        std::string text = "\"Duel\" 1 Novice 20 2\n";
        for (int k = 0; k < 2; k++)
            text += "\"Heat " + std::to_string(k + 1) + "\" testfield 2 4\n" + points(10) + points(5);
        test_write_file(std::string(search_path_user_folder()) + "duel.series", text);
        // Reads the folder, so the file has to be written first. It also fills series_rows, which
        // the tests use without another call.
        series_load_all();
        ASSERT_GE(series_count, 1);  // with the game's own series after it
        ASSERT_STREQ(series_list[0].title, "Duel");
    }
    const series &duel() { return series_list[0]; }
};

// Returns text even for an empty gate, so a failed comparison prints "(none)" instead of meeting a
// null pointer.
static const char *number_at(int gate) { return bike_slots[gate] ? bike_get_number(bike_slots[gate]) : "(none)"; }

TEST_F(series_menus, entering_the_next_event_from_the_list_starts_a_counted_race_once)
{
    EXPECT_STREQ(series_rows[0].label, "Duel");
    // The list must not fill the page, or there would be no empty row after the last series to
    // look at.
    ASSERT_LT(series_count, SERIES_PAGE_ROWS);
    EXPECT_EQ(series_rows[series_count].label, nullptr);
    menu_open(MENU_SERIES_LIST);
    keys({DOWN});
    EXPECT_EQ(menu_item, 2);  // "Prev Page" is hidden on the first page
    // Row i is item i + 2. From row 0 the last series is series_count - 1 presses away, so the
    // final press has nowhere to go.
    for (int i = 0; i < series_count; i++)
        keys({DOWN});
    EXPECT_EQ(menu_item, 1 + series_count);  // empty rows and "Next Page" too: the walk turns back
    // One press fewer reaches item 2, and the last one passes over the hidden item 1 to item 0.
    for (int i = 0; i < series_count; i++)
        keys({UP});
    EXPECT_EQ(menu_item, 0);
    keys({DOWN, ENTER});
    ASSERT_EQ(menu_screen, MENU_SERIES);
    EXPECT_EQ(series_selected, 0);
    keys({DOWN, ENTER});
    EXPECT_EQ(menu_screen, MENU_NONE);
    EXPECT_EQ(series_active, 0);
    EXPECT_EQ(series_event_active, 0);
    EXPECT_STREQ(current_track, "testfield");
    EXPECT_EQ(race_laps, 4);
    // 2 minutes at 128 ticks a second, 15360.
    EXPECT_EQ(race_time_limit, 2 * 60 * 128);
    EXPECT_STREQ(number_at(0), "20");
    EXPECT_EQ(slot_control[0], CONTROL_ROBOT);
    ASSERT_NE(bike_slots[1], nullptr);
    EXPECT_EQ(slot_control[1], CONTROL_LOCAL);
    // Moves the clock on, so that a second start, which would set it back, could not go unnoticed.
    race_tick += 50;
    int tick = race_tick;

    // Pressed again while that race runs: nothing.
    menu_open(MENU_SERIES);
    keys({DOWN, ENTER});
    EXPECT_EQ(menu_screen, MENU_SERIES);
    EXPECT_EQ(race_tick, tick);
}

TEST_F(series_menus, a_later_event_starts_from_the_pick_order_and_reset_points_restores_the_first_grid)
{
    series &s = series_list[0];
    s.completed = 1;
    s.events[0].positions[0] = 1;  // the opponent came last
    s.events[0].positions[1] = 0;  // the player won
    ASSERT_EQ(series_start_event(), 1);
    EXPECT_EQ(series_active, -1);  // practice: not counted
    // After a ridden event the grid follows its result: the opponent, who came last, gets gate 7
    // and the player, who won, gate 9, instead of gates 1 and 2.
    EXPECT_STREQ(number_at(6), "20");
    ASSERT_NE(bike_slots[8], nullptr);
    EXPECT_EQ(slot_control[8], CONTROL_LOCAL);
    EXPECT_EQ(bike_slots[0], nullptr);

    menu_open(MENU_SERIES);
    // Item 3 resets the points. With completed at 0 there is no earlier result to go by, so the
    // first grid returns.
    keys({DOWN, DOWN, DOWN, ENTER});
    EXPECT_EQ(duel().completed, 0);
    ASSERT_EQ(series_start_event(), 1);
    EXPECT_STREQ(number_at(0), "20");
    EXPECT_EQ(slot_control[1], CONTROL_LOCAL);
}

TEST_F(series_menus, practice_on_a_finished_series_closes_the_menu_and_starts_nothing)
{
    // The series has two events, so 2 means none is left to start.
    series_list[0].completed = 2;
    EXPECT_EQ(series_start_event(), 0);
    menu_open(MENU_SERIES);
    keys({DOWN, DOWN, ENTER});
    // Practice closes the menu even though nothing was started; the missing bikes below show that
    // no race was set up.
    EXPECT_EQ(menu_screen, MENU_NONE);
    for (int i = 0; i < MAX_RIDERS; i++)
        EXPECT_EQ(bike_slots[i], nullptr) << i;
    menu_open(MENU_SERIES);
    keys({DOWN, ENTER});  // entering a finished series starts nothing either
    EXPECT_EQ(series_active, -1);
}

TEST(series_order, large_fields_start_from_the_middle_and_equal_totals_keep_the_lower_index)
{
    // The previous last place takes the 11th gate, then the 10th and 12th outwards; the 21st pick
    // is the 21st gate.
    EXPECT_EQ(series_grid_order_large[0], 10);
    EXPECT_EQ(series_grid_order_large[1], 9);
    EXPECT_EQ(series_grid_order_large[2], 11);
    EXPECT_EQ(series_grid_order_large[20], 20);
    // Counts how often each gate is handed out. Anything but 1 would put two riders at one gate
    // and leave another unused.
    int seen[40] = {};
    for (int g : series_grid_order_large)
        seen[g]++;
    for (int g = 0; g < 40; g++)
        EXPECT_EQ(seen[g], 1) << g;
    // Each row is a rider and a total. The order is 12, 10, 10, 4; riders 3 and 2 are tied and
    // listed the wrong way round, and since a heap sort does not keep the order of equal rows, the
    // comparison itself has to put 2 first.
    series_standings_row rows[4] = {{3, 10}, {0, 4}, {2, 10}, {1, 12}};
    heap_sort(rows, 4, sizeof rows[0], series_standings_compare);
    int want[4] = {1, 2, 3, 0};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(rows[i].rider, want[i]) << i;
}

TEST(series_hover, the_series_pages_offer_their_own_items_to_the_mouse)
{
    EXPECT_EQ(menu_hover_lists[MENU_SERIES_LIST], menu_series_list_hover);
    EXPECT_EQ(menu_hover_lists[MENU_SERIES], menu_series_hover);
    int n = 0;
    while (menu_series_list_hover[n])
        n++;
    EXPECT_EQ(n, 23);
}

TEST(series_cells, each_round_shows_its_points_and_the_places_behind_them)
{
    series s;
    series_event events[4];
    // Only the event that closes a round carries points, so events 0 and 2 get them here and event
    // 1 has none.
    series_fixture(&s, events, 4, 1);
    events[0].series_points[0] = 20;  // round 1: event 0
    events[0].series_points[1] = 15;
    events[2].series_points[0] = 20;  // round 2: events 1 and 2; round 3: event 3
    events[2].series_points[1] = 15;
    events[0].positions[0] = 1;
    events[0].round_ranks[0] = 1;
    events[1].positions[0] = 0;
    events[2].positions[0] = 1;
    events[2].round_ranks[0] = 0;
    char text[64];
    // The cells are for rider 0. After one event, round rank 1 earns 15 and position 1 prints as
    // place 2: "15 (2)". With two events ridden, round 2 is half done, so its points are still "-"
    // and its places are "1-". After the third, rank 0 earns 20 and the places read "1-2".
    struct { int completed, first, count; const char *want; } cases[] = {
        {0, 0, 1, "-"},
        {1, 0, 1, "15 (2)"},
        {1, 1, 2, "-"},
        {2, 1, 2, "- (1-)"},
        {3, 1, 2, "20 (1-2)"},
        {3, 3, 1, "-"},
    };
    for (auto &c : cases) {
        s.completed = c.completed;
        series_round_text(&s, c.first, c.count, 0, text, sizeof text);
        EXPECT_STREQ(text, c.want) << c.completed << " " << c.first;
    }
}

TEST_F(series_menus, the_series_page_draws_its_buttons_where_the_mouse_finds_them)
{
    series &s = series_list[0];
    s.completed = 1;
    s.events[0].positions[0] = 1;
    s.events[0].positions[1] = 0;
    // Works out the round ranks from the positions, so it comes after they are set and before the
    // page is drawn.
    series_rank_rounds(&s);
    menu_open(MENU_SERIES);
    menu_draw();
    for (int i = 0; i < 4; i++) {
        const ui_rect *r = menu_series_hover[i];
        EXPECT_LT(r->x0, r->x1) << i;
        EXPECT_GE(r->x0, 0) << i;
    }
    mouse_at(menu_series_hover[3], 2, 2);
    // The highlight is set by hand because no menu_hover call follows the mouse here.
    menu_item = 3;
    keys({CLICK});
    EXPECT_EQ(s.completed, 0);
    menu_open(MENU_SERIES_LIST);
    menu_draw();
    EXPECT_LT(series_rows[0].rect.x0, series_rows[0].rect.x1);
}

TEST_F(series_menus, the_game_data_hold_a_default_series_over_the_default_tracks)
{
    const series *cup = nullptr;
    // Looked up by title, since its place in the list depends on what else was loaded.
    for (int i = 0; i < series_count; i++)
        if (strcmp(series_list[i].title, "Rabbit Hill Cup") == 0)
            cup = &series_list[i];
    ASSERT_NE(cup, nullptr);
    EXPECT_EQ(cup->opponents, 5);
    EXPECT_EQ(cup->skill, 1);
    ASSERT_EQ(cup->event_count, 6);
    // The track is an index into the fixture's track_ids, so 1 is "testfield".
    EXPECT_EQ(cup->events[1].track, 1);
    EXPECT_EQ(cup->events[1].series_points[0], 0);  // its round closes with the next event
    EXPECT_NE(cup->events[2].series_points[0], 0);
}

TEST_F(series_menus, a_counted_race_left_for_practice_still_counts_as_ridden)
{
    menu_open(MENU_SERIES);
    keys({DOWN, ENTER});
    ASSERT_EQ(series_active, 0);
    menu_open(MENU_SERIES);
    // Item 2 is practice. Starting it resets the race, and that is when the unfinished one is
    // entered in the results.
    keys({DOWN, DOWN, ENTER});  // the reset records the abandoned race first
    EXPECT_EQ(duel().completed, 1);
    EXPECT_EQ(series_active, -1);
    EXPECT_EQ(duel().events[0].positions[1], 1);  // the player had not finished: last
    EXPECT_EQ(duel().events[0].positions[0], 0);
    // The result is already in the user folder at this point, without leaving the series or the
    // game.
    EXPECT_EQ(test_read_file(std::string(search_path_user_folder()) + "duel.series_standings"), "1 2 \n");
}
