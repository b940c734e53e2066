// tests/frontend/capture_game_test.cpp: the game run with "--record-audio" and "--record-video":
// 1380 bytes of sound per tick, a video frame per drawn frame, none while paused; and the
// console commands that need a running game.
#include "frontend/capture.h"
#include "bike/engine_sound.h"
#include "core/console.h"
#include "frontend/cameras.h"
#include "frontend/console_screen.h"
#include "frontend/frame_loop.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "frontend/menu.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "platform/vorn_audio.h"
#include "race/race.h"
#include "tests/display_fixture.h"
#include "tests/test_env.h"
#include "track/track.h"
#include <cstring>
#include <gtest/gtest.h>
#include <cmath>
#include <string>

// Starts the whole game on a small test track, runs it frame by frame through frame_once, and
// checks what the captures, the engine sound and the console commands leave behind. A locked frame
// rate makes the tick count of a frame exact: 128 a second gives one tick, 8 gives sixteen. The
// state looked at is global, so it is read between game_start and game_stop, while the recorded
// files are read after the stop.
TEST(capture_game, a_second_adds_128_ticks_of_sound_and_a_paused_game_no_frames)
{
    SKIP_WITHOUT_DISPLAY();
    test_use_game_data();
    cfg_video_mode.current = 1;
    std::string audio = test_path("sound.raw"), video = test_path("frames.ppm");
    // The stream is opened before the start and belongs to the test, which closes it after
    // game_stop and clears the global so that nothing writes to a closed file.
    capture_video_out = fopen(video.c_str(), "wb");
    ASSERT_NE(capture_video_out, nullptr);
    const char *args[] = {"qorvane", "--track", "testfield", "--width", "160", "--height", "120",
                          "--lock-fps", "128", "--record-video", "--record-audio", audio.c_str()};
    ASSERT_EQ(game_start(12, const_cast<char **>(args)), -1);
    ASSERT_STREQ(current_track, "testfield");
    ASSERT_NE(audio_capture_file, nullptr);
    menu_screen = MENU_NONE;
    // Counting begins after the start, yet the whole sound file is later compared with these
    // ticks, so neither the start nor the paused frames may add sound.
    int tick = race_tick;
    for (int i = 0; i < 128; i++)
        ASSERT_EQ(frame_once(&game_loop), 1);
    int ticks = race_tick - tick;
    EXPECT_EQ(ticks, 128);
    // ftell includes bytes still in the stream's buffer, so no flush is needed to compare
    // positions.
    long frames_bytes = ftell(capture_video_out);
    game_loop.paused = 1;
    for (int i = 0; i < 10; i++)
        ASSERT_EQ(frame_once(&game_loop), 1);
    EXPECT_EQ(ftell(capture_video_out), frames_bytes);  // paused: no frames
    game_stop();
    fclose(capture_video_out);
    capture_video_out = nullptr;

    EXPECT_EQ(test_read_file(audio).size(), (size_t)ticks * 1380);
    std::string header = "P6\n" + std::to_string(screen_width) + " " + std::to_string(screen_height) + "\n255\n";
    // At 160 by 120 a frame is 15 header bytes and 57600 of pixels, 57615 in all.
    size_t frame = header.size() + (size_t)screen_width * screen_height * 3;
    std::string bytes = test_read_file(video);
    // An empty file would pass the remainder check below, since 0 % frame is 0.
    ASSERT_GT(bytes.size(), 0u);
    EXPECT_EQ(bytes.size() % frame, 0u);
    EXPECT_EQ(bytes.compare(0, header.size(), header), 0);
    EXPECT_GE(bytes.size() / frame, 100u);  // about one a frame
}

TEST(capture_game, at_eight_frames_a_second_the_engine_sound_stays_ahead_of_what_is_played)
{
    SKIP_WITHOUT_DISPLAY();
    test_use_game_data();
    cfg_video_mode.current = 1;
    std::string audio = test_path("sound.raw");
    const char *args[] = {"qorvane", "--track", "testfield", "--width", "160", "--height", "120",
                          "--lock-fps", "8", "--record-audio", audio.c_str()};
    ASSERT_EQ(game_start(11, const_cast<char **>(args)), -1);
    menu_screen = MENU_NONE;
    engine_sound *es = &engine_sounds[viewed_slot];
    ASSERT_NE(es->sound, nullptr);
    for (int i = 0; i < 24; i++) {
        int tick = race_tick;
        ASSERT_EQ(frame_once(&game_loop), 1);
        // 128 ticks a second at 8 frames a second make 16 ticks a frame.
        ASSERT_EQ(race_tick - tick, 16);
        if (i < 4)
            continue;  // the synthesis starts a quarter second ahead and settles in a few frames
        // The frame's 16 ticks played 0.125 s of the ring; what was made stays ahead of it.
        int ahead = (es->write_position - vorn_sound_get_position(es->sound) + ENGINE_RING_SAMPLES) %
                    ENGINE_RING_SAMPLES;
        EXPECT_GT(ahead, 0) << "frame " << i;
        EXPECT_LT(ahead, ENGINE_RING_SAMPLES / 2) << "frame " << i << ": playback overtook the synthesis";
    }
    game_stop();
}

// The commands that need a bike in the viewed slot, on a started game.
TEST(capture_game, pipe_and_camangle_act_on_the_viewed_bike)
{
    test_use_game_data();
    cfg_video_mode.current = 1;
    const char *args[] = {"qorvane", "--track", "testfield", "--nosound", "--width", "160", "--height", "120"};
    ASSERT_EQ(game_start(8, const_cast<char **>(args)), -1);
    ASSERT_NE(bike_slots[viewed_slot], nullptr);
    // A copy taken before the command gets the same values through pipe_set_taps, so the command
    // is checked against the function itself, bit for bit.
    pipe_info expect = engine_sounds[viewed_slot].pipe;
    pipe_set_taps(&expect, 2.5f, 0.5f, -0.5f, 1, 7);
    EXPECT_EQ(console_line_run("/pipe 2.5 0.5 -0.5 1 7"), 1);
    EXPECT_EQ(memcmp(engine_sounds[viewed_slot].pipe.tap_offsets, expect.tap_offsets, sizeof expect.tap_offsets), 0);
    EXPECT_EQ(memcmp(engine_sounds[viewed_slot].pipe.tap_gains, expect.tap_gains, sizeof expect.tap_gains), 0);
    EXPECT_STREQ(console_lines[(console_next + CONSOLE_LINES - 1) % CONSOLE_LINES], "Pipe updated");
    // The 1 returned means the line was taken as a command, not that its values were good: the
    // usage errors below return 1 too.
    EXPECT_EQ(console_line_run("/pipe nan inf -nan 0 15"), 1);
    for (float g : engine_sounds[viewed_slot].pipe.tap_gains)
        EXPECT_TRUE(std::isfinite(g));

    // Rates other than 0 show that setting the angle also stops a turn in progress.
    free_camera_yaw_rate = free_camera_pitch_rate = 1;
    EXPECT_EQ(console_line_run("/camangle 90 -45"), 1);
    EXPECT_FLOAT_EQ(free_camera_yaw, 1.5707963f);
    EXPECT_FLOAT_EQ(free_camera_pitch, -0.78539816f);
    EXPECT_EQ(free_camera_yaw_rate, 0);
    EXPECT_EQ(free_camera_pitch_rate, 0);
    // One argument too few, a value that is no number, and 1e39, which is beyond a float's range.
    // None may change either angle, even when the other value is fine.
    for (const char *bad : {"/camangle 5", "/camangle nan 0", "/camangle 0 1e39"}) {
        EXPECT_EQ(console_line_run(bad), 1) << bad;
        EXPECT_STREQ(console_lines[(console_next + CONSOLE_LINES - 1) % CONSOLE_LINES], "Usage: camangle <yaw> <pitch>") << bad;
        EXPECT_FLOAT_EQ(free_camera_yaw, 1.5707963f) << bad;
        EXPECT_FLOAT_EQ(free_camera_pitch, -0.78539816f) << bad;
    }
    game_stop();
}
