// tests/frontend/overlay_text_test.cpp: the results table and penalty lines over the view,
// from riders made of their crossings only, and the overlay drawn over a window.
#include <cmath>
#include "../race/race_fixture.h"
#include "../gfx/gl_fixture.h"
#include "frontend/overlay_text.h"
#include "frontend/cmdline.h"
#include "frontend/frame_loop.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "core/console.h"
#include "track/track.h"
#include <gtest/gtest.h>
#include <string>

static hud_result_row rows[MAX_RIDERS];

TEST(results_table, waits_for_the_leader_even_when_others_have_finished)
{
    fixture_four_gate_lap();
    fixture_rider(0, fixture_even(11, 20, 10), "7");
    bike *other = fixture_rider(1, fixture_even(10, 21, 10), "8");
    race_update_standings();
    ASSERT_EQ(standings[0].slot, 0);
    other->finished = 1;
    EXPECT_EQ(hud_result_rows(rows), 0);
}

TEST(results_table, lists_the_classified_riders_with_gaps_laps_and_best_laps)
{
    fixture_four_gate_lap();
    current_track = "testfield";
    race_start_tick = secs(13.5);
    fixture_rider(2, fixture_even(12, 20, 10), "42", "kx250f(2008)");
    // A cutter: 20 s of penalty, one whole lap of it taken as a lap.
    fixture_rider(0, {20, 30, 40, 50, 60, -1, 61, 65, 75, 85, 95, 105}, "7");
    fixture_rider(5, {21, 31, 41, 51.25, 61, 71, 81, 91.5, 101, 111, 121, 131.125}, "123");
    fixture_rider(9, fixture_even(8, 30, 15), "5");  // lapped; finishes after the leader
    race_update_standings();
    ASSERT_EQ(results_final, 1);
    // The cutter's penalty depends on the field's section times; the row carries it.
    ASSERT_EQ(final_standings[2].slot, 0);
    int penalty = final_standings[2].newest_tick - secs(105);
    ASSERT_GT(penalty, 0);
    char lapped_gap[16], penalty_line[HUD_LINE_LENGTH];
    snprintf(lapped_gap, sizeof lapped_gap, "%7.3f", (secs(135) - final_standings[2].newest_tick) / 128.0);
    snprintf(penalty_line, sizeof penalty_line, "  7 penalized 1 lap %.2f seconds for cutting track", penalty / 128.0);
    int n = hud_result_rows(rows);
    ASSERT_EQ(n, 4);
    struct { int slot; const char *number, *lap, *gap; } want[] = {
        {2, " 42", "L3", "  0.000"}, {5, "123", "L3", "  1.125"},
        // The cutter is compared at crossing 8, where its own tick is still the early one.
        {0, "  7", "L2", "  0.000"}, {9, "  5", "L2", lapped_gap}};
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(rows[i].slot, want[i].slot) << i;
        EXPECT_STREQ(rows[i].number, want[i].number) << i;
        EXPECT_STREQ(rows[i].lap, want[i].lap) << i;
        EXPECT_STREQ(rows[i].gap, want[i].gap) << i;
    }
    EXPECT_STREQ(rows[0].best, "0:40.000");
    EXPECT_STREQ(rows[0].best_lap, "(2)");
    char lines[MAX_RIDERS][HUD_LINE_LENGTH];
    ASSERT_EQ(hud_penalty_lines(lines, MAX_RIDERS), 1);
    EXPECT_STREQ(lines[0], penalty_line);
}

TEST(results_table, a_lapped_riders_gap_is_taken_at_the_last_crossing_both_made)
{
    fixture_four_gate_lap();
    fixture_rider(0, fixture_even(12, 20, 10), "1");  // crossing 8 at 90 s, done at 130 s
    fixture_rider(1, fixture_even(8, 30, 15), "2");   // crossing 8 at 135 s
    race_update_standings();
    ASSERT_EQ(hud_result_rows(rows), 2);
    EXPECT_STREQ(rows[0].gap, "  0.000");
    EXPECT_STREQ(rows[1].gap, " 45.000");
    EXPECT_STREQ(rows[1].lap, "L2");
}

TEST(results_table, a_one_lap_race_shows_no_best_time_and_lists_who_did_not_finish_last)
{
    fixture_four_gate_lap();
    race_laps = race_last_lap = race_halfway_lap = 1;
    fixture_rider(1, fixture_even(4, 10, 10), "8");
    fixture_rider(2, fixture_even(4, 11, 10), "9");
    fixture_rider(0, {12}, "1");  // the player, stopped after its first gate
    slot_control[0] = CONTROL_LOCAL;
    slot_control[1] = slot_control[2] = CONTROL_ROBOT;
    race_tick = secs(42);
    race_update_standings();
    ASSERT_EQ(hud_result_rows(rows), 2);  // unofficial: the finishers only
    race_tick = secs(72);
    race_end_if_only_stalled_left();
    ASSERT_EQ(results_final, 1);
    ASSERT_EQ(hud_result_rows(rows), 3);
    struct { int slot; const char *lap, *gap; } want[] = {{1, "L1", "  0.000"}, {2, "L1", "  1.000"}, {0, "L0", "DNF"}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(rows[i].slot, want[i].slot) << i;
        EXPECT_STREQ(rows[i].lap, want[i].lap) << i;
        EXPECT_STREQ(rows[i].gap, want[i].gap) << i;
        EXPECT_STREQ(rows[i].best, "-") << i;  // no timed lap: no time, rather than a zero one
        EXPECT_STREQ(rows[i].best_lap, "-") << i;
    }
}

TEST(overlay, draws_the_table_and_console_lines_and_resets_the_frame_times)
{
    GL_TEST_WINDOW();
    view_half_width = 0.5f;
    view_half_height = 0.5f;
    fixture_four_gate_lap();
    fixture_rider(0, fixture_even(12, 20, 10), "1");
    race_update_standings();
    console_print("one\n");
    console_print("two\n");
    frame_time_min = 0.01;
    frame_time_max = 0.02;
    draw_render_stats = 1;
    hud_draw_overlay(0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_EQ(frame_time_min, 1.0);
    EXPECT_EQ(frame_time_max, 0.0);
    hud_draw_overlay(0);  // nothing measured: no division by zero
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
