// tests/track/terrain_save_test.cpp: the edited ground written back to the current track.
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <vector>
#include "core/console.h"
#include "gfx/png_file.h"
#include "terrain/decal.h"
#include "terrain/terrain_files.h"
#include "tests/terrain/track_fixture.h"
#include "track/track.h"

static terrain *t = track_terrain;

TEST(terrain_save, save_then_load_gives_the_heights_back)
{
    NEED_GL_WINDOW();
    write_track("edit");
    ASSERT_EQ(terrain_load(t, "@edit"), 1);
    for (int k = 0; k < t->side * t->side; k++)
        t->heights[k] = std::sin((float)k * 0.01f) * 30.0f + 5.0f;
    t->shading[0] = 201;
    t->shading[3] = 127;
    t->tile_map[9] = 0;
    current_track = "edit";
    ASSERT_EQ(terrain_save(t), 1);
    std::string saved = user_track("edit");
    EXPECT_EQ(test_read_file(saved + "/terrain.hf").find(':'), std::string::npos) << "header only";
    EXPECT_FALSE(std::filesystem::exists(saved + "/terrain.png.tmp"));
    EXPECT_FALSE(std::filesystem::exists(saved + "/terrain.hf.tmp"));
    std::vector<float> before(t->heights, t->heights + t->side * t->side);
    float tolerance = (t->max_height - t->min_height) / 65535.0f;
    ASSERT_EQ(terrain_load(t, "@edit"), 1);
    for (size_t k = 0; k < before.size(); k += 97)
        ASSERT_NEAR(t->heights[k], before[k], tolerance) << k;
    EXPECT_EQ(t->shading[0], 201) << "shadingx2.ppm keeps the stored bytes";
    std::string full = test_read_file(saved + "/shading.ppm");
    size_t pixels = full.size() - (size_t)257 * 257 * 3;
    EXPECT_EQ((unsigned char)full[pixels], 255) << "201 doubled is clamped";
    EXPECT_EQ((unsigned char)full[pixels + 3], 254);
    EXPECT_EQ(test_read_file(saved + "/tilemap").size(), 128u * 128u);
    EXPECT_FALSE(std::filesystem::exists(saved + "/decals"));
}

TEST(terrain_save, a_failed_save_leaves_the_old_files)
{
    NEED_GL_WINDOW();
    write_track("keep");
    ASSERT_EQ(terrain_load(t, "@keep"), 1);
    current_track = "keep";
    ASSERT_EQ(terrain_save(t), 1);
    std::string saved = user_track("keep");
    std::string old_hf = test_read_file(saved + "/terrain.hf");
    std::string old_png = test_read_file(saved + "/terrain.png");
    for (int k = 0; k < t->side * t->side; k++)
        t->heights[k] = 100.0f + (float)(k % 7);
    // The temporary name cannot be opened for writing.
    std::filesystem::create_directories(saved + "/terrain.png.tmp");
    console_clear();
    EXPECT_EQ(terrain_save(t), 0);
    EXPECT_TRUE(console_has("Can't save 'keep/terrain.png': Is a directory"));
    EXPECT_TRUE(test_read_file(saved + "/terrain.hf") == old_hf);
    EXPECT_TRUE(test_read_file(saved + "/terrain.png") == old_png);
    std::filesystem::remove(saved + "/terrain.png.tmp");
    // The header's temporary name failing also keeps the old picture.
    std::filesystem::create_directories(saved + "/terrain.hf.tmp");
    EXPECT_EQ(terrain_save(t), 0);
    EXPECT_TRUE(console_has("Can't save 'keep/terrain.hf': Is a directory"));
    EXPECT_TRUE(test_read_file(saved + "/terrain.png") == old_png);
    EXPECT_FALSE(std::filesystem::exists(saved + "/terrain.png.tmp"));
}

TEST(terrain_save, decals_load_skip_the_missing_and_save_back)
{
    NEED_GL_WINDOW();
    write_track("marks");
    std::string dir = home_track("marks");
    unsigned char rgb[4 * 4 * 3] = {};
    ASSERT_TRUE(png_write_rgb((dir + "/mark.png").c_str(), rgb, 4, 4));
    std::string mark = dir + "/mark.png";
    test_write_file(dir + "/decals", "[ 10 20 ] 0.5 4 2 " + mark + "\n[30 40] 0 1 1 " + dir +
                                         "/missing.png\n[50 60] 1 2 3 " + mark + "\nbroken line\n[70 80] 0 1 1 " +
                                         mark + "\n");
    ASSERT_EQ(terrain_load(t, "@marks"), 1);
    ASSERT_EQ(t->decals.count, 2);
    decal *d = (decal *)growable_array_at(&t->decals, 1);
    EXPECT_FLOAT_EQ(d->x, 50.0f);
    EXPECT_FLOAT_EQ(d->factor, 3.0f);
    EXPECT_FLOAT_EQ(d->sine, std::sin(1.0f));
    EXPECT_EQ(t->decal_cells[0].count, 2) << "both decals entered the grid";
    current_track = "marks";
    ASSERT_EQ(terrain_save(t), 1);
    EXPECT_EQ(test_read_file(user_track("marks") + "/decals"),
              "[10.000000 20.000000] 0.500000 4.000000 2.000000 " + mark + "\n[50.000000 60.000000] 1.000000 "
              "2.000000 3.000000 " + mark + "\n");
}
