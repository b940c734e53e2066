// tests/race/demo_record_end_test.cpp: a recording ends once the race's results are final, a
// second later online (where every frame is written a second late), never in a time trial.
#include "race_world.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "race/rider_frame.h"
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

struct demo_record_race : race_world {};

// A race of 40 recorded: the frames go to the disk as the race goes, a few hundred KiB at a
// time, and the commit in the frame that shows the results waits only for the last of them.
// Before, all 42 MB of a long race were synced in that frame.
TEST_F(demo_record_race, a_race_of_40_hands_its_frames_to_the_disk_as_it_goes)
{
    int lineup[MAX_RIDERS];
    for (int &kind : lineup)
        kind = SLOT_ROBOT;
    race_tick = 911;
    ASSERT_NE(race_reset(lineup, 0, 1, 0, 1, 0), 0);
    ASSERT_NE(demo_record_file, nullptr);
    long long most = 0, written = 0;
    const long long tick_bytes = (long long)MAX_RIDERS * RIDER_FRAME_BYTES;
    for (int t = 0; t < 40 * 128 && demo_record_file; t++) {
        race_step();
        written += tick_bytes;
        if (demo_record_file) {
            long long held = stream_bytes_held(demo_record_file);
            most = held > most ? held : most;
        }
    }
    ASSERT_GT(written, 6 * DEMO_HAND_ON_BYTES);
    EXPECT_LT(most, DEMO_HAND_ON_BYTES + tick_bytes);
    // Ended now, the demo is whole: its header, then one frame per rider for every tick.
    ASSERT_EQ(demo_record_stop(), 1);
    std::string demo = test_read_file(std::string(search_path_user_folder()) + "demos/default.qvdemo");
    ASSERT_EQ(demo.rfind("QV05 40 ", 0), 0u);
    size_t header = 0;
    for (int lines = 0; lines < 2 + 2 * MAX_RIDERS; lines++)
        header = demo.find('\n', header) + 1;
    EXPECT_EQ((demo.size() - header) % tick_bytes, 0u);
    EXPECT_GE((long long)(demo.size() - header), written);
}
