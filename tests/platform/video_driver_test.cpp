// tests/platform/video_driver_test.cpp: without a display SDL's video is not started on a
// driver that shows nothing, unless the user names one.
#include "platform/vorn_window.h"
#include "tests/no_display_env.h"
#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(vorn_video, without_a_display_a_driver_that_shows_nothing_is_taken_only_by_name)
{
    SKIP_WHEN_VIDEO_IS_UP();
    struct {
        const char *named;  // SDL_VIDEODRIVER; null: unset
        int started;
    } cases[] = {
        {nullptr, 0},
        {"", 0},  // set but empty names nothing
        {"offscreen", 1},
        {"dummy", 1},
    };
    for (auto &c : cases) {
        no_display_env env(c.named);
        int started = vorn_video_start();
        const char *driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
        std::string what = c.named ? c.named : "(unset)";
        // Only a console with a screen of its own (kmsdrm) would start unnamed; never one
        // that shows nothing.
        if (!c.named || !*c.named) {
            if (started) {
                EXPECT_STRNE(driver, "offscreen") << what;
                EXPECT_STRNE(driver, "dummy") << what;
                EXPECT_EQ(vorn_video_no_display(), 0) << what;
            } else {
                EXPECT_EQ(vorn_video_no_display(), 1) << what;
                EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO)) << what;
            }
            continue;
        }
        ASSERT_EQ(started, c.started) << what << ": " << SDL_GetError();
        EXPECT_STREQ(driver, c.named);
        EXPECT_EQ(vorn_video_no_display(), 0) << what;
    }
}

TEST(vorn_video, without_a_display_no_window_opens)
{
    SKIP_WHEN_VIDEO_IS_UP();
    no_display_env env;
    EXPECT_EQ(vorn_gl_open("Qorvane", 320, 240, 32, 0, 16, 0, 0), nullptr);
    EXPECT_EQ(vorn_video_no_display(), 1);
}
