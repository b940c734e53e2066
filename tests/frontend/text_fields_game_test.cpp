// tests/frontend/text_fields_game_test.cpp: the game's text fields edited with the keys a
// player presses: a field entered edits at its end, Backspace, Delete, Home and End.
#include "frontend/frame_loop.h"
#include "frontend/menu.h"
#include "frontend/menu_pages.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "tests/frontend/game_keys.h"
#include "tests/display_fixture.h"
#include "tests/test_env.h"
#include <cstdlib>
#include <gtest/gtest.h>

// Drives the Bike Setup page with simulated key presses and reads the settings' text after each
// edit. The steps build on one another: each press moves the selection or the cursor that the next
// one relies on, and the number field's text carries over from check to check.
TEST(text_fields_game, the_number_typed_over_another_is_the_number_typed)
{
    SKIP_WITHOUT_DISPLAY();
    test_use_game_data();
    cfg_video_mode.current = 1;
    const char *args[] = {"qorvane", "--nosound", "--width", "320", "--height", "240"};
    ASSERT_EQ(game_start(6, const_cast<char **>(args)), -1);
    menu_text_set(&cfg_number, "999");
    menu_text_set(&cfg_name, "Tester");
    menu_open(MENU_BIKE_SETUP);
    game_frames_settle();
    for (int i = 0; i < 4; i++)
        game_press(SDL_SCANCODE_DOWN);
    ASSERT_EQ(menu_item, 4);  // "Name"
    // Nothing moved the cursor, so the text landing after "Tester" shows that it starts at the
    // end.
    game_type(" Zed");
    EXPECT_STREQ(cfg_name.text, "Tester Zed");
    game_press(SDL_SCANCODE_DOWN);
    ASSERT_EQ(menu_item, 5);  // "Number"
    for (int i = 0; i < 3; i++)
        game_press(SDL_SCANCODE_BACKSPACE);
    game_type("4");
    game_type("2");
    EXPECT_STREQ(cfg_number.text, "42");
    // Home puts the cursor before the 4, and Delete removes the character after it, leaving "2".
    game_press(SDL_SCANCODE_HOME);
    game_press(SDL_SCANCODE_DELETE);
    EXPECT_STREQ(cfg_number.text, "2");
    game_press(SDL_SCANCODE_END);
    game_type("7");
    EXPECT_STREQ(cfg_number.text, "27");
    game_stop();
}
