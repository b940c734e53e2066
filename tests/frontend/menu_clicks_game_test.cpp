// tests/frontend/menu_clicks_game_test.cpp: the menus clicked as a player clicks them: the real
// pointer moved onto an item, or left where it rests, and the left button pressed there.
#include "frontend/frame_loop.h"
#include "frontend/menu.h"
#include "frontend/menu_pages.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "gfx/view_state.h"
#include "core/game_state.h"
#include "track/track.h"
#include "tests/frontend/game_keys.h"
#include "tests/display_fixture.h"
#include "tests/test_env.h"
#include <gtest/gtest.h>

// Moves the real pointer and waits until the game's cursor reads it.
static int point_at(int x, int y)
{
    return test_wait_until(
        [&] {
            SDL_WarpMouseInWindow(game_window->handle, x, y);
            SDL_Delay(5);
            frame_once(&game_loop);
            return cursor_x == x && cursor_y == y;
        },
        0);
}

static int centre_x(const ui_rect *r) { return (r->x0 + r->x1) / 2; }
static int centre_y(const ui_rect *r) { return (r->y0 + r->y1) / 2; }
static int inside(const ui_rect *r, int x, int y) { return r->x0 < x && x < r->x1 && r->y0 < y && y < r->y1; }

// A press and a release of the left button at (x, y), as X delivers them with no motion before.
static void click_at(int x, int y)
{
    for (int down : {1, 0}) {
        SDL_Event e;
        SDL_zero(e);
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(game_window->handle);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    game_frames_settle();
}

TEST(menu_clicks_game, a_click_acts_on_the_item_under_the_resting_pointer)
{
    SKIP_WITHOUT_DISPLAY();
    test_use_game_data();
    cfg_video_mode.current = 1;
    const char *args[] = {"qorvane", "--nosound", "--width", "400", "--height", "300"};
    ASSERT_EQ(game_start(6, const_cast<char **>(args)), -1);
    game_frames_settle();
    ASSERT_EQ(menu_screen, MENU_MAIN);
    const ui_rect *new_race = menu_main_hover[0];
    int x = centre_x(new_race), y = centre_y(new_race);
    ASSERT_TRUE(point_at(x, y));
    game_frames_settle();
    EXPECT_EQ(menu_item, 0);  // the pointer highlights what it came to

    // A key moves the highlight away; a click where the pointer rests still means the item there.
    game_press(SDL_SCANCODE_DOWN);
    ASSERT_EQ(menu_item, 1);
    click_at(x, y);
    ASSERT_EQ(menu_screen, MENU_NEW_RACE);

    // The new page's Start lies under the pointer that has not moved since.
    game_frames_settle();
    ASSERT_TRUE(inside(menu_new_race_hover[1], x, y)) << "Start is not where New Race was";
    EXPECT_EQ(menu_item, 0);
    click_at(x, y);
    EXPECT_EQ(menu_screen, MENU_NONE);
    EXPECT_NE(current_track, nullptr);

    // A click on no item leaves the highlight as it was.
    menu_open(MENU_MAIN);
    game_frames_settle();
    game_press(SDL_SCANCODE_DOWN);
    int item = menu_item;
    click_at(screen_width - 2, screen_height - 2);
    EXPECT_EQ(menu_screen, MENU_MAIN);
    EXPECT_EQ(menu_item, item);
    game_stop();
}
