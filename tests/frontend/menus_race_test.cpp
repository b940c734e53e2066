// tests/frontend/menus_race_test.cpp: races started from the New Race and Time Trial pages
// on "testfield".
#include "../race/race_world.h"
#include "menu_fixture.h"
#include "frontend/menus_race.h"
#include "frontend/race_lists.h"
#include "frontend/settings.h"
#include "race/race_progress.h"
#include "race/demo.h"
#include "race/race.h"
#include "bike/bike.h"
#include <cstdio>
#include "core/console.h"
#include "track/track.h"
#include "core/search_path.h"
#include <cstring>
#include <string>
#include <unistd.h>

// Races are started by pressing keys on the menu pages, and the result is read from the race's own
// state: track, laps, time limit, bikes and who controls each slot. The fixture builds on
// race_world and points the menu's track list at the two arrays here, with "testfield" chosen. A
// start reads the page's settings, resets the race and closes the menu; from New Race it then
// turns the grid for the next start. The playback tests use the same path with demo files,
// including one recorded during the test.
static const char *TRACK_IDS[] = {"rabbithill", "testfield"};
static const char *TRACK_NAMES[] = {"Rabbit Hill", "Test Field"};

struct race_menus : race_world {
    void SetUp() override
    {
        race_world::SetUp();
        // A skip in the base SetUp returns only from that function, so it is checked here before
        // going on.
        if (IsSkipped())
            return;
        // Differs from the page's choice below, so a race on "testfield" shows that the page's
        // choice was used.
        race_chosen_track = "rabbithill";
        menu_test_bind();
        track_ids = TRACK_IDS;
        track_names = TRACK_NAMES;
        track_choice.names = TRACK_NAMES;
        track_choice.count = 2;
        track_choice.current = 1;
    }
};

TEST_F(race_menus, start_resets_a_race_with_the_chosen_track_laps_minutes_and_gates_then_rotates_the_grid)
{
    for (int i = 0; i < MAX_RIDERS; i++)
        gate_slot_choices[i].current = SLOT_EMPTY;
    gate_slot_choices[1].current = SLOT_HUMAN;
    gate_slot_choices[39].current = SLOT_ROBOT;
    cfg_minutes.value = 10;
    cfg_laps.value = 3;
    rotate_lineup = 1;
    menu_open(MENU_NEW_RACE);
    // Item 1 is Start.
    keys({DOWN, ENTER});
    EXPECT_EQ(menu_screen, MENU_NONE);
    ASSERT_NE(current_track, nullptr);
    EXPECT_STREQ(current_track, "testfield");
    EXPECT_EQ(race_laps, 3);
    // 10 minutes * 60 seconds * 128 ticks.
    EXPECT_EQ(race_time_limit, 76800);
    EXPECT_EQ(time_trial, 0);
    // The bikes stand at the gates as they were set before the turn; the choices and slot_lineup
    // checked further down already hold the turned grid.
    for (int i = 0; i < MAX_RIDERS; i++)
        EXPECT_EQ(bike_slots[i] != nullptr, i == 1 || i == 39) << i;
    EXPECT_EQ(slot_control[1], CONTROL_LOCAL);
    EXPECT_EQ(slot_control[39], CONTROL_ROBOT);
    // Gate 40's setting moves to gate 1.
    for (int i = 0; i < MAX_RIDERS; i++) {
        // Indices count from 0: 1 + 1 is 2 for the human, and 39 + 1 wraps to 0 for the robot.
        int want = i == 2 ? SLOT_HUMAN : i == 0 ? SLOT_ROBOT : SLOT_EMPTY;
        EXPECT_EQ(gate_slot_choices[i].current, want) << i;
        EXPECT_EQ(slot_lineup[i], want) << i;
    }
    // Again, with laps only: one gate further.
    cfg_minutes.value = 0;
    cfg_laps.value = 5;
    menu_open(MENU_NEW_RACE);
    keys({DOWN, ENTER});
    EXPECT_EQ(race_time_limit, 0);
    EXPECT_EQ(race_laps, 5);
    // This race uses the grid the first start left, slots 2 and 0, and then turns it on to 3 and
    // 1.
    EXPECT_EQ(slot_control[2], CONTROL_LOCAL);
    EXPECT_EQ(slot_control[0], CONTROL_ROBOT);
    EXPECT_EQ(gate_slot_choices[3].current, SLOT_HUMAN);
    EXPECT_EQ(gate_slot_choices[1].current, SLOT_ROBOT);
}

TEST_F(race_menus, the_grid_rotates_by_any_count_modulo_the_forty_gates_and_fills_every_gate)
{
    // The human begins at 0 and the robot at 39. By -41 they come to -41 and -2, which modulo 40
    // are 39 and 38; C++'s % alone would leave negative indices. By 79 they come to 79 and 118,
    // again 39 and 38. By -80, two full turns, nothing moves.
    struct { int by, human_after, robot_after; } cases[] = {
        {-1, 39, 38}, {-41, 39, 38}, {41, 1, 0}, {-80, 0, 39}, {79, 39, 38},
    };
    for (const auto &c : cases) {
        for (int i = 0; i < MAX_RIDERS; i++)
            gate_slot_choices[i].current = SLOT_EMPTY;
        gate_slot_choices[0].current = SLOT_HUMAN;
        gate_slot_choices[39].current = SLOT_ROBOT;
        rotate_lineup = c.by;
        menu_open(MENU_NEW_RACE);
        keys({DOWN, ENTER});
        // Checking all gates also catches a setting that was copied but not cleared from its old
        // gate.
        for (int i = 0; i < MAX_RIDERS; i++) {
            int want = i == c.human_after ? SLOT_HUMAN : i == c.robot_after ? SLOT_ROBOT : SLOT_EMPTY;
            EXPECT_EQ(slot_lineup[i], want) << c.by << " gate " << i + 1;
            EXPECT_EQ(gate_slot_choices[i].current, want) << c.by << " gate " << i + 1;
        }
    }
    // The setting is global; zero keeps later starts from turning the grid.
    rotate_lineup = 0;
}

TEST_F(race_menus, a_time_trial_without_minutes_runs_a_thousand_laps_on_the_chosen_track)
{
    cfg_minutes.value = 0;
    menu_open(MENU_TIME_TRIAL);
    keys({DOWN, ENTER});
    EXPECT_EQ(menu_screen, MENU_NONE);
    ASSERT_NE(current_track, nullptr);
    EXPECT_STREQ(current_track, "testfield");
    EXPECT_EQ(time_trial, 1);
    EXPECT_EQ(race_time_limit, 0);
    // Without a time limit the lap count is what remains to end the ride, so it is set far out of
    // reach.
    EXPECT_EQ(race_laps, 1000);
}

TEST_F(race_menus, racing_against_the_default_demo_puts_the_player_at_gate_1_and_records_nothing)
{
    static const char *paths[] = {"demos/default.qvdemo"};
    static const char *names[] = {"default"};
    demo_paths = paths;
    demo_names = names;
    demo_count = 1;
    playback_page = 0;
    playback_rows_fill();
    for (int i = 0; i < MAX_RIDERS; i++)
        gate_slot_choices[i].current = SLOT_ROBOT;  // no "Human" gate
    cfg_playback_mode.current = 1;                  // "Race Against"
    // Recording is on, and a recording would take the name of the demo being played; the start has
    // to turn it off and say so.
    cfg_record.current = 1;
    int before = console_next;
    menu_open(MENU_PLAYBACK);
    // Three buttons come before the rows, so item 3 is the first demo.
    keys({DOWN, DOWN, DOWN, ENTER});
    EXPECT_EQ(menu_screen, MENU_NONE);
    ASSERT_NE(bike_slots[0], nullptr);
    EXPECT_EQ(slot_control[0], CONTROL_LOCAL);
    int said = 0;
    // Walks the console ring from where it stood before the start, wrapping at its end. It sees
    // the new lines as long as fewer than CONSOLE_LINES were added.
    for (int i = before; i != console_next; i = (i + 1) % CONSOLE_LINES)
        said += strcmp(console_lines[i], "Can't record and play from same file - recording disabled") == 0;
    EXPECT_EQ(said, 1);
    std::string recorded = std::string(search_path_user_folder()) + "demos/default.qvdemo";
    // A nonzero result from access means the file is not there.
    EXPECT_NE(access(recorded.c_str(), F_OK), 0) << "recorded over the demo it plays";
}

TEST_F(race_menus, a_demo_recorded_since_start_up_is_listed_and_plays_from_the_players_slot)
{
    // The grid: two computer riders, then the player wearing the setup's number.
    menu_text_set(&cfg_number, "7");
    ASSERT_EQ(race_reset(lineup_of({SLOT_ROBOT, SLOT_ROBOT, SLOT_HUMAN}), 0, 1, 0, 1, 0), 1);
    for (int i = 0; i < 64; i++)
        race_step();
    // Recording is ended before the file is renamed.
    demo_record_stop();
    std::string user = search_path_user_folder();
    // A name of its own, so the row cannot be mistaken for the default demo.
    std::rename((user + "demos/default.qvdemo").c_str(), (user + "demos/fresh.qvdemo").c_str());
    // With the count emptied, choosing "Playback Race" has to read the demo folders again for the
    // row to appear.
    demo_count = 0;
    menu_open(MENU_MAIN);
    menu_item = 1;  // "Playback Race"
    keys({ENTER});
    ASSERT_EQ(menu_screen, MENU_PLAYBACK);
    int row = -1;
    // The row is searched for by name because other demos may be listed around it.
    for (int i = 0; i < MENU_ROWS; i++)
        if (playback_rows[i].label && strcmp(playback_rows[i].label, "fresh") == 0)
            row = i;
    ASSERT_GE(row, 0) << "the demo recorded a moment ago is not listed";
    cfg_playback_mode.current = 0;  // "Playback Only"
    menu_item = 3 + row;
    keys({ENTER});
    EXPECT_EQ(menu_screen, MENU_NONE);
    ASSERT_NE(bike_slots[viewed_slot], nullptr);
    // The demo drives this slot, not the keys. The number 7 shows that the view is on the player's
    // bike and not on one of the two computer riders.
    EXPECT_EQ(slot_control[viewed_slot], CONTROL_EXTERNAL);
    EXPECT_STREQ(bike_get_number(bike_slots[viewed_slot]), "7");
}
