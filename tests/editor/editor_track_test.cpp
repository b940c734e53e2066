// tests/editor/editor_track_test.cpp: the editor on the data tool's own tracks: transition
// tiles, an edited track saved into the user folder and loaded again, and a race on it.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include "core/search_path.h"
#include "editor/editor_files.h"
#include "editor/editor_gradient.h"
#include "editor/editor_objects.h"
#include "editor/editor_stroke.h"
#include "tests/editor/editor_logic_fixture.h"
#include "tests/test_env.h"
#include "tests/track/track_fixture.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include "track/track.h"

static void begin_on(const char *track)
{
    fixture_open_gl();
    test_use_game_data();
    editor_install();
    editor_enabled = 1;
    editor_controls_defaults();
    current_track = track;
    ASSERT_EQ(track_load(), 1) << track;
    ASSERT_EQ(editor_terrain, track_terrain);
}

static int corner_type(int code, int k) { return (code >> k) & 1 ? (code >> 8) & 0xff : (code >> 16) & 0xff; }

TEST(editor_track, rabbithill_has_the_transitions_painting_fits_between_grounds)
{
    begin_on("rabbithill");
    terrain *t = track_terrain;
    ASSERT_EQ(editor_plain_tile_count(t), 4);
    EXPECT_EQ(editor_tile.maximum, 3);
    int n = 1 << t->level_count;
    // A patch of grass (type 2) with dirt (type 0) painted on its middle tile.
    int a = n / 2, b = n / 2;
    for (int z = b - 2; z <= b + 2; z++)
        for (int x = a - 2; x <= a + 2; x++)
            t->tile_map[z * n + x] = 2;
    editor_tile.value = 0;
    editor_radius.value = 1;
    float cell = t->cell_size;
    editor_paint_tiles(t, (2 * a + 1) * cell, (2 * b + 1) * cell, 0.01f);
    EXPECT_EQ(t->tile_map[b * n + a], 0);
    // Each neighbour's corners toward the painted tile are dirt, the others grass.
    struct { int dx, dz, mask; } around[] = {
        {-1, -1, 1}, {0, -1, 3}, {1, -1, 2}, {-1, 0, 5}, {1, 0, 10}, {-1, 1, 4}, {0, 1, 12}, {1, 1, 8},
    };
    for (auto &c : around) {
        int code = t->tile_code[t->tile_map[(b + c.dz) * n + a + c.dx]];
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(corner_type(code, k), (c.mask >> k) & 1 ? 0 : 2) << c.dx << "," << c.dz << " corner " << k;
        EXPECT_NE(t->tile_texture[t->tile_map[(b + c.dz) * n + a + c.dx]], 0u);
    }
    track_unload();
}

static std::string user_testfield(const char *file)
{
    return std::string(search_path_user_folder()) + "testfield/" + file;
}

// Raise a bump, move a timing gate 15 ft outward, add a gradient, save all.
static void edit_testfield(void)
{
    begin_on("testfield");
    float k = editor_world_per_pixel(480);
    timing_gate *g = &timing_gates[2];
    editor_set_mode(EDITOR_MODE_RAISE);
    editor_strength.value = 1.5;
    editor_stroke_press(g->position[0], g->position[2]);
    editor_stroke_tick(g->position[0], g->position[2], k);
    editor_stroke_release();
    editor_set_mode(EDITOR_MODE_TIMING_GATE);
    float x = g->position[0], z = g->position[2], len = std::hypot(x - 256, z - 256);
    editor_stroke_press(x, z);
    ASSERT_EQ(editor_selected_gate, 2);
    editor_stroke_tick(x + (x - 256) / len * 15, z + (z - 256) / len * 15, k);
    editor_stroke_release();
    gradient_new();
    ASSERT_EQ(editor_save_all(), 1);
    EXPECT_STREQ(editor_status, "Saved!");
}

TEST(editor_track, an_edited_track_is_saved_in_the_user_folder_and_loaded_next_time)
{
    std::string archive = std::string(QV_TEST_DATA_DIR) + "/zzzz.qva";
    auto stamp = std::filesystem::last_write_time(archive);
    auto size = std::filesystem::file_size(archive);
    edit_testfield();
    std::vector<float> heights = heights_of(track_terrain);
    std::vector<uint8_t> tiles(track_terrain->tile_map, track_terrain->tile_map + (1 << 14));
    float range = track_terrain->max_height - track_terrain->min_height;
    timing_gate gate = timing_gates[2];
    track_unload();
    EXPECT_EQ(editor_terrain, nullptr);
    ASSERT_EQ(track_load(), 1);
    for (size_t k = 0; k < heights.size(); k++)
        ASSERT_NEAR(track_terrain->heights[k], heights[k], range / 65535 + 1e-4f) << k;
    EXPECT_EQ(std::vector<uint8_t>(track_terrain->tile_map, track_terrain->tile_map + (1 << 14)), tiles);
    EXPECT_NEAR(timing_gates[2].position[0], gate.position[0], 1e-3);
    EXPECT_NEAR(timing_gates[2].position[2], gate.position[2], 1e-3);
    EXPECT_EQ(editor_gradients.count, 1);
    EXPECT_TRUE(std::filesystem::exists(user_testfield("terrain.png")));
    EXPECT_EQ(std::filesystem::last_write_time(archive), stamp);
    EXPECT_EQ(std::filesystem::file_size(archive), size);
    // Nothing the game ships was written next to the archive.
    EXPECT_FALSE(std::filesystem::exists(std::string(QV_TEST_DATA_DIR) + "/testfield"));
    track_unload();
    track_unload();  // a second unload frees nothing twice
}

// One lap of one gate driver on testfield; the output rows without the speed line.
static std::string race(void)
{
    std::string out = test_path("race.txt");
    std::string command = std::string(QV_TEST_DATA_DIR) + "/qv-ride --race --laps 1 --driver gates --pace 0.5 " +
                          "--seconds 120 --track testfield > " + out + " 2>&1";
    int code = std::system(command.c_str());
    std::string text = test_read_file(out);
    EXPECT_EQ(code, 0) << text;
    return text.substr(0, text.find("ticks_per_second"));
}

TEST(editor_track, a_race_on_the_edited_testfield_rides_the_edited_track)
{
    test_use_game_data();
    std::string before = race();
    ASSERT_NE(before.find("\n1 0 1 "), std::string::npos) << before;
    edit_testfield();
    track_unload();
    std::string after = race();
    ASSERT_NE(after.find("\n1 0 1 "), std::string::npos) << after;
    EXPECT_NE(after, before);  // the moved gate and the bump change the lap
}
