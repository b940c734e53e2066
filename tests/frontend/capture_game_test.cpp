// tests/frontend/capture_game_test.cpp: the game run with "--record-audio" and "--record-video":
// 1380 bytes of sound per tick, a video frame per drawn frame, none while paused.
#include "frontend/capture.h"
#include "frontend/frame_loop.h"
#include "frontend/game_globals.h"
#include "frontend/menu.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "race/race.h"
#include "tests/test_env.h"
#include "track/track.h"
#include <gtest/gtest.h>
#include <string>

TEST(capture_game, a_second_adds_128_ticks_of_sound_and_a_paused_game_no_frames)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display";
    test_use_game_data();
    cfg_video_mode.current = 1;
    std::string audio = test_path("sound.raw"), video = test_path("frames.ppm");
    capture_video_out = fopen(video.c_str(), "wb");
    ASSERT_NE(capture_video_out, nullptr);
    const char *args[] = {"qorvane", "--track", "testfield", "--width", "160", "--height", "120",
                          "--lock-fps", "128", "--record-video", "--record-audio", audio.c_str()};
    ASSERT_EQ(game_start(12, const_cast<char **>(args)), -1);
    ASSERT_STREQ(current_track, "testfield");
    ASSERT_NE(audio_capture_file, nullptr);
    menu_screen = MENU_NONE;
    int tick = race_tick;
    for (int i = 0; i < 128; i++)
        ASSERT_EQ(frame_once(&game_loop), 1);
    int ticks = race_tick - tick;
    EXPECT_EQ(ticks, 128);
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
    size_t frame = header.size() + (size_t)screen_width * screen_height * 3;
    std::string bytes = test_read_file(video);
    ASSERT_GT(bytes.size(), 0u);
    EXPECT_EQ(bytes.size() % frame, 0u);
    EXPECT_EQ(bytes.compare(0, header.size(), header), 0);
    EXPECT_GE(bytes.size() / frame, 100u);  // about one a frame
}
