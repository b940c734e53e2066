// tests/frontend/frame_loop_test.cpp: the frame time and its fixed ticks, the online catch-up,
// and how the keys of a tick pause, step, switch views and hold the race behind a menu.
#include "frontend/cmdline.h"
#include "frontend/frame_loop.h"
#include "frontend/menu.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "race/race.h"
#include "track/track.h"
#include "track/track.h"
#include <gtest/gtest.h>

static frame_loop_state fresh(void)
{
    frame_loop_state s = {};
    frame_loop_start(&s);
    controls_copy_table(s.rows);
    return s;
}

TEST(frame_loop, a_simulated_second_is_128_ticks_and_a_frame_at_most_16)
{
    run_options o;
    run_options_default(&o);
    EXPECT_DOUBLE_EQ(frame_time_for(&o, 0.3), 0.125);
    EXPECT_DOUBLE_EQ(frame_time_for(&o, 0.01), 0.01);
    o.warp = 1;
    EXPECT_DOUBLE_EQ(frame_time_for(&o, 0.001), 0.78125);
    o.lock_fps = 25;
    EXPECT_DOUBLE_EQ(frame_time_for(&o, 0.3), 0.04);

    current_track = nullptr;  // no race step without a track; the ticks are still counted
    frame_loop_state s = fresh();
    s.view = VIEW_NO_TRACK;
    int ticks = 0;
    for (int i = 0; i < 80; i++)
        ticks += frame_run_ticks(&s, 1.0 / 80);  // frames shorter than a tick
    EXPECT_EQ(ticks, 128);
    o.warp = 0;
    o.lock_fps = 0;
    EXPECT_EQ(frame_run_ticks(&s, frame_time_for(&o, 0.3)), 16);
    s = fresh();
    s.view = VIEW_NO_TRACK;
    EXPECT_EQ(frame_run_ticks(&s, 1.0 / 256), 1);  // a tick runs once its start is due
    EXPECT_EQ(frame_run_ticks(&s, 1.0 / 256), 0);  // and covers the next half tick too
    EXPECT_EQ(frame_run_ticks(&s, 1.0 / 256), 1);
}

TEST(frame_loop, each_tick_has_its_own_wall_clock_time_after_days_of_uptime)
{
    // A frame of four ticks: each tick takes the events stamped up to its own time.
    for (double uptime : {10.0, 36 * 3600.0, 40 * 24 * 3600.0}) {
        frame_loop_state s = fresh();
        s.frame_clock = uptime + 0.5;
        s.sim_time = 0;
        s.target_time = 4 * (double)tick_seconds;
        int32_t last_s = 0, last_us = 0;
        for (int t = 1; t <= 4; t++) {
            s.sim_time = t * (double)tick_seconds;
            int32_t sec, us;
            frame_clock_split(frame_tick_real_time(&s), &sec, &us);
            double back = sec + us * 1e-6, want = uptime + 0.5 - (4 - t) * (double)tick_seconds;
            EXPECT_NEAR(back, want, 2e-6) << uptime << " tick " << t;
            if (t > 1) {
                EXPECT_GT((double)sec + us * 1e-6, (double)last_s + last_us * 1e-6 + 0.007) << uptime;
            }
            last_s = sec;
            last_us = us;
        }
    }
    int32_t sec, us;
    frame_clock_split(99.9999999, &sec, &us);  // never a microsecond count of a million
    EXPECT_EQ(sec, 99);
    EXPECT_EQ(us, 999999);
}

TEST(frame_loop, a_short_frame_sleeps_until_a_tick_has_passed)
{
    run_options o;
    run_options_default(&o);
    frame_loop_state s = fresh();
    s.frame_clock = clock_seconds();
    double before = s.frame_clock;
    double t = frame_time_measure(&s, &o);
    EXPECT_GE(t, (double)tick_seconds - 1e-6);
    EXPECT_GE(s.frame_clock - before, (double)tick_seconds - 1e-6);
    EXPECT_LE(t, FRAME_TIME_CAP);
}

TEST(frame_loop, online_frames_catch_up_with_the_server)
{
    // 2 s behind before the gates drop: four times; 2 s ahead: half; behind in the race: 1.125.
    EXPECT_FLOAT_EQ(frame_catch_up_factor(1000 + 256 + 1, 1000, 5000), 4.0f);
    EXPECT_FLOAT_EQ(frame_catch_up_factor(1000 - 256 + 1, 1000, 5000), 0.5f);
    EXPECT_FLOAT_EQ(frame_catch_up_factor(1000 + 256 + 1, 1000, 0), 1.125f);
    EXPECT_FLOAT_EQ(frame_catch_up_factor(1001, 1000, 0), 1.0f);
}

struct loop_keys : testing::Test {
    frame_loop_state s;
    bike fake_bike{};
    void SetUp() override
    {
        s = fresh();
        physics_world_open();
        for (int i = 0; i < MAX_RIDERS; i++) {
            bike_slots[i] = nullptr;
            slot_control[i] = CONTROL_EXTERNAL;
        }
        current_track = "testfield";  // the views of a loaded track; no bike needs the ground
        bike_slots[0] = &fake_bike;   // only looked at, never stepped: no auto pilot below
        slot_control[0] = CONTROL_LOCAL;
        viewed_slot = 0;
        menu_screen = MENU_NONE;
        cfg_pause_key.key_code = 0x1001;
        cfg_step_key.key_code = 0x1002;
    }
    void TearDown() override
    {
        bike_slots[0] = nullptr;
        current_track = nullptr;
    }
};

TEST_F(loop_keys, tab_cycles_the_views_of_the_local_rider)
{
    s.view = VIEW_FIRST_PERSON;
    editor_enabled = 0;
    frame_handle_event(&s, 9, 1);
    EXPECT_EQ(s.view, VIEW_CHASE);
    frame_handle_event(&s, 9, 1);
    EXPECT_EQ(s.view, VIEW_FREE);
    frame_settle_view(&s);  // the player's own rider has no free camera
    EXPECT_EQ(s.view, VIEW_FIRST_PERSON);
    editor_enabled = 1;
    frame_handle_event(&s, 9, 1);
    EXPECT_EQ(s.view, VIEW_EDITOR);
    editor_enabled = 0;
    slot_control[0] = CONTROL_ROBOT;
    s.view = VIEW_CHASE;
    frame_handle_event(&s, 9, 1);
    frame_settle_view(&s);
    EXPECT_EQ(s.view, VIEW_FREE);  // a robot may be watched from the free camera
    bike_slots[0] = nullptr;
    frame_settle_view(&s);
    EXPECT_EQ(s.view, VIEW_FREE);
    current_track = nullptr;
    frame_settle_view(&s);
    EXPECT_EQ(s.view, VIEW_NO_TRACK);
}

TEST_F(loop_keys, pause_toggles_offline_only_and_step_needs_the_pause)
{
    bike_slots[0] = nullptr;  // an empty race steps without bikes
    s.view = VIEW_FREE;
    int tick = race_tick;
    frame_handle_event(&s, 0x1002, 1);
    EXPECT_EQ(race_tick, tick);  // not paused: the step key does nothing
    frame_handle_event(&s, 0x1001, 1);
    ASSERT_EQ(s.paused, 1);
    frame_handle_event(&s, 0x1002, 1);
    frame_handle_event(&s, 0x1002, 0);
    EXPECT_EQ(race_tick, tick + 1);
    frame_handle_event(&s, 0x1002, 1);
    EXPECT_EQ(race_tick, tick + 2);
    EXPECT_EQ(frame_run_ticks(&s, 0.125), 16);
    EXPECT_EQ(race_tick, tick + 2);  // paused: the ticks run no race step
    frame_handle_event(&s, 0x1001, 1);
    EXPECT_EQ(s.paused, 0);
    net_host = "server.example";
    frame_handle_event(&s, 0x1001, 1);
    EXPECT_EQ(s.paused, 0);  // online the pause key does nothing
    net_host = nullptr;
}

TEST_F(loop_keys, a_menu_over_the_local_rider_holds_the_race_and_escape_toggles_it)
{
    bike_slots[0] = nullptr;
    slot_control[0] = CONTROL_LOCAL;
    s.view = VIEW_FREE;
    menu_nav_keys[MENU_NAV_ESC] = 0x1050;
    frame_handle_event(&s, 0x1050, 0);
    EXPECT_EQ(menu_screen, MENU_NONE);  // a release opens nothing
    menu_screen = MENU_MAIN;
    int tick = race_tick;
    frame_run_ticks(&s, 0.125);
    EXPECT_EQ(race_tick, tick);
    slot_control[0] = CONTROL_ROBOT;  // a robot viewed: the race goes on behind the menu
    frame_run_ticks(&s, 0.125);
    EXPECT_EQ(race_tick, tick + 16);
    frame_handle_event(&s, 0x1050, 1);
    EXPECT_EQ(menu_screen, MENU_NONE);
    EXPECT_EQ(menu_item, 0);
}
