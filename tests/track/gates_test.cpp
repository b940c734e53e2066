// tests/track/gates_test.cpp: "timing_gates", "flaggers" and "lighting".
#include <cmath>
#include "core/helpers.h"
#include <string>
#include "track/racing_lines.h"
#include "core/ripemd160.h"
#include "tests/test_env.h"
#include "tests/track/track_fixture.h"
#include "track/billboards.h"
#include "track/flaggers.h"
#include "terrain/lighting.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "track/track.h"

// The helpers below write under home/g in the test folder, and "@g" is the name by which the
// readers find that same folder.
static const char *FOLDER = "@g";

static void gates_file(const std::string &text) { test_write_file(test_path("home/g/timing_gates"), text); }

// Gate i sits at x = i with radius 10 and faces +z, so a position read back tells which line of
// the section it came from.
static std::string gate_lines(int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += "10 [" + std::to_string(i) + " 0 5] [0 0 1]\n";
    return out;
}

// The lap lists hold gate numbers on purpose out of range, to show how the reader repairs them
// before it counts segments and sizes the line table.
TEST(timing_gates, sections_sequence_and_line_table)
{
    fixture_open_gl();
    gates_file("startinggate:\n[10 0 20] 4.0\n[0 0 0] -1\ncheckpoints:\n" + gate_lines(5) +
               "firstlap:\n0 1 100002 3 7 -3 200001\nnormallap:\n1 2 100003\n");
    timing_gates_read(FOLDER, nullptr);
    ASSERT_EQ(start_gate_count, 2);
    // A heading of 4.0 is more than half a turn, so it is stored one full turn lower, about
    // -2.283; the second gate's -1 is already in range and stays.
    float h = 4.0f - 2 * PI;
    EXPECT_NEAR(start_gate_angle[0], h, 1e-5);
    EXPECT_FLOAT_EQ(start_gate_angle[1], -1);
    const statue *s = statue_at(start_gate_object[0]);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->x, 10 - 3 * sinf(h), 1e-4);  // 3 feet behind the gate, against its heading
    EXPECT_NEAR(s->z, 20 - 3 * cosf(h), 1e-4);
    EXPECT_STREQ(s->model_file, "@startgate.wq");
    EXPECT_STREQ(s->shape_file, "@startgate.shp");
    ASSERT_EQ(timing_gate_count, 5);
    EXPECT_FLOAT_EQ(timing_gates[3].position[0], 3);
    EXPECT_FLOAT_EQ(timing_gates[3].direction[2], 1);
    EXPECT_FLOAT_EQ(timing_gates[3].radius, 10);
    ASSERT_EQ(first_lap_gates, 7);
    ASSERT_EQ(lap_gates, 3);
    // Both laps share one array, first lap then normal lap. With five gates, 7 is clamped to 4 and
    // -3 to 0. 200001 keeps its gate number 1 but only a single 100000 flag, giving 100001.
    int expected[] = {0, 1, 100002, 3, 4, 0, 100001, 1, 2, 100003};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(lap_gate_sequence[i], expected[i]) << i;
    // Only values without the 100000 flag count as segments: 0, 1, 3, 4 and 0 make five in the
    // first lap, 1 and 2 make two in the normal lap. The line table covers both, hence seven.
    EXPECT_EQ(first_lap_segments, 5);
    EXPECT_EQ(lap_segments, 2);
    ASSERT_EQ(line_table_segments, 7);
    // The last slot of the last segment shows that the empty values were set right to the end of
    // the table.
    const line_slot &slot = line_table[7 * LINE_SLOTS - 1];
    EXPECT_EQ(slot.points, nullptr);
    EXPECT_EQ(slot.point_count, 0);
    EXPECT_EQ(slot.completions, 0);
    EXPECT_EQ(slot.best_total_time, LINE_EMPTY_TIME);
    EXPECT_EQ(slot.recorded_middle_time, LINE_EMPTY_TIME);
    EXPECT_NE(best_line_chains, nullptr);
    timing_gates_free();
    lines_table_free();
    EXPECT_EQ(line_table, nullptr);
    EXPECT_EQ(timing_gates, nullptr);
}

// Each section is one or more entries over its limit: 41 starting gates for 40, 257 gates for 256
// and 300 lap values for 256. The surplus must be read past, or it would be taken for the next
// section.
TEST(timing_gates, long_sections_keep_what_follows)
{
    fixture_open_gl();
    std::string starts;
    for (int i = 0; i < 41; i++)
        starts += "[" + std::to_string(i) + " 0 0] 0\n";
    std::string lap;
    for (int i = 0; i < 300; i++)
        lap += "1 ";
    gates_file("startinggate:\n" + starts + "checkpoints:\n" + gate_lines(257) + "firstlap:\n" + lap +
               "\nnormallap:\n0 1\n");
    timing_gates_read(FOLDER, nullptr);
    EXPECT_EQ(start_gate_count, 40);
    EXPECT_FLOAT_EQ(start_gate_position[39][0], 39);
    EXPECT_EQ(statues.count, 40);
    EXPECT_EQ(timing_gate_count, 256);
    EXPECT_FLOAT_EQ(timing_gates[255].position[0], 255);
    EXPECT_EQ(first_lap_gates, 256);
    EXPECT_EQ(lap_gates, 2);
    // The normal lap begins right after the 256 kept values of the first lap, so index 256 holds
    // its first gate, 0.
    EXPECT_EQ(lap_gate_sequence[256], 0);
}

TEST(timing_gates, incomplete_laps_drop_the_gates_but_not_the_starting_gates)
{
    fixture_open_gl();
    // Each tail leaves a lap list absent, empty or without a plain value. A lap of flagged values
    // alone has no segment, so it counts as incomplete too.
    struct {
        const char *name;
        std::string tail;
    } cases[] = {
        {"no normallap", "firstlap:\n0 1\n"},
        {"empty normallap", "firstlap:\n0 1\nnormallap:\n"},
        {"only flagged values", "firstlap:\n0\nnormallap:\n100000 100001\n"},
        {"no lists", ""},
    };
    for (auto &c : cases) {
        gates_file("startinggate:\n[1 0 1] 0\ncheckpoints:\n" + gate_lines(2) + c.tail);
        timing_gates_read(FOLDER, nullptr);
        EXPECT_EQ(timing_gate_count, 0) << c.name;
        EXPECT_EQ(lap_gate_sequence, nullptr) << c.name;
        EXPECT_EQ(line_table, nullptr) << c.name;
        // This stays 1 through the repeated reads, so a read replaces the starting gates of the
        // one before instead of adding to them.
        EXPECT_EQ(start_gate_count, 1) << c.name;
    }
    // The smallest complete file: one gate, both laps, no starting gates. It also leaves one gate
    // loaded, so the zero counts after the next read prove that a missing file clears the old
    // data.
    gates_file("checkpoints:\n" + gate_lines(1) + "firstlap:\n0\nnormallap:\n0\n");
    timing_gates_read(FOLDER, nullptr);
    EXPECT_EQ(start_gate_count, 0);
    EXPECT_EQ(timing_gate_count, 1);
    test_write_file(test_path("home/g/timing_gates"), "");
    timing_gates_read("@nowhere", nullptr);
    EXPECT_EQ(timing_gate_count, 0);
    EXPECT_EQ(start_gate_count, 0);
}

TEST(timing_gates, saved_as_read_and_hashed_as_stored)
{
    fixture_open_gl();
    // The text is already in the saver's own form, with six decimals and a blank after each lap
    // value, so that the saved file can be compared byte for byte.
    std::string text = "startinggate:\n[1.000000 2.000000 3.000000] 0.500000\n"
                       "checkpoints:\n12.000000 [1.000000 0.000000 2.000000] [0.000000 0.000000 -1.000000]\n"
                       "30.000000 [4.000000 0.000000 5.000000] [1.000000 0.000000 0.000000]\n"
                       "firstlap:\n0 100001 1 \nnormallap:\n1 0 \n";
    gates_file(text);
    ripemd160_state digest, expected;
    ripemd160_init(&digest);
    ripemd160_init(&expected);
    timing_gates_read(FOLDER, &digest);
    // The digest must cover the raw bytes of the file, not the parsed values, so hashing the text
    // directly has to give the same 20 bytes.
    ripemd160_update(&expected, text.data(), (int)text.size());
    ripemd160_final(&digest);
    ripemd160_final(&expected);
    EXPECT_EQ(memcmp(digest.digest, expected.digest, 20), 0);
    std::string out = test_path("saved");
    ASSERT_EQ(timing_gates_save_to(out.c_str()), 1);
    EXPECT_EQ(test_read_file(out), text);
    console_mark mark;
    // The path goes through the regular file just saved as if it were a folder, which makes the
    // open fail.
    EXPECT_EQ(timing_gates_save_to((out + "/timing_gates").c_str()), 0);
    ASSERT_EQ(mark.lines().size(), 1u);
    EXPECT_EQ(mark.lines()[0], "Can't save '" + out + "/timing_gates': Not a directory\n");
}

TEST(flaggers, start_finish_and_course_flaggers)
{
    fixture_open_gl();
    test_write_file(test_path("home/f/a.ppm"), fixture_ppm());
    // The gates have to be read before the flaggers, since the gate numbers a flagger watches are
    // limited by the number of gates loaded.
    gates_file("checkpoints:\n" + gate_lines(4) + "firstlap:\n0 1 2 3\nnormallap:\n0 1 2 3\n");
    timing_gates_read(FOLDER, nullptr);
    // The first line is the start flagger, with a walk end and time, the second the finish
    // flagger, and the rest are course flaggers. Only a.ppm exists, so each b.ppm must come out as
    // texture 0.
    test_write_file(test_path("home/g/flaggers"),
                    "[1 2 3] [4 5 6] 3 6 2.5 @f/a.ppm @f/b.ppm @f/a.ppm @f/b.ppm @f/a.ppm\n"
                    "[7 1 8] 3 6 @f/a.ppm @f/a.ppm @f/b.ppm @f/a.ppm\n"
                    "[9 0 9] 3 6 9 -5 -1 2 #ff0000#@f/a.ppm @f/a.ppm\n"
                    "[9 0 9] 3 6 0 1 2 3 @f/a.ppm\n");
    flaggers_read("@g/flaggers");
    ASSERT_GE(start_flagger.billboard, 0);
    const billboard *b = billboard_at(start_flagger.billboard);
    EXPECT_FLOAT_EQ(b->x, 1);
    EXPECT_FLOAT_EQ(b->y_offset, 2);
    EXPECT_FLOAT_EQ(b->width, 3);
    EXPECT_FLOAT_EQ(start_flagger.walk_end[2], 6);
    EXPECT_FLOAT_EQ(start_flagger.walk_time, 2.5f);
    EXPECT_EQ(start_flagger.textures[0], b->texture);
    EXPECT_NE(start_flagger.textures[2], 0u);
    EXPECT_EQ(start_flagger.textures[1], 0u);
    ASSERT_GE(finish_flagger.billboard, 0);
    EXPECT_FLOAT_EQ(billboard_at(finish_flagger.billboard)->z, 8);
    EXPECT_EQ(finish_flagger.textures[2], 0u);
    ASSERT_EQ(course_flaggers.count, 2);
    const course_flagger *f = (const course_flagger *)course_flaggers.data;
    // From 9 -5 -1 2 with four gates: 9 drops to the last gate, 3, and -5 rises to -1, which means
    // no gate.
    int gates[] = {3, -1, -1, 2};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(f[0].gates[i], gates[i]) << i;
    EXPECT_EQ(billboard_at(f[0].billboard)->tint[1], 0);
    EXPECT_NE(f[0].warning_texture, 0u);
    EXPECT_EQ(f[1].warning_texture, 0u);  // the file ends before it

    // A missing file must also undo the flaggers just loaded, putting the billboards back to -1
    // and the walk time to 1.
    flaggers_read("@g/none");
    EXPECT_EQ(start_flagger.billboard, -1);
    EXPECT_EQ(finish_flagger.billboard, -1);
    EXPECT_FLOAT_EQ(start_flagger.walk_time, 1);
}

// With no gates the highest number allowed is -1, so 0 1 2 3 all become "none", yet the flagger
// itself is kept.
TEST(flaggers, without_gates_every_watched_gate_is_none)
{
    fixture_open_gl();
    timing_gates_free();
    test_write_file(test_path("home/g/flaggers"), "[0 0 0] [0 0 0] 1 1 1 a b c d e\n[0 0 0] 1 1 a b c d\n"
                                                  "[0 0 0] 1 1 0 1 2 3 a b\n");
    flaggers_read("@g/flaggers");
    ASSERT_EQ(course_flaggers.count, 1);
    for (int g : ((const course_flagger *)course_flaggers.data)->gates)
        EXPECT_EQ(g, -1);
}

static void lighting_file(const std::string &text) { test_write_file(test_path("home/g/lighting"), text); }

TEST(lighting, values_flares_and_fog)
{
    fixture_open_gl();
    test_write_file(test_path("home/l/glow.ppm"), fixture_ppm());
    // Flare elements collect until a flare_point or flare_vector line closes them into one flare.
    // So the point gets two elements, the vector straight after it gets none, and the final
    // element is left over. The odd indents and the tab check that any blank separates words.
    lighting_file("sun_vector [0 3 4]\n  sun_color [1 0.5 0.25]\nambient\t[0.1 0.2 0.3]\nglobal_ambient [0 0 0]\n"
                  "sky_n @l/glow.ppm\nsky_env @l/glow.ppm\n"
                  "flare_element [0.5 1] [1 0 0] 2 @l/glow.ppm\nflare_element [1 1] [1 1 1] 1 @l/none.ppm\n"
                  "flare_point [10 20 30]\n"
                  "flare_vector [0 1 0]\n"
                  "fog [0.5 0.6 0.7] 0.01\n"
                  "flare_element [0 0] [1 1 1] 1 @l/glow.ppm\n");
    lighting_read("@g/lighting");
    // The vector [0 3 4] has length 5 and is normalised to 0, 0.6, 0.8.
    EXPECT_FLOAT_EQ(lighting.sun_vector[1], 0.6f);
    EXPECT_FLOAT_EQ(lighting.sun_vector[2], 0.8f);
    EXPECT_FLOAT_EQ(lighting.sun_colour[2], 0.25f);
    EXPECT_FLOAT_EQ(lighting.ambient[1], 0.2f);
    EXPECT_NE(sky_textures[SKY_NORTH], 0u);
    // Both sky lines name the same picture, which is loaded once and shared.
    EXPECT_EQ(sky_env_texture, sky_textures[SKY_NORTH]);
    ASSERT_EQ(lens_flares.count, 2);  // the element after the last vector makes none
    const lens_flare *f = (const lens_flare *)lens_flares.data;
    EXPECT_EQ(f[0].at_infinity, 0);
    EXPECT_FLOAT_EQ(f[0].position[2], 30);
    ASSERT_EQ(f[0].element_count, 2);
    EXPECT_FLOAT_EQ(f[0].offsets[0][0], 0.5f);
    EXPECT_FLOAT_EQ(f[0].colours[0][1], 0);
    EXPECT_FLOAT_EQ(f[0].sizes[0], 2);
    EXPECT_NE(f[0].textures[0], 0u);
    // An element whose picture is missing still counts, with texture 0.
    EXPECT_EQ(f[0].textures[1], 0u);
    EXPECT_EQ(f[1].at_infinity, 1);
    EXPECT_EQ(f[1].element_count, 0);
    // Slots beyond the element count hold the default size of 1.
    EXPECT_FLOAT_EQ(f[1].sizes[7], 1);
    EXPECT_FLOAT_EQ(fog_density, 0.01f);
    EXPECT_FLOAT_EQ(fog_colour[1], 0.6f);
    float density = 0;
    glGetFloatv(GL_FOG_DENSITY, &density);
    EXPECT_FLOAT_EQ(density, 0.01f);
}

TEST(lighting, a_ninth_element_is_ignored)
{
    fixture_open_gl();
    std::string text;
    for (int i = 0; i < 9; i++)
        text += "flare_element [" + std::to_string(i) + " 0] [1 1 1] 1 @x.ppm\n";
    // The offsets run from 0 to 8, so a last kept offset of 7 shows that the first eight stay and
    // the ninth is dropped, not written over an earlier one.
    lighting_file(text + "flare_point [0 0 0]\n");
    lighting_read("@g/lighting");
    ASSERT_EQ(lens_flares.count, 1);
    const lens_flare *f = (const lens_flare *)lens_flares.data;
    EXPECT_EQ(f->element_count, 8);
    EXPECT_FLOAT_EQ(f->offsets[7][0], 7);
}

TEST(lighting, a_blank_line_ends_the_reading_with_a_message)
{
    fixture_open_gl();
    test_use_game_data();  // the default sky
    lighting_file("fog [0 0 0] 0.5\n\nsun_color [0 0 0]\n");
    console_mark mark;
    lighting_read(test_path("home/g/lighting").c_str());
    ASSERT_EQ(mark.lines().size(), 1u);
    EXPECT_EQ(mark.lines()[0], "Error reading lighting: Unknown identifier '\n'\n");
    // The sun colour comes after the blank line, so it keeps its default of 1, while the fog
    // before it has taken effect.
    EXPECT_FLOAT_EQ(lighting.sun_colour[0], 1);
    EXPECT_FLOAT_EQ(fog_density, 0.5f);
    for (unsigned int id : sky_textures)
        EXPECT_NE(id, 0u);
    EXPECT_NE(sky_env_texture, 0u);

    console_mark second;
    // A keyword with no value on its line is not recognised, and the message quotes it with its
    // newline.
    lighting_file("sky_n\n");
    lighting_read(test_path("home/g/lighting").c_str());
    ASSERT_EQ(second.lines().size(), 1u);
    EXPECT_EQ(second.lines()[0], "Error reading lighting: Unknown identifier 'sky_n\n'\n");
}

TEST(lighting, a_missing_file_keeps_the_defaults)
{
    fixture_open_gl();
    // This read sets a fog density of 0.5 first, so the 0 checked later proves that reading a
    // missing file resets old values.
    lighting_file("fog [0 0 0] 0.5\n");
    lighting_read("@g/lighting");
    lighting_read("@g/none");
    EXPECT_FLOAT_EQ(fog_density, 0);
    EXPECT_FLOAT_EQ(lighting.ambient[0], 0.5f);
    EXPECT_FLOAT_EQ(lighting.sun_vector[0], 1);  // not normalised without a file
    EXPECT_EQ(sky_textures[SKY_UP], 0u);
    EXPECT_EQ(lens_flares.count, 0);
}

TEST(track_saves, go_to_the_current_track_in_the_user_folder)
{
    fixture_open_gl();
    // Without a current track there is no folder to save to, so each save must return 0 and print
    // its own message.
    current_track = nullptr;
    console_mark mark;
    EXPECT_EQ(timing_gates_save(), 0);
    EXPECT_EQ(statues_save(), 0);
    EXPECT_EQ(billboards_save(), 0);
    EXPECT_EQ(mark.lines(), (std::vector<std::string>{"Can't open 'timing_gates'\n", "Can't open 'statues'\n",
                                                      "Can't open 'billboards'\n"}));
    // With no starting gates here, the read adds no statues, and the saved statues file holds just
    // the one added below.
    gates_file("checkpoints:\n" + gate_lines(1) + "firstlap:\n0\nnormallap:\n0\n");
    timing_gates_read(FOLDER, nullptr);
    billboard_add(1, 1, 1, 1, 1, "@a.ppm");
    statue_add(1, 1, 1, 1, "@a.wq", "@a.ppm", nullptr);
    current_track = "mine";
    EXPECT_EQ(timing_gates_save(), 1);
    EXPECT_EQ(statues_save(), 1);
    EXPECT_EQ(billboards_save(), 1);
    std::string folder = test_path("xdg/Qorvane/mine/");
    // Only the start of the file is compared. It opens with the checkpoints, so no empty starting
    // gate section is written.
    EXPECT_EQ(test_read_file(folder + "timing_gates").rfind("checkpoints:\n10.000000 [0.000000", 0), 0u);
    // The statue was added without a shape file, which is saved as the word "null" to keep the
    // line's fields in place.
    EXPECT_EQ(test_read_file(folder + "statues"), "[1.000000 1.000000 1.000000] 1.000000 @a.wq @a.ppm null\n");
    EXPECT_EQ(test_read_file(folder + "billboards"), "[1.000000 1.000000 1.000000] 1.000000 1.000000 @a.ppm\n");
    // The pointer is global, so it is cleared again for whatever test runs next.
    current_track = nullptr;
}
