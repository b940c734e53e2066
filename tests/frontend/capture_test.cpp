// tests/frontend/capture_test.cpp: screenshot numbering and files, the raw video frame read
// back from a drawn window, and the capture audio block.
#include "frontend/capture.h"
#include "core/console.h"
#include "core/file_index.h"
#include "core/search_path.h"
#include "bike/physics_world.h"
#include "gfx/view_state.h"
#include "frontend/startup.h"
#include "gfx/png_file.h"
#include "platform/vorn_audio.h"
#include "platform/vorn_window.h"
#include "tests/test_env.h"
#include <GL/gl.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Draws a picture whose rows can be told apart, red above blue, and checks that screenshots and
// video frames come out with the top row first. picture_open makes the window, and a test that
// gets none is skipped. Screenshots are checked through the user folder and the last console line,
// video frames through the stream in capture_video_out, and the audio block straight from a
// readback device, which needs no window. Setting screenshot_next to 0 makes the next save work
// out its number from the files present.
static const int W = 64, H = 48;

// A window whose top half is red and bottom half blue; null without a display.
static window *picture_open(void)
{
    const char *display = getenv("DISPLAY");
    // An empty DISPLAY counts as none.
    if (!display || !*display)
        return nullptr;
    window *w = vorn_gl_open("Qorvane", W, H, 32, 8, 24, 0, 0);
    if (!w)
        return nullptr;
    // No game start runs here to set the picture's size, so it is set by hand to match the window.
    screen_width = W;
    screen_height = H;
    glViewport(0, 0, W, H);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // OpenGL counts rows from the bottom, so y from 24 up is the top half. The scissor also limits
    // glClear, so blue has to fill the window first; the other way round it would wipe out the
    // red.
    glScissor(0, H / 2, W, H / 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glFinish();
    return w;
}

static std::string user_path(const char *name)
{
    // The folder's path already ends in "/", so the name is simply appended.
    return std::string(search_path_user_folder()) + name;
}

static const char *last_console_line(void)
{
    // console_next is the slot to be written next. Adding the size before taking one off keeps the
    // index from being -1 when it is 0.
    return console_lines[(console_next + CONSOLE_LINES - 1) % CONSOLE_LINES];
}

TEST(screenshots, numbers_follow_the_highest_saved_and_the_file_is_the_picture_top_first)
{
    window *w = picture_open();
    if (!w)
        GTEST_SKIP() << "no display";
    // Numbers compare by value whatever their padding: 12 beats 007, so the next is 13, written
    // with at least three digits.
    test_write_file(user_path("screenshot007.png"), "x");
    test_write_file(user_path("screenshot12.png"), "x");
    test_write_file(user_path("screenshots.txt"), "x");  // no number: counts for nothing
    screenshot_next = 0;
    ASSERT_EQ(screenshot_save(), 1);
    EXPECT_STREQ(last_console_line(), "Saved \"screenshot013.png\"");
    ASSERT_EQ(screenshot_save(), 1);
    EXPECT_STREQ(last_console_line(), "Saved \"screenshot014.png\"");
    // After a save the counter holds the number of the next one, so the second save gave 14 and
    // left 15.
    EXPECT_EQ(screenshot_next, 15);

    unsigned char *pixels = nullptr;
    int width = 0, height = 0, depth = 0;
    ASSERT_EQ(png_read(user_path("screenshot013.png").c_str(), &pixels, &width, &height, &depth), 1);
    EXPECT_EQ(width, W);
    EXPECT_EQ(height, H);
    EXPECT_EQ(depth, 3);
    EXPECT_EQ(pixels[0], 255);  // row 0 is the top: red
    EXPECT_EQ(pixels[2], 0);
    // The first pixel of the bottom row, at 47 * 64 * 3 = 9024.
    size_t last = ((size_t)(H - 1) * W) * 3;
    EXPECT_EQ(pixels[last], 0);  // the bottom row: blue
    EXPECT_EQ(pixels[last + 2], 255);
    // png_read hands over the pixel memory, and the caller frees it.
    free(pixels);
    vorn_gl_close(w);
}

TEST(screenshots, the_first_without_earlier_ones_is_number_one)
{
    window *w = picture_open();
    if (!w)
        GTEST_SKIP() << "no display";
    screenshot_next = 0;
    ASSERT_EQ(screenshot_save(), 1);
    EXPECT_STREQ(last_console_line(), "Saved \"screenshot001.png\"");
    EXPECT_NE(test_read_file(user_path("screenshot001.png")).size(), 0u);
    vorn_gl_close(w);
}

// A number is "screenshot" and its digits, whatever follows; a sign, a blank or more digits
// than a number holds make no number, so no first screenshot gets a number below 1 or one
// taken already.
TEST(screenshots, only_plain_digits_after_the_name_count)
{
    window *w = picture_open();
    if (!w)
        GTEST_SKIP() << "no display";
    // Nine digits still count, so 999999999 leads to a number of ten. Ten digits do not, even
    // 2147483647, which fits an int but leaves no room for a next one. The extension is not looked
    // at: 020.jpg leads to 021.
    struct {
        std::vector<const char *> names;
        const char *first;
    } cases[] = {
        {{"screenshot-5.png"}, "screenshot001.png"},
        {{"screenshot 40.png", "screenshot+30.png", "screenshot\t8.png"}, "screenshot001.png"},
        {{"screenshot4294967295.png", "screenshot2147483647.png"}, "screenshot001.png"},
        {{"screenshot99999999999999999999.png", "screenshot6.png"}, "screenshot007.png"},
        {{"screenshot999999999.png"}, "screenshot1000000000.png"},
        {{"screenshot020.jpg", "screenshot9.png"}, "screenshot021.png"},
    };
    for (auto &c : cases) {
        std::filesystem::create_directories(search_path_user_folder());
        // Screenshots of the case before would raise the number; rfind from position 0 compares
        // just the start of the name.
        for (auto &e : std::filesystem::directory_iterator(search_path_user_folder()))
            if (e.path().filename().string().rfind("screenshot", 0) == 0)
                std::filesystem::remove(e.path());
        for (const char *name : c.names)
            test_write_file(user_path(name), "x");
        // The folder was changed directly, so the file index is dropped lest it answer with the
        // files of an earlier case.
        file_index_free();
        screenshot_next = 0;
        ASSERT_EQ(screenshot_save(), 1) << c.names[0];
        EXPECT_EQ(std::string(last_console_line()), std::string("Saved \"") + c.first + "\"") << c.names[0];
        EXPECT_TRUE(std::filesystem::exists(user_path(c.first))) << c.names[0];
    }
    file_index_free();
    vorn_gl_close(w);
}

TEST(video_capture, a_frame_is_a_p6_header_and_packed_rows_top_first)
{
    window *w = picture_open();
    if (!w)
        GTEST_SKIP() << "no display";
    std::string path = test_path("frame.ppm");
    capture_video_out = fopen(path.c_str(), "wb");
    ASSERT_NE(capture_video_out, nullptr);
    ASSERT_EQ(capture_video_frame_write(), 1);
    // Closing flushes the stream, without which the file read back could be short.
    fclose(capture_video_out);
    capture_video_out = nullptr;
    std::string bytes = test_read_file(path);
    std::string header = "P6\n64 48\n255\n";
    // 13 header bytes and 64 * 48 * 3 = 9216 of pixels, with no padding between rows.
    ASSERT_EQ(bytes.size(), header.size() + (size_t)W * H * 3);
    EXPECT_EQ(bytes.compare(0, header.size(), header), 0);
    const unsigned char *p = (const unsigned char *)bytes.data() + header.size();
    EXPECT_EQ(p[0], 255);  // the top row first: red
    EXPECT_EQ(p[2], 0);
    const unsigned char *bottom = p + (size_t)(H - 1) * W * 3;
    EXPECT_EQ(bottom[0], 0);
    EXPECT_EQ(bottom[2], 255);
    vorn_gl_close(w);
}

TEST(audio_capture, a_tick_block_is_690_silent_stereo_frames_of_1380_bytes)
{
    samples_per_tick = (int)(CAPTURE_RATE * tick_seconds);  // as the start-up sets it
    // One byte a sample and two channels: 690 frames take 1380 bytes.
    EXPECT_EQ(samples_per_tick * 2, 1380);
    audio_device *d = vorn_audio_open_readback(nullptr, CAPTURE_RATE, samples_per_tick);
    ASSERT_NE(d, nullptr);
    const uint8_t *block = vorn_audio_render(d);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 1380; i++)
        ASSERT_EQ(block[i], 128) << i;
    vorn_audio_close(d);
}
