// tests/terrain/tile_types_test.cpp
#include <gtest/gtest.h>
#include <cmath>
#include "core/stream.h"
#include "gfx/png_file.h"
#include "gfx/texture.h"
#include "terrain/tile_types.h"
#include "tests/terrain/track_fixture.h"

// Tests how the ground's tile types are read from two text formats, tileinfo and texturelist, and
// how codes are worked out from texture names. Each reading test writes its text to a real file
// through read_file, runs the reader on the shared track_terrain and inspects the tables it
// filled. A reading replaces the types of the one before, so the tests can share that terrain. Bad
// lines do not fail a reading; they leave warnings in the console, which a test clears first when
// it looks for them.
static terrain *t = track_terrain;

// Writes the file and reads it with the given reader.
static void read_file(const char *name, const std::string &text, int (*reader)(terrain *, stream *))
{
    std::string path = test_path(name);
    test_write_file(path, text);
    stream *s = stream_open(path.c_str(), "rb");
    ASSERT_NE(s, nullptr);
    // The reader returns 1 even for text full of bad lines, so this checks only that the reading
    // ran to its end.
    EXPECT_EQ(reader(t, s), 1);
    stream_close(s);
}

static void read_tileinfo(const std::string &text) { read_file("tileinfo", text, tileinfo_read); }
static void read_texturelist(const std::string &text) { read_file("texturelist", text, texturelist_read); }

static std::string small_png(const char *name)
{
    std::string path = test_path(name);
    // The zeroed array is a 4 x 4 black picture, enough for a texture to load.
    unsigned char rgb[4 * 4 * 3] = {};
    EXPECT_TRUE(png_write_rgb(path.c_str(), rgb, 4, 4));
    return path;
}

TEST(tile_types, tileinfo_curves_are_sorted_and_defaulted)
{
    // Stands first in the test because its assertion returns from the body when there is no
    // window, before a reader gets to the textures.
    NEED_GL_WINDOW();
    // The keywords gather settings and addtile closes the type, so whatever follows the last
    // addtile is never added. Leading spaces, tabs and the \r\n line end must not matter.
    read_tileinfo("\r\n  texture plain.png\naddtile\n"
                  "texture dirt.png\n\tfriction 0.5 20\nfriction 0.9 5\nroll_resist 1 -2 3\naddtile\n"
                  "friction -1 0\nroll_resist 0.5 0.5 0\naddtile\n"
                  "texture never.png\nfriction 0.1 1\n");
    ASSERT_EQ(t->tile_type_count, 3) << "the unclosed fourth type is dropped";
    // Type 0 names only a texture and gets the default curves: friction 1 at speed 1, and roll
    // coefficients 5 and 15.
    EXPECT_FLOAT_EQ(t->tile_friction[0][0], 1.0f);
    EXPECT_FLOAT_EQ(t->tile_friction_speed[0][0], 1.0f);
    EXPECT_FLOAT_EQ(t->tile_friction_speed[0][1], 0.0f);
    EXPECT_FLOAT_EQ(t->tile_roll[0][0][0], 5.0f);
    EXPECT_FLOAT_EQ(t->tile_roll[0][0][1], 15.0f);
    // The file gives speed 20 before speed 5; the points are stored by rising speed.
    EXPECT_FLOAT_EQ(t->tile_friction[1][0], 0.9f);
    EXPECT_FLOAT_EQ(t->tile_friction_speed[1][0], 5.0f);
    EXPECT_FLOAT_EQ(t->tile_friction[1][1], 0.5f);
    EXPECT_FLOAT_EQ(t->tile_friction_speed[1][1], 20.0f);
    // A speed of 0 marks the unused points after the last real one.
    for (int k = 2; k < MAX_CURVE_POINTS; k++)
        EXPECT_FLOAT_EQ(t->tile_friction_speed[1][k], 0.0f) << k;
    // The line "1 -2 3" holds two coefficients and then their speed; the negative one is stored as
    // 0.
    EXPECT_FLOAT_EQ(t->tile_roll[1][0][1], 0.0f) << "roll coefficients raised to 0";
    EXPECT_FLOAT_EQ(t->tile_roll_speed[1][0], 3.0f);
    EXPECT_FLOAT_EQ(t->tile_friction[2][0], 0.0f);
    // The file asks for speed 0, which is raised to 2^-20. The point thus stays distinct from an
    // unused one, whose speed is 0.
    EXPECT_FLOAT_EQ(t->tile_friction_speed[2][0], 9.5367431640625e-7f);
    EXPECT_FLOAT_EQ(t->tile_roll_speed[2][0], 9.5367431640625e-7f);
    EXPECT_EQ(t->tile_texture[2], 0u) << "the texture line belongs to the type before";
    for (int k = 0; k < MAX_ROOST_KINDS; k++)
        EXPECT_EQ(t->tile_roost[1][k].mode, ROOST_NONE) << "tileinfo types throw no roost by default";
}

TEST(tile_types, tileinfo_warns_and_goes_on)
{
    NEED_GL_WINDOW();
    std::string text = "texture a.png\n";
    // Nine friction points and, below, five roosts: one more of each than a type can hold.
    for (int k = 0; k < 9; k++)
        text += "friction 1 " + std::to_string(k + 1) + "\n";
    for (int k = 0; k < 5; k++)
        text += "roost count=" + std::to_string(k + 1) + "\n";
    // The second type is made of faulty lines: too few numbers twice, an unknown keyword, a value
    // that is no number and an unknown parameter.
    text += "addtile\nfriction 1\nroll_resist 1 2\nbounce 3\nroost count=x shine=1\naddtile\n";
    // Earlier tests may have left the same warnings, so the console is emptied before the reading.
    console_clear();
    read_tileinfo(text);
    ASSERT_EQ(t->tile_type_count, 2);
    // The first eight points are kept and the ninth is dropped; likewise the fourth roost stays
    // and the fifth goes.
    EXPECT_FLOAT_EQ(t->tile_friction_speed[0][7], 8.0f);
    EXPECT_FLOAT_EQ(t->tile_roost[0][3].count, 4.0f);
    const char *warnings[] = {
        "tileinfo warning: too many friction points", "tileinfo warning: too many roost types",
        "tileinfo warning: bad friction parameters", "tileinfo warning: bad roll_resist parameters",
        "tileinfo warning: Unknown identifier 'bounce'", "tileinfo warning: bad count",
        "tileinfo warning: unknown roost parameter 'shine=1'",
    };
    for (const char *w : warnings)
        EXPECT_TRUE(console_has(w)) << w;
    EXPECT_FLOAT_EQ(t->tile_roost[1][0].count, 0.0f);
    EXPECT_FLOAT_EQ(t->tile_friction_speed[1][0], 1.0f) << "a bad line gives no point";
}

TEST(tile_types, roost_parameters_from_their_tokens)
{
    NEED_GL_WINDOW();
    // The space in the file name is on purpose: the path has to be quoted in the roost line to
    // stay one token.
    std::string spray = small_png("my spray.png");
    console_clear();
    // Tokens are split at tabs as well as spaces, so roost_size=1 is a parameter of its own, and
    // an unknown one. It must not be taken for size, which follows it.
    read_tileinfo("texture x.png\nroost count=3 texture=\"" + spray +
                  "\" fade_a=-512 r=300 g=12.9 splash=1\troost_size=1 size=0.5\n"
                  "roost fade_a=-1 dig=abc\naddtile\n");
    ASSERT_EQ(t->tile_type_count, 1);
    const roost_kind &k0 = t->tile_roost[0][0];
    EXPECT_EQ(k0.mode, ROOST_SPLASH);
    EXPECT_FLOAT_EQ(k0.count, 3.0f);
    ASSERT_NE(k0.texture, 0u);
    EXPECT_STREQ(texture_name(k0.texture), spray.c_str());
    // The value is divided by 128: -512 / 128 = -4.
    EXPECT_EQ(k0.fade[3], -4);
    // Colours are cut to whole numbers and kept to one byte: 300 - 256 = 44, and 12.9 becomes 12.
    // Blue is not given and stays 255.
    EXPECT_EQ(k0.colour[0], 44);
    EXPECT_EQ(k0.colour[1], 12);
    EXPECT_EQ(k0.colour[2], 255);
    EXPECT_FLOAT_EQ(k0.size, 0.5f);
    EXPECT_FLOAT_EQ(k0.drag, 0.5f) << "untouched fields keep their defaults";
    EXPECT_TRUE(console_has("tileinfo warning: unknown roost parameter 'roost_size=1'"));
    const roost_kind &k1 = t->tile_roost[0][1];
    EXPECT_EQ(k1.mode, ROOST_NORMAL);
    EXPECT_EQ(k1.fade[3], 0) << "-1/128 truncates to 0";
    // A value that is no number is stored as 0 and brings a warning; the rest of the line still
    // counts.
    EXPECT_FLOAT_EQ(k1.dig, 0.0f);
    EXPECT_TRUE(console_has("tileinfo warning: bad dig"));
    EXPECT_EQ(t->tile_roost[0][2].mode, ROOST_NONE);
}

TEST(tile_types, texturelist_lines_and_their_defaults)
{
    NEED_GL_WINDOW();
    // "@" names come from the data root: put one there.
    std::string home = std::string(getenv("QV_HOME"));
    unsigned char rgb[4 * 4 * 3] = {};
    test_write_file(home + "/ground/.keep", "");
    ASSERT_TRUE(png_write_rgb((home + "/ground/dirt.png").c_str(), rgb, 4, 4));
    // A line is a name, or three numbers and a name. The blank line makes no type, so four lines
    // give three.
    read_texturelist("ground/dirt.png\n   \n0.8 dirt.png\n0.7 3 4   ground/dirt.png\n");
    ASSERT_EQ(t->tile_type_count, 3);
    EXPECT_FLOAT_EQ(t->tile_friction[0][0], 1.0f);
    EXPECT_FLOAT_EQ(t->tile_friction[0][7], 1.0f);
    EXPECT_FLOAT_EQ(t->tile_roll[0][0][0], 5.0f);
    EXPECT_FLOAT_EQ(t->tile_roll[0][0][1], 15.0f);
    ASSERT_NE(t->tile_texture[0], 0u);
    EXPECT_STREQ(texture_name(t->tile_texture[0]), "@ground/dirt.png");
    EXPECT_FLOAT_EQ(t->tile_friction[1][0], 1.0f) << "one number: defaults, whole line as the name";
    EXPECT_STREQ(tile_type_names[1], "0.8 dirt.png");
    // The one friction number fills every point of the curve checked here, not just the first; the
    // roll numbers 3 and 4 do the same.
    EXPECT_FLOAT_EQ(t->tile_friction[2][3], 0.7f);
    EXPECT_FLOAT_EQ(t->tile_roll[2][5][1], 4.0f);
    // Two lines naming the same picture share one texture.
    EXPECT_EQ(t->tile_texture[2], t->tile_texture[0]);
    // Types from a texturelist throw a roost by default, unlike those from tileinfo.
    EXPECT_EQ(t->tile_roost[2][0].mode, ROOST_NORMAL);
    EXPECT_FLOAT_EQ(t->tile_roost[2][0].count, 10.0f);
    EXPECT_EQ(t->tile_roost[2][0].fade[3], -2);
    EXPECT_EQ(t->tile_roost[2][1].mode, ROOST_NONE);
}

TEST(tile_types, at_most_256_types_from_either_file)
{
    NEED_GL_WINDOW();
    std::string info, list;
    // 260 is four more than the limit; the surplus is dropped and the reading still succeeds.
    for (int k = 0; k < 260; k++) {
        info += "addtile\n";
        list += "t" + std::to_string(k) + ".png\n";
    }
    read_tileinfo(info);
    EXPECT_EQ(t->tile_type_count, 256);
    read_texturelist(list);
    EXPECT_EQ(t->tile_type_count, 256);
    // The first 256 lines are the ones kept, so the last slot holds t255 and not t259.
    EXPECT_STREQ(tile_type_names[255], "t255.png");
}

TEST(tile_types, tile_codes_from_the_texture_names)
{
    // A name's position in this list is the number used in the codes: dirt is 0, grass 1 and sand
    // 5.
    const char names[][TILE_NAME_LENGTH] = {"dirt.png", "grass.png", "dirt-grass-0110.png", "dirt-alt2.png",
                                            "dirt-foo-0101.png", "sand", "dirt-grass.png", "grass-dirt-01x1.png"};
    // A code is the first name's index << 16, the second's << 8, and four binary digits, highest
    // first: dirt-grass-0110 is 0, 1 and 6. Digits that are not all 0 or 1 count as 0. A known
    // first name with an unknown second or no digits gives TILE_CODE_UNMATCHED. No dash, or a
    // first part that is not a whole listed name, gives -1, which is why dirtier does not pass for
    // dirt.
    struct { const char *name; int code; } cases[] = {
        {"dirt-grass-0110.png", (0 << 16) | (1 << 8) | 6},
        {"dirt-alt2.png", 0},
        {"grass-dirt-1000.png", (1 << 16) | (0 << 8) | 8},
        {"grass-dirt-01x1.png", (1 << 16) | (0 << 8)},
        {"dirt-foo-0101.png", TILE_CODE_UNMATCHED},
        {"dirt-grass.png", TILE_CODE_UNMATCHED},
        {"sand-dirt-0001.png", (5 << 16) | 1},
        {"dirt.png", -1},
        {"mud-dirt-0001.png", -1},
        {"dirtier-grass-0001.png", -1},
    };
    for (auto &c : cases)
        EXPECT_EQ(tile_name_decode(c.name, names, 8), c.code) << c.name;
}

TEST(tile_types, every_type_gets_a_code_after_reading)
{
    NEED_GL_WINDOW();
    read_texturelist("dirt.png\ngrass.png\nfolder/dirt-grass-0110.png\ndirt-alt1.png\nrock.png\n");
    ASSERT_EQ(t->tile_type_count, 5);
    EXPECT_EQ(t->tile_code[0], 0);
    // A plain type is paired with itself: its own index in both places and no digits. So dirt at
    // index 0 has code 0, and dirt-alt1, standing in for dirt, has the same.
    EXPECT_EQ(t->tile_code[1], (1 << 16) | (1 << 8));
    EXPECT_EQ(t->tile_code[2], (0 << 16) | (1 << 8) | 6) << "folders are not part of the name";
    EXPECT_EQ(t->tile_code[3], 0);
    EXPECT_EQ(t->tile_code[4], (4 << 16) | (4 << 8));
}
