// tests/race/results_test.cpp
#include "core/search_path.h"
#include "race_fixture.h"
#include "tests/test_env.h"
#include "track/track.h"
#include <gtest/gtest.h>
#include <regex>

static std::string results_text(void)
{
    return test_read_file(std::string(search_path_user_folder()) + "results.txt");
}

TEST(results_file, classified_race_matches_the_golden_file)
{
    fixture_four_gate_lap();
    current_track = "testfield";
    race_start_tick = secs(13.5);
    std::vector<double> clean = fixture_even(12, 20, 10);
    fixture_rider(2, clean, "42", "kx250f(2008)");
    // The cutter: a 20 s penalty, one lap of it taken as a lap (best lap 15 s), 5 s as time.
    fixture_rider(0, {20, 30, 40, 50, 60, -1, 61, 65, 75, 85, 95, 105}, "7");
    // The fractions are whole ticks at 128 a second, 131.125 s being 16784 ticks, so these times
    // need no rounding.
    fixture_rider(5, {21, 31, 41, 51.25, 61, 71, 81, 91.5, 101, 111, 121, 131.125}, "123");
    race_update_standings();
    ASSERT_EQ(results_final, 1);
    std::string text = results_text();
    // The date changes from run to run, so it is set to 0 before the comparison. The assert has to
    // come first: a replace without a match would leave the text as it was and hide the cause.
    std::regex date("Date=[0-9]+\r\n");
    ASSERT_TRUE(std::regex_search(text, date)) << text;
    text = std::regex_replace(text, date, "Date=0\r\n");
    std::string golden = test_read_file(std::string(QV_TEST_SOURCE_DIR) + "/tests/race/results_golden.txt");
    EXPECT_EQ(text, golden);
}

TEST(results_file, race_without_a_finisher_writes_nothing)
{
    fixture_four_gate_lap();
    current_track = "testfield";
    // Three crossings, against twelve in the race above, do not finish the race, so the results
    // stay open.
    fixture_rider(0, fixture_even(3, 20, 10));
    race_update_standings();
    EXPECT_EQ(results_final, 0);
    EXPECT_EQ(results_text(), "");
}
