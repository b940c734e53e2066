// tests/gfx/texture_anim_test.cpp: ".seq" textures stepping through their pictures in race
// time, read back from the texture under Xvfb.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/console.h"
#include "gfx/png_file.h"
#include "gfx/texture.h"
#include "gfx/texture_anim.h"
#include "tests/gfx/gl_fixture.h"
#include "tests/test_env.h"

// Checks animated textures from file to texel: it writes solid red and blue PNGs plus an ANIM1
// text naming them, loads that text through texture_get, moves time with texture_anims_update and
// reads the texture back from GL. Since each picture is one flat colour, a single texel tells
// which image is showing. The tests that step time load first, then update, then read, because the
// colours asserted are those left by the latest update. Failed loads are judged by a zero id and
// the console's lines, and purging by the shared texture_anims count.
static std::string solid_png(const char *name, int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    std::vector<unsigned char> rgb((size_t)w * h * 3);
    for (size_t i = 0; i < rgb.size(); i += 3)
        rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
    std::string path = test_path(name);
    png_write_rgb(path.c_str(), rgb.data(), w, h);
    return path;
}

// Red image 0 and blue image 1 of w x h, with the given header and frame list.
static int seq_texture(const char *name, const std::string &header, int w = 8, int h = 8)
{
    std::string red = solid_png("red.png", w, h, 255, 0, 0), blue = solid_png("blue.png", w, h, 0, 0, 255);
    std::string path = test_path(name);
    // The spaces after the red name and the tab before the blue one must be taken as separators;
    // read as part of a file name, they would make the load fail.
    test_write_file(path, "ANIM1\n" + header + "\nPNG " + red + "  \nPNG\t" + blue + "\n");
    return texture_get(path.c_str());
}

// Reads the whole level but returns only its first texel, which is enough for flat pictures. The
// level must exist, as a size of zero would leave no bytes to index. The texture stays bound
// afterwards.
static std::vector<int> texel(int id, int level = 0)
{
    glBindTexture(GL_TEXTURE_2D, id);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<unsigned char> p((size_t)w * h * 3);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2]};
}

static const std::vector<int> RED = {255, 0, 0}, BLUE = {0, 0, 255};

// Only a whole line counts as a match, so a message with extra text before or after it is not
// found.
static int console_shows(const char *text)
{
    for (int i = 0; i < CONSOLE_LINES; i++)
        if (std::string(console_lines[i]) == text)
            return 1;
    return 0;
}

TEST(texture_anim, looping_and_holding_animations_follow_race_time)
{
    GL_TEST_WINDOW();
    // The header gives 4 frames, 2 images, 32 ticks a frame and the loop flag, then the image
    // index of each frame. At tick 160 the loop is at 160 / 32 = 5, which wraps to frame 1, blue.
    int looped = seq_texture("loop.seq", "4 2 32 1 0 1 0 1");
    // With the flag 0 the last frame stays: from tick 128 on, this one remains at frame 3, blue,
    // while the looped one returns to red.
    int held = seq_texture("hold.seq", "4 2 32 0\n0\n1\n0\n1");
    ASSERT_NE(looped, 0);
    ASSERT_NE(held, 0);
    EXPECT_NE(texture_anim_find(looped), nullptr);
    struct {
        int tick;
        std::vector<int> looped, held;
    } steps[] = {{0, RED, RED},    {31, RED, RED},    {32, BLUE, BLUE}, {64, RED, RED},
                 {96, BLUE, BLUE}, {128, RED, BLUE},  {160, BLUE, BLUE}, {5000, RED, BLUE},
                 {-1, RED, BLUE}};  // a negative time changes nothing
    // The order of the steps matters: the row for -1 expects the colours that tick 5000 left
    // behind.
    for (const auto &s : steps) {
        texture_anims_update(s.tick);
        EXPECT_EQ(texel(looped), s.looped) << s.tick;
        EXPECT_EQ(texel(held), s.held) << s.tick;
    }
}

TEST(texture_anim, start_and_pause)
{
    GL_TEST_WINDOW();
    int id = seq_texture("anim.seq", "4 2 32 1 0 1 0 1");
    ASSERT_NE(id, 0);
    texture_anim_start(id, 200);
    texture_anims_update(100);  // before its start: frame 0
    EXPECT_EQ(texel(id), RED);
    // Frames count from the start tick: 231 - 200 = 31 is still frame 0, and 232 gives 32, the
    // first tick of frame 1.
    texture_anims_update(231);
    EXPECT_EQ(texel(id), RED);
    texture_anims_update(232);
    EXPECT_EQ(texel(id), BLUE);
    texture_anim_pause(id);
    // Unpaused, 264 - 200 = 64 would be frame 2, red, so blue shows that the pause held.
    texture_anims_update(264);
    EXPECT_EQ(texel(id), BLUE);
    // Starting again both ends the pause and restarts at frame 0, now counted from tick 300.
    texture_anim_start(id, 300);
    texture_anims_update(331);
    EXPECT_EQ(texel(id), RED);
    texture_anims_update(332);
    EXPECT_EQ(texel(id), BLUE);
    texture_anim_start(12345, 0);  // not an animation: nothing happens
    texture_anim_pause(12345);
}

TEST(texture_anim, the_same_image_twice_uploads_nothing)
{
    GL_TEST_WINDOW();
    int id = seq_texture("twice.seq", "3 2 10 1 0 0 1");
    ASSERT_NE(id, 0);
    texture_anims_update(0);
    // Paint the texture green behind the animation's back: only an upload would undo it.
    std::vector<unsigned char> green(8 * 8 * 3, 0);
    for (size_t i = 1; i < green.size(); i += 3)
        green[i] = 255;
    glBindTexture(GL_TEXTURE_2D, id);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 8, 8, GL_RGB, GL_UNSIGNED_BYTE, green.data());
    // Tick 10 enters frame 1, which names image 0 again, so the green must survive; tick 20 enters
    // frame 2 with image 1 and replaces it.
    texture_anims_update(10);
    EXPECT_EQ(texel(id), (std::vector<int>{0, 255, 0}));
    texture_anims_update(20);
    EXPECT_EQ(texel(id), BLUE);
}

TEST(texture_anim, every_level_of_a_64_by_16_animation_changes)
{
    GL_TEST_WINDOW();
    int id = seq_texture("wide.seq", "2 2 1 0 0 1", 64, 16);
    ASSERT_NE(id, 0);
    texture_anims_update(1);
    // A 64 x 16 texture has seven levels, down to 1 x 1 at level 6; one left out of the upload
    // would still be red.
    for (int level = 0; level <= 6; level++)
        EXPECT_EQ(texel(id, level), BLUE) << level;
}

TEST(texture_anim, bad_files_give_no_texture)
{
    GL_TEST_WINDOW();
    std::string square = solid_png("square.png", 64, 64, 255, 0, 0);
    std::string flat = solid_png("flat.png", 64, 32, 0, 0, 255);
    std::string missing = test_path("missing.png");
    struct {
        const char *name;
        std::string text;
        std::string message;  // empty: fails without one
    } cases[] = {
        {"mismatch.seq", "ANIM1 2 2 8 1 0 1\nPNG " + square + "\nPNG " + flat + "\n",
         "Width/height mismatch reading .seq"},
        {"word.seq", "ANIM1 1 1 8 1 0\nJPG " + square + "\n", "Error reading .seq frame 0"},
        {"missing.seq", "ANIM1 2 2 8 1 0 1\nPNG " + square + "\nPNG " + missing + "\n",
         "Can't read " + missing},
        {"eof.seq", "ANIM1 1 1 8 1 0 PNG", "EOF while reading .seq"},
        {"index.seq", "ANIM1 2 1 8 1 0 1\nPNG " + square + "\n", "Bad image 1 in .seq frame 1"},
        {"header.seq", "ANIM1 2 0 8 1\n", ""},
        {"frames.seq", "ANIM1 3 1 8 1 0 0\n", ""},
    };
    for (const auto &c : cases) {
        // Without clearing, a message left by an earlier case could satisfy the check for this
        // one.
        console_clear();
        std::string path = test_path(c.name);
        test_write_file(path, c.text);
        EXPECT_EQ(texture_get(path.c_str()), 0) << c.name;
        if (!c.message.empty()) {
            EXPECT_TRUE(console_shows(c.message.c_str())) << c.name << ": " << c.message;
        }
    }
    // A load that fails midway must not leave an animation entry behind.
    EXPECT_EQ(texture_anims.count, 0);
}

TEST(texture_anim, purged_with_its_texture)
{
    GL_TEST_WINDOW();
    texture_generation = 1;
    int id = seq_texture("gone.seq", "2 2 8 1 0 1");
    ASSERT_NE(id, 0);
    // Nothing asks for the texture in generation 2, so the purge drops it, and its animation entry
    // has to go with it.
    texture_generation = 2;
    texture_purge();
    EXPECT_EQ(texture_anim_find(id), nullptr);
    EXPECT_EQ(texture_anims.count, 0);
    texture_anims_update(8);  // nothing left to touch
}
