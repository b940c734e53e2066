// tests/track/track_load_test.cpp: whole tracks from the data tool, copies of them, and
// damaged folders.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "track/racing_lines.h"
#include "core/collision_shape.h"
#include "core/file_index.h"
#include "core/ripemd160.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "track/roost.h"
#include "terrain/terrain.h"
#include "tests/core/data_fixture.h"
#include "tests/test_env.h"
#include "tests/track/track_fixture.h"
#include "track/billboards.h"
#include "track/flaggers.h"
#include "terrain/lighting.h"
#include "track/object_grid.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "track/track.h"

// Drives the track loader from end to end on testfield and rabbithill from the game data, on
// copies written into the user folder and on copies spoiled in one chosen way. The usual test
// opens the GL context, makes the game data available, prepares a folder, marks the console and
// calls load. It then compares the loader's globals, the marked console lines and the files on
// disk with what it expects. The tests share those globals, so each load is followed by
// track_unload before the next one.
static std::string read_all(const std::string &path)
{
    std::string out;
    stream *s = stream_open(path.c_str(), "rb");
    if (!s)
        return out;
    char block[4096];
    int n;
    while ((n = stream_read(s, block, sizeof block)) > 0)
        out.append(block, n);
    stream_close(s);
    return out;
}

// The files of a data-tool track, by name without ".gz", with their inflated bytes.
static std::vector<std::pair<std::string, std::string>> track_files(const char *track)
{
    std::vector<std::pair<std::string, std::string>> files;
    // The slash ends the folder name, so a track whose name merely begins with this one is not
    // taken along.
    std::string prefix = std::string(track) + "/";
    for (const char *const *n = file_index_list(); *n; n++) {
        std::string name = *n;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0)
            name.resize(name.size() - 3);
        std::string file = name.substr(prefix.size());
        files.push_back({file, read_all("@" + name)});
    }
    return files;
}

// Copies a track into the user folder, plain or as gzip twins, without some files.
static void copy_track(const char *from, const char *to, int gzip, const std::vector<std::string> &leave_out = {})
{
    std::string folder = std::string(search_path_user_folder()) + to + "/";
    for (auto &f : track_files(from)) {
        int skip = 0;
        for (auto &l : leave_out)
            skip |= f.first == l;
        if (!skip)
            test_write_file(folder + f.first + (gzip ? ".gz" : ""), gzip ? fixture_gzip(f.second) : f.second);
    }
}

// Warnings and errors; notices such as the frame buffer line are no complaint.
static std::vector<std::string> complaints(const console_mark &mark)
{
    std::vector<std::string> out;
    for (auto &line : mark.lines())
        for (const char *word : {"Warning", "Can't", "Error", "Bad", "missing", "mismatch"})
            if (line.find(word) != std::string::npos) {
                out.push_back(line);
                break;
            }
    return out;
}

// Sets the name first, since track_load takes its track from current_track and not from an
// argument. Returns 1 for a loaded track and 0 for a failed or refused one.
static int load(const char *track)
{
    current_track = track;
    return track_load();
}

// Looks at pointers as well as counts, because a pointer left set after its array was freed could
// be used or freed again later. The terrain object itself remains after an unload, and only its
// heights are expected to be gone.
static void expect_all_freed(void)
{
    EXPECT_EQ(billboards.data, nullptr);
    EXPECT_EQ(billboards.count, 0);
    EXPECT_EQ(billboard_sort_buffer.data, nullptr);
    EXPECT_EQ(statues.data, nullptr);
    EXPECT_EQ(statues.capacity, 0);
    EXPECT_EQ(course_flaggers.data, nullptr);
    EXPECT_EQ(lens_flares.data, nullptr);
    EXPECT_EQ(timing_gates, nullptr);
    EXPECT_EQ(lap_gate_sequence, nullptr);
    EXPECT_EQ(line_table, nullptr);
    EXPECT_EQ(best_line_chains, nullptr);
    for (auto &cell : object_grid)
        EXPECT_EQ(cell.data, nullptr);
    EXPECT_EQ(track_terrain->heights, nullptr);
}

// Loads the tracks in turn in one process, so the second also starts from what the first left
// behind. Many checks tie one table to another instead of to a fixed number, so a track's content
// may change without touching them.
TEST(track_load, default_tracks_load_whole_without_warnings)
{
    fixture_open_gl();
    test_use_game_data();
    for (const char *track : {"testfield", "rabbithill"}) {
        console_mark mark;
        ASSERT_EQ(load(track), 1) << track;
        EXPECT_EQ(complaints(mark), std::vector<std::string>()) << track;
        EXPECT_STREQ(current_track_name, track);
        EXPECT_GE(start_gate_count, 1) << track;
        EXPECT_GE(timing_gate_count, 2) << track;
        EXPECT_EQ(line_table_segments, first_lap_segments + lap_segments);
        // Roost particles and flaggers take their billboards before the track's own. An index of
        // -1 means no flagger, so each comparison adds 0 or 1: with a start flagger, a finish
        // flagger and three course flaggers, first_track_billboard is ROOST_PARTICLE_COUNT + 5.
        EXPECT_EQ(first_track_billboard, ROOST_PARTICLE_COUNT + (start_flagger.billboard >= 0) +
                                             (finish_flagger.billboard >= 0) + course_flaggers.count);
        EXPECT_EQ(roost_particle_pool[ROOST_PARTICLE_COUNT - 1].billboard, ROOST_PARTICLE_COUNT - 1);
        EXPECT_EQ(first_track_statue, start_gate_count);
        EXPECT_EQ(billboard_sort_buffer.count, 2 * billboards.count);
        for (int i = 0; i < start_gate_count; i++) {
            const statue *gate = statue_at(start_gate_object[i]);
            EXPECT_NE(gate->model, nullptr);
            EXPECT_NE(gate->shape, nullptr);
            EXPECT_NE(gate->texture, 0u);
        }
        int in_grid = 0;
        for (auto &cell : object_grid)
            in_grid += cell.count;
        EXPECT_GT(in_grid, 0) << track;
        track_unload();
        expect_all_freed();
    }
    ASSERT_EQ(load("rabbithill"), 1);
    EXPECT_GT(statues.count, first_track_statue);
    EXPECT_GT(billboards.count, first_track_billboard);
    EXPECT_GE(course_flaggers.count, 1);
    EXPECT_NE(track_map_texture, 0u);

    // Heading 1 tilts a statue to the slope; heading 4 keeps it upright.
    float slope[2] = {0, 0}, best = 0;
    // Finds the steepest of the points 16 units apart, as on level ground a tilted and an upright
    // statue would look the same.
    for (float x = 0; x < track_terrain->field_size; x += 16)
        for (float z = 0; z < track_terrain->field_size; z += 16) {
            float n[3];
            terrain_normal_at(track_terrain, x, z, n);
            // This is the square of the slope: a normal along (0.1, 1, 0) gives 0.01, a rise of 1
            // in 10.
            float tilt = (n[0] * n[0] + n[2] * n[2]) / (n[1] * n[1]);
            if (tilt > best)
                best = tilt, slope[0] = x, slope[1] = z;
        }
    ASSERT_GT(best, 0.01f);
    statue *tilted = statue_at(statue_add(slope[0], 1, slope[1], 1, "@a.wq", "@a.ppm", nullptr));
    EXPECT_FLOAT_EQ(tilted->y, terrain_height_at(track_terrain, slope[0], slope[1]) + 1);
    // On a slope of more than 1 in 10 the y of the unit normal is below 1 / sqrt(1.01), about
    // 0.995, so an axis along it stays clear of the 0.999 limit.
    EXPECT_LT(tilted->orientation[4], 0.999f);  // its up axis leans
    statue *upright = statue_at(statue_add(slope[0], 1, slope[1], 4, "@a.wq", "@a.ppm", nullptr));
    EXPECT_FLOAT_EQ(upright->orientation[4], 1);
    // Changing x and z leaves y as it was; statue_reseat has to find the ground at the new place
    // and add the same height of 1 again.
    upright->x = 0;
    upright->z = 0;
    statue_reseat(upright);
    EXPECT_FLOAT_EQ(upright->y, terrain_height_at(track_terrain, 0, 0) + 1);
    track_unload();
}

// Builds the expected digest by hand from the files of the plain copy, then asks for the same
// value from the gzip copy and from the track in the game data.
TEST(track_load, hash_covers_the_files_in_order_and_ignores_gzip)
{
    fixture_open_gl();
    test_use_game_data();
    copy_track("rabbithill", "plain", 0);
    copy_track("rabbithill", "zipped", 1);
    ASSERT_EQ(load("plain"), 1);
    uint8_t plain[20];
    memcpy(plain, track_hash, 20);

    ripemd160_state expected;
    ripemd160_init(&expected);
    // The digest runs over one stream of bytes without names or separators, so the order of this
    // list is part of the result.
    for (const char *f : {"terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo", "timing_gates", "statues"}) {
        std::string bytes = read_all(std::string("@plain/") + f);
        ripemd160_update(&expected, bytes.data(), (int)bytes.size());
    }
    // The start gate's shape, then each new shape named by the statues file.
    std::vector<std::string> shapes = {"@startgate.shp"};
    std::string listed = read_all("@plain/statues");
    // The shape is the last word of a statues line, with "null" for none. A shape counts at its
    // first mention only: lines ending in a, null, b, a add a and then b.
    for (size_t at = 0; at < listed.size();) {
        size_t end = listed.find('\n', at);
        std::string line = listed.substr(at, end - at);
        std::string shape = line.substr(line.rfind(' ') + 1);
        if (shape != "null" && std::find(shapes.begin(), shapes.end(), shape) == shapes.end())
            shapes.push_back(shape);
        at = end == std::string::npos ? end : end + 1;
    }
    EXPECT_GE(shapes.size(), 2u);  // the start gate's and the track's own
    for (auto &n : shapes) {
        std::string bytes = read_all(n);
        ripemd160_update(&expected, bytes.data(), (int)bytes.size());
    }
    ripemd160_final(&expected);
    EXPECT_EQ(memcmp(plain, expected.digest, 20), 0);
    track_unload();

    ASSERT_EQ(load("zipped"), 1);
    EXPECT_EQ(memcmp(plain, track_hash, 20), 0);
    track_unload();
    ASSERT_EQ(load("rabbithill"), 1);
    EXPECT_EQ(memcmp(plain, track_hash, 20), 0);
    track_unload();

    copy_track("rabbithill", "other", 0);
    // One added newline is enough to change the hash, as it is taken over the bytes and not over
    // the parsed gates.
    test_write_file(std::string(search_path_user_folder()) + "other/timing_gates",
                    read_all("@rabbithill/timing_gates") + "\n");
    ASSERT_EQ(load("other"), 1);
    EXPECT_NE(memcmp(plain, track_hash, 20), 0);
    track_unload();
}

// Adds statues directly, without loading a track, to try the rule on a small case: neither the
// null shape nor the second use of a.shp adds any bytes.
TEST(track_load, shapes_are_hashed_once_each)
{
    fixture_open_gl();
    std::string dir = test_path("home/h");
    test_write_file(dir + "/a.shp", "1 0 0 0 1 1 1 1");
    test_write_file(dir + "/b.shp", "1 0 0 0 2 1 1 1\n");
    statue_add(0, 0, 0, 4, "@h/x.wq", "@h/x.ppm", "@h/a.shp");
    statue_add(0, 0, 0, 4, "@h/x.wq", "@h/x.ppm", nullptr);
    statue_add(0, 0, 0, 4, "@h/x.wq", "@h/x.ppm", "@h/b.shp");
    statue_add(0, 0, 0, 4, "@h/x.wq", "@h/x.ppm", "@h/a.shp");
    ripemd160_state digest, expected;
    ripemd160_init(&digest);
    track_hash_add_shapes(&digest);
    ripemd160_final(&digest);
    ripemd160_init(&expected);
    // The two files run together: the final 1 of a.shp meets the first 1 of b.shp and reads as 11.
    std::string bytes = "1 0 0 0 1 1 1 11 0 0 0 2 1 1 1\n";
    ripemd160_update(&expected, bytes.data(), (int)bytes.size());
    ripemd160_final(&expected);
    EXPECT_EQ(memcmp(digest.digest, expected.digest, 20), 0);
}

TEST(track_load, optional_files_missing_or_damaged)
{
    fixture_open_gl();
    test_use_game_data();
    copy_track("rabbithill", "bare", 0, {"statues", "billboards", "flaggers", "lighting", "map.png", "decals"});
    console_mark mark;
    ASSERT_EQ(load("bare"), 1);
    // What remains is what a load adds without those files: the start gates' statues and the roost
    // particles' billboards.
    EXPECT_EQ(statues.count, start_gate_count);
    EXPECT_EQ(billboards.count, ROOST_PARTICLE_COUNT);
    EXPECT_EQ(start_flagger.billboard, -1);
    EXPECT_EQ(track_map_texture, 0u);
    EXPECT_EQ(sky_textures[SKY_NORTH], 0u);
    EXPECT_EQ(complaints(mark), std::vector<std::string>());
    track_unload();

    copy_track("rabbithill", "damaged", 0);
    std::string folder = std::string(search_path_user_folder()) + "damaged/";
    std::string statues_text = read_all("@rabbithill/statues");
    test_write_file(folder + "statues", statues_text.substr(0, statues_text.size() / 2));
    test_write_file(folder + "billboards", "[1 2 3] 99999999999 -5 \n[garbage");
    test_write_file(folder + "flaggers", "[1 2");
    test_write_file(folder + "timing_gates", "checkpoints:\n1e30 [1 2 3] [4 5 6]\nfirstlap:\n-2147483647 "
                                             "2147483647\nnormallap:\n1999999999 5\n");
    ASSERT_EQ(load("damaged"), 1);
    EXPECT_EQ(timing_gate_count, 1);
    // The gate numbers in the file reach both ends of int, yet whatever is kept in the sequence
    // has to be one of two bounds, 0 or 100000.
    for (int i = 0; i < first_lap_gates + lap_gates; i++)
        EXPECT_TRUE(lap_gate_sequence[i] == 0 || lap_gate_sequence[i] == 100000) << lap_gate_sequence[i];
    EXPECT_EQ(start_flagger.billboard, -1);
    track_unload();
}

// Without its ground file the load returns 0 and sets both track names back to null, so nothing
// later takes the track for a loaded one. Unloading must still work after such a failure, even
// twice.
TEST(track_load, a_terrain_that_fails_fails_the_load)
{
    fixture_open_gl();
    test_use_game_data();
    copy_track("testfield", "broken", 0, {"terrain.hf"});
    console_mark mark;
    EXPECT_EQ(load("broken"), 0);
    EXPECT_EQ(current_track, nullptr);
    EXPECT_EQ(current_track_name, nullptr);
    ASSERT_FALSE(mark.lines().empty());
    EXPECT_EQ(mark.lines()[0].rfind("Can't open '@broken/terrain.hf'", 0), 0u);
    track_unload();
    expect_all_freed();
    track_unload();  // nothing is freed twice
    expect_all_freed();
}

// A demo from elsewhere, or a server, may name a track that is not installed: it is named.
TEST(track_load, a_track_that_is_not_here_is_named_as_a_track)
{
    fixture_open_gl();
    test_use_game_data();
    copy_track("testfield", "cut", 0);
    test_write_file(std::string(search_path_user_folder()) + "cut/terrain.hf", "damaged");
    // Tells two failures apart: nosuchtrack has no folder at all, while cut has one with a damaged
    // ground file and must not be reported as absent.
    struct {
        const char *id;
        int named;
    } cases[] = {{"nosuchtrack", 1}, {"cut", 0}};
    for (auto &c : cases) {
        console_mark mark;
        EXPECT_EQ(load(c.id), 0) << c.id;
        int named = 0;
        for (const std::string &line : mark.lines())
            named += line == std::string("There is no track '") + c.id +
                                 "': it is neither in the game data nor in the user folder\n";
        EXPECT_EQ(named, c.named) << c.id;
        track_unload();
        expect_all_freed();
    }
}

// The id names the folder of the lines and demos written after a race, so one that climbs out of
// the data folder is refused even when a whole track lies there.
TEST(track_load, a_track_id_that_leaves_the_data_folder_is_refused)
{
    fixture_open_gl();
    test_use_game_data();
    // The copy lands beside the user folder, whole, so a refusal cannot be put down to files not
    // found.
    copy_track("testfield", "../escaped", 0);
    // The forms are a parent step, an absolute path, parent steps with backslashes and a drive
    // letter. They are refused whatever the platform takes for a separator.
    for (const char *id : {"../escaped", "/etc", "a\\..\\..\\escaped", "c:escaped"}) {
        console_mark mark;
        EXPECT_EQ(load(id), 0) << id;
        EXPECT_EQ(current_track, nullptr) << id;
        ASSERT_FALSE(mark.lines().empty()) << id;
        EXPECT_EQ(mark.lines()[0], std::string("Track '") + id + "' refused: its name leaves the data folder\n");
        track_unload();
        expect_all_freed();
    }
}

// A kill while the game wrote into the user folder's copy of a track leaves "<file>.tmp"
// behind (the whole ground set at worst): the next load removes exactly those, and leaves every
// other file and folder there alone.
TEST(track_load, temporaries_a_kill_left_go_at_the_next_load_and_nothing_else)
{
    fixture_open_gl();
    test_use_game_data();
    copy_track("testfield", "leftover", 0);
    std::string folder = std::string(search_path_user_folder()) + "leftover/";
    const char *ours[] = {"terrain.png.tmp", "terrain.png.tmp.tmp", "terrain.hf.tmp", "shading.ppm.tmp",
                          "shadingx2.ppm.tmp", "tilemap.tmp", "decals.tmp", "billboards.tmp",
                          "timing_gates.tmp", "statues.tmp", "edinfo.tmp", "lines_novice.tmp",
                          "lines_amateur.tmp", "lines_expert.tmp"};
    // These are near misses: another letter case, text after .tmp, a stem that is not one of the
    // game's files, or no stem at all. A match by the ending alone would delete some of them.
    const char *theirs[] = {"notes.tmp", "tilemap.tmp.old", "Tilemap.tmp", "terrain.tmp", ".tmp",
                            "lines_novice.bad", "statues.tmp~", "my.tmp"};
    for (const char *name : ours)
        test_write_file(folder + name, "half written");
    for (const char *name : theirs)
        test_write_file(folder + name, "the user's");
    std::filesystem::create_directories(folder + "decals.tmp.d");
    std::filesystem::remove(folder + "edinfo.tmp");
    std::filesystem::create_directories(folder + "edinfo.tmp");  // a folder of our name stays too
    console_mark mark;
    ASSERT_EQ(load("leftover"), 1);
    EXPECT_EQ(complaints(mark), std::vector<std::string>());
    track_unload();
    // strcmp gives 0 for a match, so the negation expects edinfo.tmp to exist and the other names
    // to be gone.
    for (const char *name : ours)
        EXPECT_EQ(std::filesystem::exists(folder + name), !strcmp(name, "edinfo.tmp")) << name;
    for (const char *name : theirs)
        EXPECT_EQ(test_read_file(folder + name), "the user's") << name;
    EXPECT_TRUE(std::filesystem::is_directory(folder + "decals.tmp.d"));
}

// A save cut after its marker was made needs its temporaries: the load completes it first, and
// where it cannot (a folder stands where a file goes), what is still needed stays for the
// next load.
TEST(track_load, the_temporaries_of_a_pending_save_complete_it_first)
{
    fixture_open_gl();
    test_use_game_data();
    copy_track("testfield", "pending", 0);
    std::string folder = std::string(search_path_user_folder()) + "pending/";
    std::string tilemap = test_read_file(folder + "tilemap"), changed = tilemap;
    // One flipped bit keeps the length but changes the content, so the last check on tilemap can
    // tell the two versions apart.
    changed[0] = (char)(changed[0] ^ 1);
    std::string hf = test_read_file(folder + "terrain.hf"), lit = test_read_file(folder + "shadingx2.ppm");
    test_write_file(folder + "terrain.hf.tmp", hf + "\n");
    test_write_file(folder + "shading.ppm.tmp", lit);
    // Writing below shading.ppm makes that name a folder, and a file cannot be renamed over a
    // folder.
    test_write_file(folder + "shading.ppm/in the way", "");
    // The marker makes the ground temporaries part of a save to be finished; without it they would
    // be leftovers to delete, as in the test above.
    test_write_file(folder + "terrain.saving", "");
    test_write_file(folder + "tilemap.tmp", changed);  // a single file's: never needed again
    ASSERT_EQ(load("pending"), 1);
    track_unload();
    // The marker has to outlast the load while a temporary is still waiting, or the next load
    // would delete that temporary as a leftover.
    EXPECT_TRUE(std::filesystem::exists(folder + "terrain.saving"));
    EXPECT_EQ(test_read_file(folder + "shading.ppm.tmp"), lit) << "still needed";
    EXPECT_EQ(test_read_file(folder + "terrain.hf"), hf + "\n") << "put in place";
    EXPECT_FALSE(std::filesystem::exists(folder + "tilemap.tmp"));
    EXPECT_EQ(test_read_file(folder + "tilemap"), tilemap) << "a lone temporary is never put in place";
    // With the way clear, the second load can move the last file into place and drop the marker.
    std::filesystem::remove_all(folder + "shading.ppm");
    ASSERT_EQ(load("pending"), 1);
    track_unload();
    EXPECT_FALSE(std::filesystem::exists(folder + "terrain.saving"));
    EXPECT_FALSE(std::filesystem::exists(folder + "shading.ppm.tmp"));
    EXPECT_EQ(test_read_file(folder + "shading.ppm"), lit);
}
