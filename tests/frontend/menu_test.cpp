// tests/frontend/menu_test.cpp: keys and the mouse on the menu pages, page switches, the
// paged lists and the quit screen.
#include "menu_fixture.h"
#include "../gfx/gl_fixture.h"
#include "frontend/controls.h"
#include "frontend/menu_pages.h"
#include "frontend/menus_race.h"
#include "frontend/race_lists.h"
#include "frontend/settings.h"
#include <gtest/gtest.h>

// Key codes go through menu_handle_key, and the outcome is read from the menu's globals:
// menu_item, menu_screen, menu_screen_changed and quit_requested. The mouse tests draw the page in
// a GL window first, because drawing gives the items the rectangles that menu_hover and a click
// compare with cursor_x and cursor_y. No frame loop runs here, so a test that needs
// menu_screen_changed raised or cleared does it by hand. The globals outlive a test, so each test
// sets the ones it relies on, largely through menu_test_bind.
TEST(menu_keys, up_and_down_stay_on_the_page_and_enter_opens_the_chosen_page)
{
    menu_test_bind();
    menu_open(MENU_MAIN);
    keys({UP});
    EXPECT_EQ(menu_item, 0);
    keys({DOWN, DOWN, DOWN});
    EXPECT_EQ(menu_item, 3);
    // From item 3, twelve more presses would reach 15; the highlight stops at 8, the last item,
    // instead of wrapping to the top.
    for (int i = 0; i < 12; i++)
        keys({DOWN});
    EXPECT_EQ(menu_item, 8);
    keys({UP, UP, UP, UP, UP, UP, UP, UP});
    EXPECT_EQ(menu_item, 0);
    keys({ENTER});
    EXPECT_EQ(menu_screen, MENU_NEW_RACE);
    EXPECT_EQ(menu_item, 0);
}

TEST(menu_keys, a_key_that_switched_pages_does_not_act_on_the_new_page)
{
    menu_test_bind();
    menu_open(MENU_MAIN);
    keys({ENTER});
    ASSERT_EQ(menu_screen, MENU_NEW_RACE);
    // The frame loop notices the page change before the next event of the frame.
    menu_screen_changed = 1;
    // Item 0 of this page leads back to the main menu, so a first Enter that got through would
    // show as a changed menu_screen.
    keys({ENTER, DOWN, ENTER});
    EXPECT_EQ(menu_screen, MENU_NEW_RACE);
    EXPECT_EQ(menu_item, 0);
    menu_screen_changed = 0;
    keys({ENTER});
    EXPECT_EQ(menu_screen, MENU_MAIN);
}

TEST(menu_keys, quit_asks_for_one_more_key_and_the_choosing_key_is_not_it)
{
    menu_test_bind();
    menu_open(MENU_MAIN);
    menu_item = 8;
    keys({ENTER});
    EXPECT_EQ(menu_screen, MENU_QUIT);
    // Choosing Quit raises menu_screen_changed within the key call itself, so the Enter that
    // follows is ignored until the flag is cleared.
    EXPECT_EQ(menu_screen_changed, 1);
    keys({ENTER});
    EXPECT_EQ(quit_requested, 0);
    menu_screen_changed = 0;
    keys({MENU_CODE_HELD});  // a drag ends the game as a key does
    EXPECT_EQ(quit_requested, 1);
}

TEST(menu_pages, every_page_of_the_main_menu_leads_back_to_it)
{
    menu_test_bind();
    // Item 8 is left out: it opens the quit page, where the next key ends the game.
    for (int item = 0; item < 8; item++) {
        menu_open(MENU_MAIN);
        menu_item = item;
        keys({ENTER});
        ASSERT_NE(menu_screen, MENU_MAIN) << item;
        // The two UPs bring the highlight to item 0, the way back, even on a page that opens with
        // a lower item highlighted.
        keys({UP, UP, ENTER});
        EXPECT_EQ(menu_screen, MENU_MAIN) << item;
    }
}

// Main menu drawn once, so its buttons have rectangles.
static const ui_rect *main_button(int i)
{
    // Opening the page also puts menu_item back to 0, so a caller that wants another highlight
    // sets it after this call.
    menu_open(MENU_MAIN);
    menu_draw();
    return menu_hover_lists[MENU_MAIN][i];
}

TEST(menu_mouse, a_click_acts_only_strictly_inside_a_button)
{
    GL_TEST_WINDOW();
    menu_test_bind();
    const ui_rect *r = main_button(3);
    // At least 3 pixels each way, so that an offset of 1 is strictly inside.
    ASSERT_LT(r->x0 + 2, r->x1);
    ASSERT_LT(r->y0 + 2, r->y1);
    int mid = (r->y1 - r->y0) / 2;
    // Offsets count from the top-left corner: 0 and the full width or height land on the edges,
    // which are outside, while 1 is the first pixel that counts.
    struct { int dx, dy, opens; } cases[] = {
        {0, mid, 0}, {r->x1 - r->x0, mid, 0}, {5, 0, 0}, {5, r->y1 - r->y0, 0}, {1, mid, 1}, {5, 1, 1}};
    for (auto &c : cases) {
        // Reopened and redrawn for each case, because an accepted click has left for the Time
        // Trial page.
        const ui_rect *b = main_button(3);
        menu_item = 3;  // Enter and space act wherever the mouse is; a click only inside
        mouse_at(b, c.dx, c.dy);
        keys({CLICK});
        EXPECT_EQ(menu_screen, c.opens ? MENU_TIME_TRIAL : MENU_MAIN) << c.dx << "," << c.dy;
    }
}

TEST(menu_mouse, hover_selects_on_movement_only_and_not_while_a_binding_is_captured)
{
    GL_TEST_WINDOW();
    menu_test_bind();
    const ui_rect *r = main_button(2);
    mouse_at(r, 3, 3);
    menu_hover();
    EXPECT_EQ(menu_item, 2);
    keys({DOWN, DOWN});
    menu_hover();  // resting over item 2
    EXPECT_EQ(menu_item, 4);
    // One pixel of movement, still within item 2, is enough for the mouse to take the highlight
    // back from the keys.
    cursor_x++;
    menu_hover();
    EXPECT_EQ(menu_item, 2);
    menu_binding row = {};
    binding_watch_row = &row;
    mouse_at(main_button(6), 3, 3);
    menu_hover();
    EXPECT_EQ(menu_item, 0);  // main_button reopened the page
    binding_watch_row = nullptr;
    // The mouse has not moved since the call made during the capture, yet item 6 is selected now:
    // a blocked menu_hover does not use up the movement.
    menu_hover();
    EXPECT_EQ(menu_item, 6);
    mouse_at(r, 0, 3);  // on the edge of item 2: outside every button
    menu_hover();
    EXPECT_EQ(menu_item, 6);
}

TEST(menu_mouse, dragging_across_a_number_bar_changes_it_while_moving_only_highlights)
{
    GL_TEST_WINDOW();
    menu_test_bind();
    menu_open(MENU_NEW_RACE);
    menu_draw();
    menu_item = 6;  // "Laps"
    // A start value of 5 differs from both ends of the range, so each drag has to change it.
    cfg_laps.value = 5;
    int y = (cfg_laps.rect.y0 + cfg_laps.rect.y1) / 2;
    cursor_y = y;
    cursor_x = cfg_laps.bar_x0;
    keys({MENU_CODE_HELD});
    EXPECT_EQ(cfg_laps.value, 0);
    cursor_x = cfg_laps.bar_x1 - 1;  // the bar ends on the item's own edge
    keys({MENU_CODE_HELD});
    EXPECT_EQ(cfg_laps.value, 50);
    // The middle of the bar would give a value near 25 if hovering set it; the value stays 50.
    cursor_x = (cfg_laps.bar_x0 + cfg_laps.bar_x1) / 2;
    menu_hover();
    EXPECT_EQ(menu_item, 6);
    EXPECT_EQ(cfg_laps.value, 50);
}

static const char *const DEMOS[] = {"a", "b", "c"};
static const char *const DEMO_FILES[] = {"demos/a.qvdemo", "demos/b.qvdemo", "demos/c.qvdemo"};

TEST(menu_lists, the_highlight_passes_over_empty_rows)
{
    menu_test_bind();
    demo_names = (const char **)DEMOS;
    demo_paths = (const char **)DEMO_FILES;
    demo_count = 3;
    playback_page = 0;
    // Builds the rows from the demo list, demo_count and playback_page, so those are set first.
    playback_rows_fill();
    menu_open(MENU_PLAYBACK);
    menu_item = 5;  // the third demo, the last filled row
    keys({DOWN});
    // Row i is item i + 3. Rows 3 to 19 are empty, so one press goes from item 5 past items 6 to
    // 22 to "Next Page" at 23.
    EXPECT_EQ(menu_item, 23);
    keys({DOWN});
    EXPECT_EQ(menu_item, 23);
    keys({UP});
    EXPECT_EQ(menu_item, 5);
    keys({ENTER});  // "Next Page" on the only page changes nothing
    menu_item = 23;
    keys({ENTER});
    EXPECT_EQ(playback_page, 0);
    EXPECT_STREQ(playback_rows[2].label, "c");
    // A null label marks an empty row, which is what the highlight skips.
    EXPECT_EQ(playback_rows[3].label, nullptr);
}

TEST(menu_lists, the_chooser_pages_through_its_list_and_returns_with_the_choice)
{
    menu_test_bind();
    static const char *names[45];
    static char texts[45][8];
    for (int i = 0; i < 45; i++) {
        snprintf(texts[i], sizeof texts[i], "t%d", i);
        names[i] = texts[i];
    }
    // The list has 45 names but starts with a count of 20, exactly one full page.
    menu_choice list = {"Track", names, 20, 3, {-1, -1, -1, -1}};
    menu_open(MENU_NEW_RACE);
    chooser_open(&list, "Choose Track");
    EXPECT_EQ(menu_screen, MENU_CHOOSER);
    menu_item = 22;
    keys({ENTER});  // 20 entries: one page
    EXPECT_EQ(chooser_page, 0);
    keys({UP});
    EXPECT_EQ(menu_item, 21);
    keys({ENTER});
    // Row i of the chooser is item i + 2, so item 21 is entry 19, the last of the 20.
    EXPECT_EQ(list.current, 19);
    EXPECT_EQ(menu_screen, MENU_NEW_RACE);
    EXPECT_EQ(menu_item, 0);

    list.count = 45;
    chooser_open(&list, "Choose Track");
    menu_item = 22;
    // 45 entries make pages of 20, 20 and 5. The page goes 0, 1, 2 and stays at 2, which begins at
    // entry 40, so its row 4 is t44.
    keys({ENTER, ENTER, ENTER});  // clamped at the last page
    EXPECT_EQ(chooser_page, 2);
    EXPECT_STREQ(chooser_rows[4].label, "t44");
    EXPECT_EQ(chooser_rows[5].label, nullptr);
    menu_item = 0;
    keys({ENTER});  // Cancel leaves the choice alone
    EXPECT_EQ(list.current, 19);
    EXPECT_EQ(menu_screen, MENU_NEW_RACE);
}

TEST(menu_lists, the_track_item_opens_the_chooser_or_steps_with_left_and_right)
{
    menu_test_bind();
    static const char *ids[] = {"rabbithill", "testfield"};
    track_ids = (const char **)ids;
    track_choice.names = ids;
    track_choice.count = 2;
    track_choice.current = 0;
    menu_open(MENU_TIME_TRIAL);
    // Item 2 is the track. Left and Right change it in place, while a click or Enter is for the
    // full list.
    keys({DOWN, DOWN});
    keys({RIGHT});
    EXPECT_EQ(track_choice.current, 1);
    EXPECT_STREQ(track_choice_id(), "testfield");
    EXPECT_EQ(menu_screen, MENU_TIME_TRIAL);
    cursor_x = cursor_y = -5;  // the click opens the chooser wherever the mouse is
    keys({CLICK});
    EXPECT_EQ(menu_screen, MENU_CHOOSER);
    EXPECT_STREQ(chooser_title, "Choose Track");
    // The chooser remembers the page it was opened from, since both New Race and Time Trial use
    // it.
    EXPECT_EQ(chooser_return_screen, MENU_TIME_TRIAL);
}

TEST(menu_lists, a_track_id_gives_its_label_in_the_track_choice)
{
    static const char *ids[] = {"rabbithill", "testfield"};
    static const char *names[] = {"Rabbit Hill", "Test Field"};
    track_ids = ids;
    track_names = names;
    // track_ids and track_names run in parallel: "testfield" is found at index 1, and index 1 of
    // the names is the label. An id that is not found, or a null one, gives null.
    track_choice.names = names;
    track_choice.count = 2;
    EXPECT_STREQ(track_name_of("testfield"), "Test Field");
    EXPECT_EQ(track_name_of("nowhere"), nullptr);
    EXPECT_EQ(track_name_of(nullptr), nullptr);
}

TEST(menu_draw, every_page_draws_without_gl_errors)
{
    GL_TEST_WINDOW();
    menu_test_bind();
    static const char *ids[] = {"rabbithill"};
    track_choice.names = ids;
    track_choice.count = 1;
    // Gives the chooser page a list and a title before the loop draws it.
    chooser_open(&track_choice, "Choose Track");
    for (int page = 0; page < MENU_PAGES; page++) {
        // Set directly, so that the pages are drawn without going through menu_open.
        menu_screen = page;
        menu_draw();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << page;
    }
}
