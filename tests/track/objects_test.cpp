// tests/track/objects_test.cpp: statues, billboards and the object grid.
#include <cmath>
#include <cstring>
#include "core/collision_shape.h"
#include "gfx/texture.h"
#include "terrain/terrain.h"
#include "tests/test_env.h"
#include "tests/track/track_fixture.h"
#include "track/billboards.h"
#include "track/object_grid.h"
#include "track/statues.h"

// The tests write a file under this directory and then pass it to the tested code with a leading
// "@": home("t/billboards") is the file that billboards_read("@t") opens.
static std::string home(const char *name) { return test_path("home") + "/" + name; }

// A tint counts only when it has six hex digits between two '#' signs. "#ff8000#" gives 255, 128,
// 0 with alpha 255 and is cut from the stored file name. With a bad digit or no closing '#', the
// tint stays white and the whole string is kept as the name.
TEST(billboards, tint_prefix_and_texture_name)
{
    fixture_open_gl();
    test_write_file(home("flag.png"), fixture_png());
    test_write_file(home("flag.ppm"), fixture_ppm());
    struct {
        const char *name;
        uint8_t tint[4];
        const char *file;
    } cases[] = {
        {"#ff8000#@flag.ppm", {255, 128, 0, 255}, "@flag.ppm"},
        {"#ff80zz#@flag.ppm", {255, 255, 255, 255}, "#ff80zz#@flag.ppm"},
        {"#ff8000@flag.ppm", {255, 255, 255, 255}, "#ff8000@flag.ppm"},
        {"@flag.ppm", {255, 255, 255, 255}, "@flag.ppm"},
    };
    for (auto &c : cases) {
        const billboard *b = billboard_at(billboard_add(1, 2, 3, 4, 5, c.name));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(memcmp(b->tint, c.tint, 4), 0) << c.name;
        EXPECT_STREQ(b->texture_file, c.file);
        EXPECT_FLOAT_EQ(b->y, 2);  // no ground loaded
    }
    // Indexes 0 and 1 are the first two cases. Case 1 keeps its malformed prefix as part of the
    // name, so no such file is found and the texture is 0, yet the billboard still exists.
    EXPECT_NE(billboard_at(0)->texture, 0u);
    EXPECT_EQ(billboard_at(1)->texture, 0u);
    const billboard *plain = billboard_at(billboard_add(0, 0, 0, 1, 1, nullptr));
    EXPECT_EQ(plain->texture, 0u);
    EXPECT_EQ(plain->texture_file, nullptr);
    // The sort buffer holds two entries for each billboard, so it has to grow with every add: five
    // billboards here, ten entries.
    EXPECT_EQ(billboard_sort_buffer.count, 2 * billboards.count);
}

TEST(billboards, read_and_written_back_unchanged)
{
    fixture_open_gl();
    test_write_file(home("t/fan.ppm"), fixture_ppm());
    // The numbers are spelled with six decimals because that is how the saver prints them; any
    // other spelling would load equally well but fail the byte comparison below.
    std::string text = "[1.000000 2.000000 3.000000] 4.000000 0.500000 @fan.ppm\n"
                       "[-1.500000 0.000000 7.250000] 8.000000 1.000000 #ff8000#@fan.ppm\n"
                       "[0.000000 0.000000 0.000000] 1.000000 1.000000 @gone.ppm\n";
    // Reading ends at the first line that does not parse. The line after it is well formed and
    // names an existing file, yet it must not become a billboard.
    test_write_file(home("t/billboards"), text + "[bad line\n[5 5 5] 1 1 @fan.ppm\n");
    billboard_add(0, 0, 0, 1, 1, nullptr);  // as a roost particle: never saved
    // The saver starts from this index, so it has to be set after the extra billboard is added and
    // before the track's own are read.
    first_track_billboard = billboards.count;
    billboards_read("@t");
    // One added by hand plus three read. The entry whose texture is missing counts too.
    ASSERT_EQ(billboards.count, 4);
    EXPECT_FLOAT_EQ(billboard_at(2)->width, 8);
    EXPECT_FLOAT_EQ(billboard_at(2)->height, 1);
    std::string out = test_path("saved");
    ASSERT_EQ(billboards_save_to(out.c_str()), 1);
    // The texture that failed to load keeps its line.
    EXPECT_EQ(test_read_file(out), text);
    console_mark mark;
    EXPECT_EQ(billboards_save_to((out + "/billboards").c_str()), 0);  // under a file
    ASSERT_EQ(mark.lines().size(), 1u);
    EXPECT_EQ(mark.lines()[0], "Can't save '" + out + "/billboards': Not a directory\n");
}

TEST(statues, heading_codes_and_the_ground)
{
    fixture_open_gl();
    // The heading number is not stored as it stands: 4 becomes a turn distance of 16, while 1,
    // checked at the end, becomes 0. The saver must still be able to give the file's number back.
    statue *s = statue_at(statue_add(1, 2, 3, 4.0f, "@none.wq", "@none.ppm", nullptr));
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->turn_distance, 16);
    EXPECT_FLOAT_EQ(s->y, 2);
    float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; i++)
        EXPECT_FLOAT_EQ(s->orientation[i], identity[i]) << i;
    // Missing model and texture files do not stop a statue from being added; its model pointer is
    // null, so users of the list have to expect that.
    EXPECT_EQ(s->model, nullptr);
    EXPECT_EQ(s->shape, nullptr);
    EXPECT_EQ(s->hit_tick, 0);
    EXPECT_FLOAT_EQ(statue_at(statue_add(0, 0, 0, 1.0f, "@none.wq", "@none.ppm", nullptr))->turn_distance, 0);
}

TEST(statues, normal_and_specular_map_candidates)
{
    fixture_open_gl();
    // With fragment shaders but too few texture units the lookup is not made at all, so both maps
    // would be 0 and the checks below would fail.
    if (gl_has_fragment_shader && gl_texture_units < 3)
        GTEST_SKIP() << "maps are not looked up with fewer than 3 units";
    test_write_file(home("o/fence-repeat.png"), fixture_png());
    test_write_file(home("o/fence_norm-repeat.ppm"), fixture_ppm());
    test_write_file(home("o/post_spec.ppm"), fixture_ppm());
    test_write_file(home("o/bale_norm.png"), fixture_png());
    // The normal map comes from the texture's name, with "_norm" put before "-repeat" and the
    // extension free to differ: fence-repeat.png finds fence_norm-repeat.ppm. The specular map
    // here comes from the model's name: post.wq finds post_spec.ppm.
    const statue *s = statue_at(statue_add(0, 0, 0, 4, "@o/post.wq", "@o/fence-repeat.png", nullptr));
    EXPECT_NE(s->texture, 0u);
    EXPECT_STREQ(texture_name((int)s->normal_map), "@o/fence_norm-repeat.ppm");
    EXPECT_STREQ(texture_name((int)s->specular_map), "@o/post_spec.ppm");
    // The texture bale.ppm does not exist, but its name alone is enough to find bale_norm.png.
    s = statue_at(statue_add(0, 0, 0, 4, "@o/x.wq", "@o/bale.ppm", nullptr));
    EXPECT_STREQ(texture_name((int)s->normal_map), "@o/bale_norm.png");
    EXPECT_EQ(s->specular_map, 0u);
    // The ending to replace must match the name. "@o/bale.ppm" does not end in ".png", so the
    // result is 0 even though bale_norm.png is there.
    EXPECT_EQ(statue_texture_variant("@o/bale.ppm", ".png", "_norm.png"), 0u);
}

TEST(statues, a_shape_file_many_statues_share_is_reported_once)
{
    fixture_open_gl();
    test_write_file(home("h/bale.shp"), "2 0 0 0 1 1 1 1 0 0");  // the second sphere cut short
    test_write_file(home("h/bale.ppm"), fixture_ppm());
    std::string text;
    // Damaged and missing shapes take turns, 125 of each, so a loader that remembered only the
    // last failing name would report 250 times instead of twice.
    for (int i = 0; i < 125; i++)
        text += "[" + std::to_string(i) + " 0 0] 4 @h/bale.wq @h/bale.ppm @h/bale.shp\n"
                "[" + std::to_string(i) + " 0 9] 4 @h/bale.wq @h/bale.ppm @h/gone.shp\n";
    test_write_file(home("h/statues"), text);
    console_mark mark;
    statues_read("@h", nullptr);
    ASSERT_EQ(statues.count, 250);
    std::vector<std::string> said = mark.lines();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "Shape '@h/bale.shp' is damaged\n");
    EXPECT_EQ(said[1], "Warning: missing shape file @h/gone.shp");
}

TEST(statues, read_and_written_back_unchanged)
{
    fixture_open_gl();
    test_write_file(home("s/box.shp"), "1 0 0 0 1 1 1 1");
    test_write_file(home("s/box.ppm"), fixture_ppm());
    test_write_file(home("s/box.wq"), "3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n");
    std::string text = "[1.000000 0.000000 2.000000] 4.000000 @s/box.wq @s/box.ppm @s/box.shp\n"
                       "[3.000000 1.500000 4.000000] -1.000000 @s/gone.wq @s/gone.ppm @s/gone.shp\n"
                       "[5.000000 0.000000 6.000000] 0.500000 @s/box.wq @s/box.ppm null\n";
    // As with billboards, "junk" ends the reading, and the complete line after it adds no statue.
    test_write_file(home("s/statues"), text + "junk\n[1 2 3] 4 a b c\n");
    statue_add(0, 0, 0, 0, "@s/box.wq", "@s/box.ppm", "@s/box.shp");  // as a starting gate
    first_track_statue = statues.count;
    console_mark mark;
    statues_read("@s", nullptr);
    ASSERT_EQ(statues.count, 4);
    // Only the shape is reported here: gone.wq and gone.ppm are missing as well but add no console
    // line. The word "null" means no shape, so it gives no warning either.
    ASSERT_EQ(mark.lines().size(), 1u);
    EXPECT_EQ(mark.lines()[0], "Warning: missing shape file @s/gone.shp");
    EXPECT_NE(statue_at(1)->model, nullptr);
    EXPECT_NE(statue_at(1)->shape, nullptr);
    EXPECT_NE(statue_at(1)->shape, statue_at(0)->shape);  // each statue has its own copy
    // The copies differ but their source pointers are equal, so both lead back to the same loaded
    // shape.
    EXPECT_EQ(statue_at(1)->shape->source, statue_at(0)->shape->source);
    EXPECT_EQ(statue_at(2)->model, nullptr);
    EXPECT_EQ(statue_at(3)->shape, nullptr);
    std::string out = test_path("saved");
    ASSERT_EQ(statues_save_to(out.c_str()), 1);
    EXPECT_EQ(test_read_file(out), text);
    EXPECT_EQ(statues_save_to((out + "/statues").c_str()), 0);
    EXPECT_EQ(mark.lines().back(), "Can't save '" + out + "/statues': Not a directory\n");
}

TEST(object_grid, cells_over_the_inner_three_quarters)
{
    // An eighth of the field, 128, is left out at each side, and the inner 768 is split into eight
    // cells of 96. So 224 = 128 + 96 starts cell 1, and 511 gives 383 / 96 = 3.99, cell 3. Values
    // outside are clamped to 0 or 7, and NaN goes to 0.
    track_terrain->field_size = 1024;
    struct {
        float v;
        int cell;
    } cases[] = {{0, 0}, {-1e30f, 0}, {NAN, 0}, {1e30f, 7}, {128, 0}, {224, 1}, {512, 4}, {511, 3}, {1023, 7}};
    for (auto &c : cases)
        EXPECT_EQ(object_grid_cell(c.v), c.cell) << c.v;
}

TEST(object_grid, statues_with_shapes_fill_the_cells_they_touch)
{
    fixture_open_gl();
    track_terrain->field_size = 1024;
    test_write_file(home("g/r10.shp"), "1 0 0 0 10 1 1 1");
    object_grid_create();
    statue_add(0, 0, 0, 4, "@g/none.wq", "@g/none.ppm", "@g/r10.shp");
    statue_add(512, 0, 650, 4, "@g/none.wq", "@g/none.ppm", "@g/r10.shp");
    statue_add(512, 0, 650, 4, "@g/none.wq", "@g/none.ppm", nullptr);
    object_grid_rebuild();
    int total = 0;
    for (int i = 0; i < OBJECT_GRID * OBJECT_GRID; i++)
        total += object_grid[i].count;
    // One entry for the statue at the origin, clamped into cell 0, and two for the one at x = 512,
    // whose circle spans 502 to 522 across the cell line at 128 + 4 x 96. The statue without a
    // shape adds none.
    EXPECT_EQ(total, 3);
    ASSERT_EQ(object_grid[0].count, 1);
    // A cell's data is an array of ints, each an index into the statue list.
    EXPECT_EQ(((int *)object_grid[0].data)[0], 0);
    // z = 650 is row 5; the circle crosses the line between columns 3 and 4.
    EXPECT_EQ(object_grid[5 * 8 + 3].count, 1);
    EXPECT_EQ(object_grid[5 * 8 + 4].count, 1);
    // A second rebuild has to empty the cells first; otherwise statue 0 would be listed twice.
    object_grid_rebuild();
    EXPECT_EQ(object_grid[0].count, 1);
    object_grid_free();
    EXPECT_EQ(object_grid[0].data, nullptr);
}
