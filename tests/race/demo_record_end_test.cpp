// tests/race/demo_record_end_test.cpp: a recording ends once the race's results are final, a
// second later online (where every frame is written a second late), never in a time trial.
#include "race/demo.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "core/search_path.h"
#include "tests/test_env.h"
#include <gtest/gtest.h>
#include <string>

static int online_now;
static int net_online(void) { return online_now; }
static int net_none(void) { return 0; }
static int net_no_delay(int *) { return 0; }
static const char *net_track(void) { return "testfield"; }
static int net_no_rider(int, rider_look *) { return 0; }

TEST(demo_record_end, the_recording_ends_with_the_final_results)
{
    static const race_net_queries queries = {net_online, net_none, net_none, net_no_delay, net_track, net_no_rider};
    race_set_net_queries(&queries);
    struct {
        const char *what;
        int online, trial, open_ticks;  // ticks the recording stays open after the results
    } cases[] = {
        {"offline", 0, 0, 0},
        {"online", 1, 0, 127},
        {"a time trial's lap", 0, 1, -1},
    };
    const std::string demo = std::string(search_path_user_folder()) + "demos/default.qvdemo";
    for (auto &c : cases) {
        online_now = c.online;
        time_trial = 0;  // the lap demo of a time trial is in the track's folder: none loaded
        race_progress_clear();
        race_tick = 200;
        demo_record_start();
        ASSERT_NE(demo_record_file, nullptr) << c.what;
        time_trial = c.trial;
        for (int t = 0; t < 50; t++, race_tick++)
            demo_record_end_if_over();  // the race runs on
        EXPECT_NE(demo_record_file, nullptr) << c.what;
        results_final = 1;
        int open = 0;
        for (; demo_record_file && open < 1000; open++, race_tick++)
            demo_record_end_if_over();
        EXPECT_EQ(open - 1, c.open_ticks < 0 ? 999 : c.open_ticks) << c.what;
        EXPECT_EQ(demo_record_file != nullptr, c.open_ticks < 0) << c.what;
        demo_record_stop();
        EXPECT_EQ(test_read_file(demo).rfind("QV05 ", 0), 0u) << c.what;
    }
    time_trial = 0;
    results_final = 0;
    race_tick = 0;
    race_set_net_queries(nullptr);
}
