// tests/race/series_test.cpp: series files, standings, the results of counted races.
#include "race/series.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "core/search_path.h"
#include "frontend/race_lists.h"
#include "race_fixture.h"
#include "series_fixture.h"
#include "../test_env.h"
#include "../console_and_stream.h"
#include "core/console.h"
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

static const char *INSTALLED_TRACKS[] = {"rabbithill", "testfield", nullptr};

static void install_tracks(void)
{
    track_ids = INSTALLED_TRACKS;
    track_choice.count = 2;
}

static std::string user_file(const char *name) { return std::string(search_path_user_folder()) + name; }

// 40 numbers: first..first-39 down to 0, or all zero.
static std::string points(int first)
{
    std::string s;
    for (int i = 0; i < 40; i++)
        s += std::to_string(first - i > 0 ? first - i : 0) + " ";
    return s + "\n";
}

// Events given as (track, series points first entry).
static std::string series_text(const char *title, const char *head,
                               const std::vector<std::pair<const char *, int>> &events)
{
    std::string s = std::string(title) + "\n" + head + "\n" + std::to_string(events.size()) + "\n";
    int k = 0;
    for (auto &e : events) {
        s += "\"Event " + std::to_string(++k) + "\" " + e.first + " 0 3\n";
        s += points(10) + points(e.second);
    }
    return s;
}

TEST(series_file, good_files_load_and_bad_ones_are_left_out)
{
    install_tracks();
    test_write_file(user_file("a_good.series"),
                    series_text("\"Spring Cup\"", "3 Novice 20 31 42", {{"rabbithill", 5}, {"testfield", 0}}));
    test_write_file(user_file("b_skill.series"), series_text("Word", "1 Pro 55", {{"testfield", 3}}));
    test_write_file(user_file("c_short.series"), "\"Cut\" 1 Expert 20 1 \"E\" rabbithill 0 3 1 2 3");
    test_write_file(user_file("d_track.series"), series_text("Away", "1 Expert 20", {{"moonbase", 1}}));
    test_write_file(user_file("e_full.series"), series_text("Big", "40 Expert", {{"rabbithill", 1}}));
    test_write_file(user_file("f_case.SERIES"), series_text("Case", "1 Expert 20", {{"rabbithill", 1}}));
    // The check "opponents + 1 > 40" wrapped for this count and let 2^31 numbers in.
    test_write_file(user_file("g_huge.series"), series_text("Huge", "2147483647 Expert 1 2 3", {{"rabbithill", 1}}));
    series_load_all();
    ASSERT_EQ(series_count, 2);
    EXPECT_EQ(series_selected, 0);
    EXPECT_EQ(series_active, -1);
    EXPECT_EQ(series_event_active, -1);
    const series &a = series_list[0];
    EXPECT_STREQ(a.title, "Spring Cup");
    EXPECT_STREQ(a.standings_path, "@a_good.series_standings");
    EXPECT_EQ(a.skill, 0);
    EXPECT_EQ(a.opponents, 3);
    EXPECT_EQ(a.opponent_numbers[2], 42);
    ASSERT_EQ(a.event_count, 2);
    EXPECT_STREQ(a.events[0].name, "Event 1");
    EXPECT_EQ(a.events[1].track, 1);
    EXPECT_EQ(a.events[0].laps, 3);
    EXPECT_EQ(a.events[0].moto_points[0], 10);
    EXPECT_EQ(a.events[0].series_points[0], 5);
    EXPECT_EQ(a.completed, 0);
    EXPECT_STREQ(series_list[1].title, "Word");
    EXPECT_EQ(series_list[1].skill, 2);
}

// Opponents 20, 31, 42 and the player in slot 3.
static void counted_race(const char *name)
{
    install_tracks();
    test_write_file(user_file(name),
                    series_text("Cup", "3 Amateur 20 31 42", {{"rabbithill", 5}, {"testfield", 5}}));
    series_load_all();
    ASSERT_EQ(series_count, 1);
    fixture_four_gate_lap();
    series_active = 0;
    series_event_active = 0;
}

TEST(series_result, a_final_classification_is_stored_and_written_as_places)
{
    counted_race("cup.series");
    const char *numbers[4] = {"20", "31", "42", "7"};
    for (int i = 0; i < 4; i++) {
        fixture_rider(i, fixture_even(12, 10.0, 10.0), numbers[i]);
        slot_control[i] = i == 3 ? CONTROL_LOCAL : CONTROL_ROBOT;
    }
    int order[4] = {2, 3, 0, 1};  // opponent 2, the player, opponent 0, opponent 1
    for (int i = 0; i < 4; i++)
        final_standings[i] = {order[i], 12, 100};
    final_standings_count = 4;
    results_final = 1;
    series_record_result();
    const series &s = series_list[0];
    EXPECT_EQ(s.completed, 1);
    int want[4] = {2, 3, 0, 1};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(s.events[0].positions[i], want[i]) << i;
    EXPECT_EQ(series_active, -1);
    EXPECT_EQ(series_event_active, -1);
    EXPECT_EQ(test_read_file(user_file("cup.series_standings")), "3 4 1 2 \n");

    series again = {};
    ASSERT_EQ(series_read("cup.series", &again), 1);
    series_read_standings(&again);
    EXPECT_EQ(again.completed, 1);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(again.events[0].positions[i], want[i]);
    EXPECT_EQ(again.events[0].round_ranks[2], 0);  // the winner of a one-event round ranks first
    EXPECT_EQ(again.events[0].round_ranks[3], 1);
    free(again.events);
    free(again.standings_path);
}

TEST(series_result, a_player_wearing_an_opponents_number_takes_only_the_players_place)
{
    counted_race("cup.series");
    const char *numbers[4] = {"20", "31", "42", "31"};  // the player chose opponent 1's number
    for (int i = 0; i < 4; i++) {
        fixture_rider(i, fixture_even(12, 10.0, 10.0), numbers[i]);
        slot_control[i] = i == 3 ? CONTROL_LOCAL : CONTROL_ROBOT;
    }
    int order[4] = {3, 0, 1, 2};  // the player wins, then opponents 0, 1 and 2
    for (int i = 0; i < 4; i++)
        final_standings[i] = {order[i], 12, 100};
    final_standings_count = 4;
    results_final = 1;
    series_record_result();
    int want[4] = {1, 2, 3, 0};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(series_list[0].events[0].positions[i], want[i]) << i;
}

TEST(series_result, an_abandoned_race_counts_with_an_unfinished_player_last)
{
    counted_race("cup.series");
    const char *numbers[4] = {"20", "31", "42", "7"};
    for (int i = 0; i < 4; i++) {
        fixture_rider(i, fixture_even(5, 10.0, 10.0), numbers[i]);
        slot_control[i] = i == 3 ? CONTROL_LOCAL : CONTROL_ROBOT;
    }
    int order[4] = {3, 1, 0, 2};  // the player leads but has not finished
    for (int i = 0; i < 4; i++)
        standings[i] = {order[i], 5, 100};
    standings_count = 4;
    results_final = 0;
    series_record_result();
    const series &s = series_list[0];
    ASSERT_EQ(s.completed, 1);
    int want[4] = {1, 0, 2, 3};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(s.events[0].positions[i], want[i]) << i;
}

TEST(series_result, nothing_is_stored_without_the_next_event_active)
{
    counted_race("cup.series");
    series_event_active = 1;  // not the next event
    series_record_result();
    EXPECT_EQ(series_list[0].completed, 0);
    EXPECT_EQ(series_active, -1);
    series_record_result();  // no active series at all
    EXPECT_EQ(series_list[0].completed, 0);
}

TEST(series_standings, places_outside_the_field_end_the_reading)
{
    install_tracks();
    test_write_file(user_file("cup.series"),
                    series_text("Cup", "1 Expert 20", {{"rabbithill", 5}, {"rabbithill", 5}, {"testfield", 5}}));
    test_write_file(user_file("cup.series_standings"), "2 1 \n1 9 \n1 2 \n");
    series_load_all();
    ASSERT_EQ(series_count, 1);
    EXPECT_EQ(series_list[0].completed, 1);
    EXPECT_EQ(series_list[0].events[0].positions[0], 1);
}

// The next result rewrites the standings from the events read: the file's later rounds were
// lost when it was damaged partway. It is kept beside it first; a sound file is not.
TEST(series_standings, a_file_damaged_partway_is_kept_before_a_result_is_written_over_it)
{
    namespace fs = std::filesystem;
    install_tracks();
    test_write_file(user_file("cup.series"),
                    series_text("Cup", "1 Expert 20", {{"rabbithill", 5}, {"rabbithill", 5}, {"testfield", 5}}));
    const std::string path = user_file("cup.series_standings");
    struct {
        const char *name, *bytes;
        int completed, kept;
    } cases[] = {
        {"a place outside the field", "2 1 \n1 9 \n1 2 \n", 1, 1},
        {"a word in a round", "2 1 \nfirst 2 \n1 2 \n", 1, 1},
        {"a round cut short", "2 1 \n1", 1, 1},
        {"more rounds than events", "2 1 \n1 2 \n2 1 \n1 2 \n", 3, 1},
        {"sound, two rounds", "2 1 \n1 2 \n", 2, 0},
        {"sound, every round", "2 1 \n1 2 \n2 1 \n\n", 3, 0},
    };
    for (auto &c : cases) {
        fs::remove(path + ".bad");
        test_write_file(path, c.bytes);
        console_clear();
        series_load_all();
        ASSERT_EQ(series_count, 1) << c.name;
        series &s = series_list[0];
        EXPECT_EQ(s.completed, c.completed) << c.name;
        EXPECT_EQ(fs::exists(path + ".bad"), c.kept == 1) << c.name;
        EXPECT_EQ(test_console_count("Series 'Cup': the standings are damaged after"), c.kept) << c.name;
        if (s.completed < s.event_count)
            s.completed++;  // a result stored
        EXPECT_EQ(series_write_standings(&s), 1) << c.name;
        if (c.kept) {
            EXPECT_EQ(test_read_file(path + ".bad"), c.bytes) << c.name << ": every round kept";
        }
    }
}

// A standings file the user can't read (root's after a run as root, or mode 000) was read as
// none, and the next result wrote one round over every round it held.
TEST(series_standings, a_file_the_user_cannot_read_is_said_and_never_written_over)
{
    install_tracks();
    test_write_file(user_file("cup.series"),
                    series_text("Cup", "1 Expert 20", {{"rabbithill", 5}, {"rabbithill", 5}, {"testfield", 5}}));
    const std::string path = user_file("cup.series_standings"), rounds = "2 1 \n1 2 \n";
    // A copy in the data folder is read in its place, and still is no reason to write over it.
    test_write_file(std::string(search_path_get(1)) + "cup.series_standings", "1 2 \n");
    for (const test_unreadable_kind &k : TEST_UNREADABLE_KINDS) {
        std::vector<std::string> roots;
        if (!test_plant_unreadable(path, rounds, k.root_owned, &roots))
            GTEST_SKIP() << k.name << ": only root can make a file of root's";
        TEST_AS_NOBODY(roots, k.name, [&] {
            std::string out;
            series_load_all();
            TEST_CHILD_CHECK(out, series_count == 1, "");
            TEST_CHILD_CHECK(out, test_console_count("Can't read '" + path + "': " + strerror(EACCES)) == 1,
                             "said once, with the file and the reason");
            TEST_CHILD_CHECK(out, test_console_count("Series 'Cup': the standings are left as they are") == 1, "");
            if (series_count == 1) {
                TEST_CHILD_CHECK(out, series_list[0].completed == 1, "the data folder's copy");
                series_list[0].completed = 2;  // a result stored
                TEST_CHILD_CHECK(out, series_write_standings(&series_list[0]) == 0, "not written over");
            }
            return out;
        });
        EXPECT_EQ(test_read_file(path), rounds) << k.name << ": every round stays";
    }
}

// Rounds: events 0-1 (closing at 1), then events 2-3 (closing at 3). Moto points 10, 9, 8, ...
TEST(series_rounds, ties_go_to_the_last_finish_and_earlier_rounds_do_not_count)
{
    series s;
    series_event events[4];
    series_fixture(&s, events, 4, 2);
    for (auto &e : events)
        for (int i = 0; i < 40; i++)
            e.moto_points[i] = i < 2 ? 10 - i : 0;  // third place scores nothing
    events[1].series_points[0] = 5;
    events[3].series_points[0] = 5;
    int finishes[4][3] = {{0, 1, 2}, {1, 0, 2}, {2, 2, 0}, {2, 2, 1}};
    for (int k = 0; k < 4; k++)
        for (int i = 0; i < 3; i++)
            events[k].positions[i] = finishes[k][i];
    s.completed = 4;
    series_rank_rounds(&s);
    // Round 1: riders 0 and 1 both 19; rider 0 finished event 1 second, rider 1 first.
    EXPECT_EQ(events[1].round_ranks[1], 0);
    EXPECT_EQ(events[1].round_ranks[0], 1);
    EXPECT_EQ(events[1].round_ranks[2], 2);
    // Round 2: only rider 2 scored; riders 0 and 1 (0 points, same finish) by index.
    EXPECT_EQ(events[3].round_ranks[2], 0);
    EXPECT_EQ(events[3].round_ranks[0], 1);
    EXPECT_EQ(events[3].round_ranks[1], 2);
}

// Standings or a series of 1 GB (sparse) are no user's: refused before a byte is read, the
// standings kept beside as ".bad" (the next round writes them anew) and the series left out.
TEST(series_standings, a_file_far_larger_than_any_is_refused_at_once_and_kept)
{
    install_tracks();
    test_write_file(user_file("cup.series"), series_text("Cup", "1 Expert 20", {{"rabbithill", 5}, {"testfield", 5}}));
    std::string kept = user_file("cup.series_standings");
    test_write_file(kept, "2 1 \n1 2 \n");
    std::filesystem::resize_file(kept, 1LL << 30);
    test_write_file(user_file("huge.series"), series_text("Huge", "1 Expert 20", {{"rabbithill", 5}}));
    std::filesystem::resize_file(user_file("huge.series"), 1LL << 30);
    console_clear();
    series_load_all();
    ASSERT_EQ(series_count, 1);
    EXPECT_STREQ(series_list[0].title, "Cup");
    EXPECT_EQ(series_list[0].completed, 0);
    EXPECT_EQ(std::filesystem::file_size(kept + ".bad"), 1ull << 30);
    int said = 0;
    for (int i = 0; i < CONSOLE_LINES; i++)
        said += strstr(console_lines[i], "Series: '@cup.series_standings' is larger than 1048576 bytes") != nullptr;
    EXPECT_EQ(said, 1);
}
