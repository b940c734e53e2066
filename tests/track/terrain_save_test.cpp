// tests/track/terrain_save_test.cpp: the edited ground written back to the current track.
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <map>
#include <vector>
#include "core/console.h"
#include "gfx/png_file.h"
#include "platform/vorn_os.h"
#include "terrain/decal.h"
#include "terrain/terrain_files.h"
#include "tests/terrain/track_fixture.h"
#include "track/track.h"

// The tests all load into this one terrain, so each writes a track of its own and loads it before
// looking at anything.
static terrain *t = track_terrain;

TEST(terrain_save, save_then_load_gives_the_heights_back)
{
    NEED_GL_WINDOW();
    write_track("edit");
    ASSERT_EQ(terrain_load(t, "@edit"), 1);
    // Heights from about -25 to 35, so the save has to work out a new range with values below
    // zero.
    for (int k = 0; k < t->side * t->side; k++)
        t->heights[k] = std::sin((float)k * 0.01f) * 30.0f + 5.0f;
    // One byte on each side of the clamp: 201 doubled is 402 and becomes 255, while 127 doubled is
    // 254 and fits.
    t->shading[0] = 201;
    t->shading[3] = 127;
    t->tile_map[9] = 0;
    // The save takes its destination from this name and writes to the user's copy of the track,
    // whereas the load is given "@edit".
    current_track = "edit";
    ASSERT_EQ(terrain_save(t), 1);
    std::string saved = user_track("edit");
    EXPECT_EQ(test_read_file(saved + "/terrain.hf").find(':'), std::string::npos) << "header only";
    EXPECT_FALSE(std::filesystem::exists(saved + "/terrain.png.tmp"));
    EXPECT_FALSE(std::filesystem::exists(saved + "/terrain.hf.tmp"));
    std::vector<float> before(t->heights, t->heights + t->side * t->side);
    // The stored samples have 16 bits, so one step is the height range over 65535, here about
    // 0.0009. It is worked out before the reload, which sets the range anew.
    float tolerance = (t->max_height - t->min_height) / 65535.0f;
    ASSERT_EQ(terrain_load(t, "@edit"), 1);
    for (size_t k = 0; k < before.size(); k += 97)
        ASSERT_NEAR(t->heights[k], before[k], tolerance) << k;
    EXPECT_EQ(t->shading[0], 201) << "shadingx2.ppm keeps the stored bytes";
    std::string full = test_read_file(saved + "/shading.ppm");
    // The pixels are the last 257 x 257 x 3 bytes, so counting back from the end finds them
    // without parsing the header.
    size_t pixels = full.size() - (size_t)257 * 257 * 3;
    EXPECT_EQ((unsigned char)full[pixels], 255) << "201 doubled is clamped";
    EXPECT_EQ((unsigned char)full[pixels + 3], 254);
    EXPECT_EQ(test_read_file(saved + "/tilemap").size(), 128u * 128u);
    // A track without decals gets no decals file at all.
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
    // Heights between 100 and 106 are unlike the saved ones, so a picture that was overwritten
    // after all would show up in the comparison.
    for (int k = 0; k < t->side * t->side; k++)
        t->heights[k] = 100.0f + (float)(k % 7);
    // The temporary name cannot be opened for writing.
    std::filesystem::create_directories(saved + "/terrain.png.tmp");
    // Clears earlier output, so that the message found below can only come from this save.
    console_clear();
    EXPECT_EQ(terrain_save(t), 0);
    EXPECT_TRUE(console_has("Can't save 'keep/terrain.png': Is a directory"));
    // Header and picture belong together, as the header's range gives the samples their heights. A
    // failure in either must leave both as they were.
    EXPECT_TRUE(test_read_file(saved + "/terrain.hf") == old_hf);
    EXPECT_TRUE(test_read_file(saved + "/terrain.png") == old_png);
    std::filesystem::remove(saved + "/terrain.png.tmp");
    // The header's temporary name failing also keeps the old picture.
    std::filesystem::create_directories(saved + "/terrain.hf.tmp");
    EXPECT_EQ(terrain_save(t), 0);
    EXPECT_TRUE(console_has("Can't save 'keep/terrain.hf': Is a directory"));
    EXPECT_TRUE(test_read_file(saved + "/terrain.png") == old_png);
    // By the time the header fails, a new picture may already have been written under its
    // temporary name; it has to be removed too.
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
    // Spaces inside the brackets are accepted. The second entry is passed over because its picture
    // is missing, while the broken line ends the reading, so the good entry after it is not
    // loaded.
    test_write_file(dir + "/decals", "[ 10 20 ] 0.5 4 2 " + mark + "\n[30 40] 0 1 1 " + dir +
                                         "/missing.png\n[50 60] 1 2 3 " + mark + "\nbroken line\n[70 80] 0 1 1 " +
                                         mark + "\n");
    ASSERT_EQ(terrain_load(t, "@marks"), 1);
    ASSERT_EQ(t->decals.count, 2);
    // Index 1 is the file's third line, since the entry with the missing picture takes no slot.
    decal *d = (decal *)growable_array_at(&t->decals, 1);
    EXPECT_FLOAT_EQ(d->x, 50.0f);
    EXPECT_FLOAT_EQ(d->factor, 3.0f);
    // The sine is worked out from the entry's angle of 1 when it is loaded; the save below still
    // writes the angle itself.
    EXPECT_FLOAT_EQ(d->sine, std::sin(1.0f));
    EXPECT_EQ(t->decal_cells[0].count, 2) << "both decals entered the grid";
    current_track = "marks";
    ASSERT_EQ(terrain_save(t), 1);
    EXPECT_EQ(test_read_file(user_track("marks") + "/decals"),
              "[10.000000 20.000000] 0.500000 4.000000 2.000000 " + mark + "\n[50.000000 60.000000] 1.000000 "
              "2.000000 3.000000 " + mark + "\n");
}

// The save stops dead after each of its disk steps in turn, as at a power cut, and the track is
// loaded again: the heights come with their own range and their own lighting, all from before
// the save or all from after it.
TEST(terrain_save, a_save_cut_at_any_step_loads_heights_range_and_lighting_of_one_save)
{
    NEED_GL_WINDOW();
    write_track("cut");
    current_track = "cut";
    std::string saved = user_track("cut");
    ASSERT_EQ(terrain_load(t, "@cut"), 1) << console_lines[(console_next + CONSOLE_LINES - 1) % CONSOLE_LINES];
    ASSERT_EQ(terrain_save(t), 1);
    // The bytes of a complete save, put back before each cut so that every round starts from the
    // same files.
    std::map<std::string, std::string> old_files;
    for (auto &e : std::filesystem::directory_iterator(saved))
        old_files[e.path().filename().string()] = test_read_file(e.path().string());
    // Loaded again so that the old heights are what the saved samples give, not the values held
    // before rounding to 16 bits.
    ASSERT_EQ(terrain_load(t, "@cut"), 1);
    int count = t->side * t->side;
    std::vector<float> old_heights(t->heights, t->heights + count);
    std::vector<uint8_t> old_shading(t->shading, t->shading + count * 3);
    // Run again in each round, because the load before it brings the old ground back. The heights
    // go from 10 to 70, which is the 60 in the step below.
    auto edit = [&] {
        for (int k = 0; k < count; k++)
            t->heights[k] = 40.0f + 30.0f * std::sin((float)k * 0.01f);  // a new range as well
        // The mask keeps the bytes at 127 or less, so doubling them never reaches the clamp.
        for (int k = 0; k < count * 3; k++)
            t->shading[k] = (uint8_t)((k * 7) & 0x7f);
    };
    edit();
    std::vector<float> new_heights(t->heights, t->heights + count);
    std::vector<uint8_t> new_shading(t->shading, t->shading + count * 3);
    const float step = 60.0f / 65535.0f;  // one sample of the new range
    int whole = 0, steps = 0;
    // Each round lets the save get one step further, until the stop lies beyond its last step and
    // it returns 1. The limit of 100 ends the loop if that never happens.
    for (; steps < 100 && !whole; steps++) {
        // The previous cut may have left temporary files behind, so the directory is emptied and
        // not just overwritten.
        for (auto &e : std::filesystem::directory_iterator(saved))
            std::filesystem::remove_all(e.path());
        for (auto &f : old_files)
            test_write_file(saved + "/" + f.first, f.second);
        ASSERT_EQ(terrain_load(t, "@cut"), 1);
        edit();
        vorn_os_test_stop_after(steps);
        whole = terrain_save(t);
        // Lifts the stop before the load, which has to be free to use the disk as it does after a
        // restart.
        vorn_os_test_stop_after(-1);
        ASSERT_EQ(terrain_load(t, "@cut"), 1) << steps;
        // Both start as true and a single sample out of place clears them, so a mixture of old and
        // new heights matches neither. Old heights come from the same stored samples and need
        // almost no tolerance; new ones may be off by one sample.
        int old_h = 1, new_h = 1;
        for (int k = 0; k < count; k++) {
            old_h &= std::fabs(t->heights[k] - old_heights[k]) <= 1e-4f;
            new_h &= std::fabs(t->heights[k] - new_heights[k]) <= step;
        }
        int old_s = !memcmp(t->shading, old_shading.data(), old_shading.size());
        int new_s = !memcmp(t->shading, new_shading.data(), new_shading.size());
        // Heights and lighting must come from the same save: new heights with old lighting fail,
        // even though each is whole in itself.
        EXPECT_TRUE((old_h && old_s) || (new_h && new_s))
            << "cut after " << steps << " steps: heights old " << old_h << " new " << new_h << ", lighting old "
            << old_s << " new " << new_s;
        // Checked after the load, which has to clear up what an interrupted save left, whichever
        // step it reached.
        EXPECT_FALSE(std::filesystem::exists(saved + "/terrain.saving")) << steps;
    }
    EXPECT_EQ(whole, 1);
    // The count is one more than the last stop tried, so this proves that at least twelve
    // different cuts were made before a save ran to its end.
    EXPECT_GT(steps, 12) << "the ground's files are made, synced and renamed one step at a time";
}
