// tests/editor/editor_files_test.cpp: "edinfo" read and written, the scene identifiers and
// "track.pov", and save all into the user folder.
#include <filesystem>
#include <map>
#include <gtest/gtest.h>
#include "core/search_path.h"
#include "core/stream.h"
#include "editor/editor_files.h"
#include "editor/editor_gradient.h"
#include "tests/editor/editor_logic_fixture.h"
#include "tests/test_env.h"
#include "tests/track/track_fixture.h"
#include "track/billboards.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "track/track.h"

// Checks the editor's file writers and the edinfo reader through the files they leave, their
// return values and editor_status. Apart from the identifier test, each test builds a fixture
// terrain and works between editor_begin and editor_end. The save tests set current_track first,
// which leads the files to the folder user_track gives. The failure tests save once with success
// to have old files, then block a path or limit the disk room, change the heights and save again,
// so that a kept file can be told from a replaced one.
TEST(edinfo, reads_gradients_skipping_what_does_not_fit)
{
    terrain *t = editor_fixture();
    editor_begin(nullptr, t);
    std::string path = test_path("edinfo");
    // Two gradients come out of this: 1 2 3 4 with the points at 0, 10 and 20, and 5 6 7 8 with
    // none. Leading blanks are accepted, but the keyword must match whole, so add_gradientx is
    // dropped. A refused add_gradient does not end the gradient before it.
    test_write_file(path, "add_point 0 1 2\n"           // before any gradient: ignored
                          "  add_gradient 1 2 3 4\n"
                          "add_point 1 0 5\n"
                          "add_point 7 10 6\n"          // any type but 1 is a Line
                          "add_gradient 9 9 9\n"        // three numbers: ignored
                          "add_point 0 20 7\n"          // joins the gradient before
                          "add_gradientx 1 1 1 1\n"
                          "add_gradient nan 0 1 1\n"    // would carry NaN into the heights
                          "add_point 0 nan 1\n"
                          "add_gradient 5 6 7 8\n");
    ASSERT_EQ(edinfo_read_from(path.c_str()), 1);
    ASSERT_EQ(editor_gradients.count, 2);
    // The gradient read last is left selected: index 1 of the two.
    EXPECT_EQ(editor_selected_gradient, 1);
    const gradient *g = gradient_at(0);
    EXPECT_FLOAT_EQ(g->end_z, 4);
    ASSERT_EQ(g->points.count, 3);
    // A point's type is kept under the point's own index: the 1 in the file becomes a curve, the 7
    // a line.
    EXPECT_EQ(*(uint8_t *)growable_array_at(&g->segment_types, 0), GRADIENT_SEGMENT_CURVE);
    EXPECT_EQ(*(uint8_t *)growable_array_at(&g->segment_types, 1), GRADIENT_SEGMENT_LINE);
    EXPECT_FLOAT_EQ(((gradient_point *)growable_array_at(&g->points, 2))->height, 7);
    EXPECT_EQ(gradient_at(1)->points.count, 0);

    std::string out = test_path("edinfo.out");
    ASSERT_EQ(edinfo_write_to(out.c_str()), 1);
    // Writing settles the form: the type read as 7 goes out as 0, numbers get six decimals, and
    // the refused lines are gone.
    EXPECT_EQ(test_read_file(out), "add_gradient 1.000000 2.000000 3.000000 4.000000\n"
                                   "add_point 1 0.000000 5.000000\n"
                                   "add_point 0 10.000000 6.000000\n"
                                   "add_point 0 20.000000 7.000000\n"
                                   "add_gradient 5.000000 6.000000 7.000000 8.000000\n");
    // The path leads through a regular file as if it were a folder, so it cannot be opened and the
    // writer returns 0.
    EXPECT_EQ(edinfo_write_to((out + "/none/edinfo").c_str()), 0);
    EXPECT_EQ(edinfo_read_from(test_path("missing").c_str()), 0);
    editor_end();
}

TEST(track_pov, identifiers_from_file_names)
{
    // The expected names show the rule: the folder goes but its slash stays as an underscore, only
    // the last extension is cut, and other signs become underscores, so "@a/b-c.d.wq" gives
    // "_b_c_d". A leading digit gets an underscore in front. In "@x.y/z" the dot belongs to the
    // folder and cuts nothing.
    struct { const char *name, *id; } cases[] = {
        {"2fast.wq", "_2fast"}, {"@a/b-c.d.wq", "_b_c_d"}, {"@models/tree.wq", "_tree"},
        {"rock2.png", "rock2"}, {"plain", "plain"},       {"@x.y/z", "_z"},
    };
    for (auto &c : cases) {
        std::string path = test_path("id");
        stream *s = stream_open(path.c_str(), "wb");
        pov_write_identifier(s, c.name);
        stream_close(s);
        EXPECT_EQ(test_read_file(path), c.id) << c.name;
    }
}

TEST(track_pov, without_statues_it_still_has_the_billboards_and_the_ground)
{
    terrain *t = editor_fixture();
    editor_begin(nullptr, t);
    std::string path = test_path("track.pov");
    ASSERT_EQ(pov_export_to(path.c_str()), 1);
    std::string text = test_read_file(path);
    EXPECT_EQ(text.find("statues"), std::string::npos);
    // The field is flat, so its height scale is 0 and the last translate alone lifts the ground to
    // 10.
    EXPECT_EQ(text, "#declare billboards = union {\n}\n"
                    "#declare ground = height_field {\n\tpng \"terrain.png\"\n"
                    "\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n\tscale <64.000000,0.000000,64.000000>\n"
                    "\ttranslate <0,10.000000,0>\n}\n");
    editor_end();
}

// The user folder's copy of the track; the game's data folder never gets a file.
static std::string user_track(void) { return std::string(search_path_user_folder()) + "edtrack"; }

static std::vector<std::string> files_in(const std::string &folder)
{
    std::vector<std::string> names;
    for (auto &e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // The order of a directory listing is unspecified; sorting lets the result be compared with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(editor_save, writes_the_track_files_into_the_user_folder)
{
    terrain *t = editor_fixture();
    current_track = "edtrack";
    billboard_add(3, 0, 4, 1, 2, nullptr);
    editor_begin(nullptr, t);
    gradient_new();
    ASSERT_EQ(editor_save_all(), 1);
    EXPECT_STREQ(editor_status, "Saved!");
    // The list is compared whole, so a leftover temporary file fails this as surely as a missing
    // track file.
    EXPECT_EQ(files_in(user_track()),
              (std::vector<std::string>{"billboards", "edinfo", "shading.ppm", "shadingx2.ppm", "statues", "terrain.hf",
                                        "terrain.png", "tilemap", "timing_gates"}));
    EXPECT_TRUE(std::filesystem::is_empty(test_path("home")));
    // rfind from position 0 can only match at the start, which makes this a prefix test. The new
    // gradient begins at 32, 32, the middle of the 64 wide field.
    EXPECT_EQ(test_read_file(user_track() + "/edinfo").rfind("add_gradient 32.000000 32.000000 36.000000", 0), 0u);
    // The gradients come back with the next session on the track.
    editor_end();
    editor_begin(nullptr, t);
    EXPECT_EQ(editor_gradients.count, 1);
    editor_end();
}

TEST(editor_save, names_the_file_that_failed_and_keeps_the_others)
{
    terrain *t = editor_fixture();
    current_track = "edtrack";
    editor_begin(nullptr, t);
    ASSERT_EQ(editor_save_all(), 1);
    std::string heights = test_read_file(user_track() + "/terrain.png");
    // A folder where "statues" should go: that file cannot be replaced.
    std::filesystem::remove(user_track() + "/statues");
    // The inner folder keeps "statues" from being empty, so a plain remove cannot clear it out of
    // the way either.
    std::filesystem::create_directories(user_track() + "/statues/x");
    // Without a change of heights the picture could be written again with the same bytes, and the
    // comparison below could not tell that it was.
    editor_height_brush(t, EDITOR_MODE_RAISE, 32, 32, 0.25f);
    EXPECT_EQ(editor_save_all(), 0);
    EXPECT_STREQ(editor_status, "Not saved: statues");
    EXPECT_NE(test_read_file(user_track() + "/terrain.png"), heights);  // the rest was written
    for (const std::string &name : files_in(user_track()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    // Left in place, this folder would make later saves of the same track fail.
    std::filesystem::remove_all(user_track() + "/statues");
    editor_end();
}

TEST(editor_save, a_height_picture_that_cannot_be_replaced_keeps_the_old_header)
{
    terrain *t = editor_fixture();
    current_track = "edtrack";
    editor_begin(nullptr, t);
    ASSERT_EQ(editor_save_all(), 1) << editor_status;
    std::string header = test_read_file(user_track() + "/terrain.hf");
    std::filesystem::remove(user_track() + "/terrain.png");
    std::filesystem::create_directories(user_track() + "/terrain.png/x");
    editor_height_brush(t, EDITOR_MODE_RAISE, 32, 32, 0.25f);  // a new height range
    EXPECT_EQ(editor_save_all(), 0);
    EXPECT_STREQ(editor_status, "Not saved: terrain");
    // The header and the picture belong together: a header for the new range beside the old
    // picture would give wrong heights when loaded, so neither may be replaced alone.
    EXPECT_EQ(test_read_file(user_track() + "/terrain.hf"), header);
    for (const std::string &name : files_in(user_track()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    std::filesystem::remove_all(user_track() + "/terrain.png");
    editor_end();
}

TEST(track_pov, declares_each_model_once_and_places_every_statue)
{
    fixture_open_gl();
    // The first line counts what follows: three vertices of eight numbers each, then one triangle
    // of three indices.
    test_write_file(test_path("home") + "/s/box.wq", "3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n");
    test_write_file(test_path("home") + "/s/box.ppm", fixture_ppm());
    terrain *t = editor_fixture();
    statue_add(5, 0, 5, 4, "@s/box.wq", "@s/box.ppm", nullptr);
    statue_add(9, 0, 7, 4, "@s/box.wq", "@s/gone.png", nullptr);
    statue_add(1, 0, 1, 4, "@s/none.wq", "@s/box.ppm", nullptr);  // no model: left out
    editor_begin(nullptr, t);
    std::string path = test_path("track.pov");
    ASSERT_EQ(pov_export_to(path.c_str()), 1);
    std::string text = test_read_file(path);
    EXPECT_EQ(text.rfind("#declare _box = mesh2 {", 0), 0u) << text.substr(0, 80);
    // The search starts at 1 to pass the declaration at 0, so it finds a second one if the shared
    // model was written once per statue.
    EXPECT_EQ(text.find("#declare _box", 1), std::string::npos);
    size_t statue_union = text.find("#declare statues = union {\n");
    ASSERT_NE(statue_union, std::string::npos);
    // The image is written without its "@" and with its type taken as ppm. The translate holds the
    // statue's 5 and 5, with the ground's height of 10 between them.
    EXPECT_NE(text.find("\tobject {\n\t\t_box\n\t\ttexture { uv_mapping pigment { image_map { ppm \"s/box.ppm\"} } "
                        "scale <1,-1,1> }\n\t\tmatrix <1.000000,0.000000,0.000000,0.000000,1.000000,0.000000,"
                        "0.000000,0.000000,1.000000,0,0,0>\n\t\ttranslate <5.000000,10.000000,5.000000>\n\t}\n",
                        statue_union),
              std::string::npos)
        << text.substr(statue_union);
    // The second statue's texture failed to load: it has no texture line.
    EXPECT_NE(text.find("\tobject {\n\t\t_box\n\t\tmatrix", statue_union), std::string::npos);
    EXPECT_EQ(text.find("none"), std::string::npos);
    EXPECT_LT(statue_union, text.find("#declare billboards"));
    editor_end();
}

// Every writer of save all fails, each way a write can: the file's place taken by a folder
// (the temporary cannot replace it), or a temporary whose bytes never reach the disk (its
// writes fail, as on a full disk). The status names them all and the old files stay.
TEST(editor_save, every_writer_failing_is_named_and_keeps_its_old_file)
{
    fixture_open_gl();
    terrain *t = editor_fixture();
    current_track = "edtrack";
    billboard_add(3, 0, 4, 1, 2, "@s/none.ppm");  // files that do not load are still saved
    statue_add(5, 0, 5, 4, "@s/none.wq", "@s/none.ppm", nullptr);
    // The lists get an entry each because a file with no bytes to write would not fail for want of
    // disk room.
    start_gate_count = 1;
    editor_begin(nullptr, t);
    gradient_new();
    const char *kept[] = {"billboards", "timing_gates", "terrain.png", "statues", "edinfo"};
    for (int way = 0; way < 2; way++) {
        // Each way starts from a full set of good files. On the second round this also needs the
        // folders of the first to be gone.
        ASSERT_EQ(editor_save_all(), 1) << editor_status;
        std::map<std::string, std::string> before;
        for (const std::string &name : files_in(user_track()))
            before[name] = test_read_file(user_track() + "/" + name);
        for (const char *file : kept) {
            std::string at = user_track() + "/" + file;
            if (way == 0) {
                std::filesystem::remove(at);
                std::filesystem::create_directories(at + "/x");
            }
        }
        editor_height_brush(t, EDITOR_MODE_RAISE, 32, 32, 0.25f);
        {
            // The limit lasts only for this block, so the checks and the next round's save run
            // without it. RLIM_INFINITY leaves way 0 unlimited on the same path.
            test_disk_room room(way == 1 ? 4 : RLIM_INFINITY);
            EXPECT_EQ(editor_save_all(), 0);
        }
        // A full disk also fails the tile map, which a folder at the others' names leaves be.
        EXPECT_STREQ(editor_status, way == 1 ? "Not saved: billboards, timing_gates, terrain, tilemap, statues, edinfo"
                                             : "Not saved: billboards, timing_gates, terrain, statues, edinfo")
            << way;
        for (const std::string &name : files_in(user_track())) {
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
            // Old contents can be compared only here: in way 0 folders stand where five of the
            // files were.
            if (way == 1) {
                EXPECT_EQ(test_read_file(user_track() + "/" + name), before[name]) << name;
            }
        }
        for (const char *file : kept)
            if (way == 0)
                std::filesystem::remove_all(user_track() + "/" + file);
    }
    editor_end();
    // The count is global and would otherwise carry over into later tests.
    start_gate_count = 0;
}

// The ground's own files, one at a time: a file whose temporary copy cannot be made (a folder
// holds its name) is not put in place, and is named: the heights and their lighting as one.
TEST(editor_save, a_ground_file_that_cannot_be_written_is_not_put_in_place)
{
    terrain *t = editor_fixture();
    current_track = "edtrack";
    editor_begin(nullptr, t);
    ASSERT_EQ(editor_save_all(), 1) << editor_status;
    for (const char *file : {"terrain.png", "terrain.hf", "shading.ppm", "shadingx2.ppm", "tilemap"}) {
        std::string at = user_track() + "/" + file;
        // A marker no writer would produce shows any replacement, even by a file equal to the one
        // saved before.
        test_write_file(at, "old");
        // Here the folder takes the temporary's name and not the file's own, so the save fails
        // before there is anything to put in place.
        std::filesystem::create_directories(at + ".tmp/x");
        editor_height_brush(t, EDITOR_MODE_RAISE, 32, 32, 0.25f);
        EXPECT_EQ(editor_save_all(), 0) << file;
        // Four of the five files share one name in the status: "shading.ppm" gives "Not saved:
        // terrain", and only "tilemap" is named for itself.
        EXPECT_STREQ(editor_status, strcmp(file, "tilemap") ? "Not saved: terrain" : "Not saved: tilemap") << file;
        EXPECT_EQ(test_read_file(at), "old") << file;
        // The blocking folder ends in .tmp itself, so it has to go before the scan for leftovers
        // below.
        std::filesystem::remove_all(at + ".tmp");
        for (const std::string &name : files_in(user_track()))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << file << ": " << name;
        editor_checkpoint();
    }
    editor_end();
}
