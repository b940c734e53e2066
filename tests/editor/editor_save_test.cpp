// tests/editor/editor_save_test.cpp: save all into a disk that fills part-way, past planted
// folders and cut short at every step: every file is tried, what was not saved is named, and
// the files that belong together are all old or all new.
#include <filesystem>
#include <map>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include "core/growable_array.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "editor/editor_gradient.h"
#include "platform/vorn_os.h"
#include "terrain/decal.h"
#include "terrain/terrain_files.h"
#include "tests/editor/editor_logic_fixture.h"
#include "tests/test_env.h"
#include "track/billboards.h"
#include "track/track.h"

namespace fs = std::filesystem;
using folder_bytes = std::map<std::string, std::string>;

// Each name of the status with the files it stands for.
struct save_part {
    const char *name;
    std::vector<std::string> files;
};
static const save_part PARTS[] = {
    {"billboards", {"billboards"}},
    {"timing_gates", {"timing_gates"}},
    {"terrain", {"terrain.png", "terrain.hf", "shading.ppm", "shadingx2.ppm"}},
    {"tilemap", {"tilemap"}},
    {"decals", {"decals"}},
    {"statues", {"statues"}},
    {"edinfo", {"edinfo"}},
};

static std::string saved_track(void) { return std::string(search_path_user_folder()) + "savetrack"; }

static folder_bytes read_folder(void)
{
    folder_bytes out;
    for (auto &e : fs::directory_iterator(saved_track()))
        if (e.is_regular_file())
            out[e.path().filename().string()] = test_read_file(e.path().string());
    return out;
}

static void write_folder(const folder_bytes &files)
{
    for (auto &e : fs::directory_iterator(saved_track()))
        fs::remove_all(e.path());
    for (auto &f : files)
        test_write_file(saved_track() + "/" + f.first, f.second);
}

// A track saved once (old), then edited everywhere save all writes: heights (and so their
// lighting), tiles, decals, billboards and gradients. new_files is what a whole save of the
// edit writes; the folder holds the old save again afterwards.
struct save_fixture : ::testing::Test {
    terrain *t = nullptr;
    folder_bytes old_files, new_files;

    void SetUp() override
    {
        t = editor_fixture(3, 4.0f, [](int i, int j) { return (float)((i * 7 + j * 13) % 5); });
        growable_array_create(&t->decals, sizeof(decal));  // the track has decals, none of them loaded
        current_track = "savetrack";
        editor_begin(nullptr, t);
        ASSERT_EQ(editor_save_all(), 1) << editor_status;
        test_write_file(saved_track() + "/decals", "[1 1] 0 1 1 gone.png\n");
        old_files = read_folder();
        editor_height_brush(t, EDITOR_MODE_RAISE, 32, 32, 0.25f);
        for (int k = 0; k < 64; k++)
            t->tile_map[k] = (uint8_t)(k & 1);
        billboard_add(3, 0, 4, 1, 2, "@s/none.ppm");  // saved though it does not load
        gradient_new();
        ASSERT_EQ(editor_save_all(), 1) << editor_status;
        new_files = read_folder();
        for (const save_part &p : PARTS)
            if (strcmp(p.name, "timing_gates") && strcmp(p.name, "statues")) {
                for (const std::string &f : p.files)
                    ASSERT_NE(old_files[f], new_files[f]) << f << ": the edit must show in every file";
            }
        write_folder(old_files);
    }
    void TearDown() override
    {
        vorn_os_test_stop_after(-1);
        editor_end();
        growable_array_free(&t->decals);
        billboards.count = first_track_billboard;
        fs::remove_all(saved_track());
        current_track = nullptr;
    }

    // Each part's files all old or all new; a part is named in the status exactly when it is
    // not new (parts whose old and new bytes agree only have to be whole).
    void expect_whole_parts(const std::string &how, const char *status, int named_checked = 1, const char *planted = "")
    {
        std::string named = strncmp(status, "Not saved: ", 11) ? "" : std::string(", ") + (status + 11) + ",";
        for (const save_part &p : PARTS) {
            int old_count = 0, new_count = 0;
            for (const std::string &f : p.files) {
                std::string now = fs::is_regular_file(saved_track() + "/" + f) ? test_read_file(saved_track() + "/" + f)
                                                                               : std::string("(none)");
                old_count += now == old_files[f] || f == planted;  // a folder in its place: never replaced
                new_count += now == new_files[f];
            }
            int count = (int)p.files.size();
            EXPECT_TRUE(old_count == count || new_count == count) << how << ": " << p.name << " is mixed";
            int is_named = named.find(std::string(", ") + p.name + ",") != std::string::npos;
            if (named_checked && old_files[p.files[0]] != new_files[p.files[0]]) {
                EXPECT_EQ(is_named, new_count != count) << how << ": " << p.name << " in '" << status << "'";
            }
        }
    }

    void expect_no_leftovers(const std::string &how, const char *planted = "")
    {
        for (auto &e : fs::directory_iterator(saved_track())) {
            std::string name = e.path().filename().string();
            if (name == planted)
                continue;
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << how << ": " << name;
            EXPECT_EQ(name.find(".saving"), std::string::npos) << how << ": " << name;
        }
    }
};

// A folder at a name the save needs: the ground's temporaries, its marker, or one of its
// files' own places. The heights and their lighting stay old together; the tile map, the
// decals and the rest are still saved.
TEST_F(save_fixture, a_planted_folder_keeps_the_ground_whole_and_the_other_files_are_saved)
{
    for (const char *planted : {"shading.ppm.tmp", "shadingx2.ppm.tmp", "terrain.hf.tmp", "terrain.png.tmp",
                                "terrain.saving", "shadingx2.ppm"}) {
        write_folder(old_files);
        fs::remove(saved_track() + "/" + planted);
        fs::create_directories(saved_track() + "/" + planted + "/x");
        EXPECT_EQ(editor_save_all(), 0) << planted;
        EXPECT_STREQ(editor_status, "Not saved: terrain") << planted;
        expect_whole_parts(planted, editor_status, 1, planted);
        expect_no_leftovers(planted, planted);
        // Once the folder is gone the next save puts everything in place.
        fs::remove_all(saved_track() + "/" + planted);
        EXPECT_EQ(terrain_save_finish("@savetrack"), 1);
        EXPECT_EQ(editor_save_all(), 1) << planted << ": " << editor_status;
        EXPECT_EQ(read_folder(), new_files) << planted;
    }
}

// Files that may grow only so far, as on a nearly full disk: with room for the small files
// but not the lighting, the ground fails between its files.
TEST_F(save_fixture, a_disk_that_fills_between_the_ground_files_names_what_was_not_saved)
{
    size_t largest = 0;
    for (auto &f : new_files)
        largest = std::max(largest, f.second.size());
    ASSERT_GT(new_files["shading.ppm"].size(), new_files["terrain.png"].size() + 100);
    const rlim_t rooms[] = {0, 4, 40, new_files["terrain.png"].size(), new_files["shading.ppm"].size() - 1,
                            (rlim_t)largest};
    for (rlim_t room : rooms) {
        write_folder(old_files);
        int saved;
        {
            test_disk_room limit(room);
            saved = editor_save_all();
        }
        std::string how = "room " + std::to_string(room);
        EXPECT_EQ(saved, room >= largest) << how;
        expect_whole_parts(how, editor_status);
        expect_no_leftovers(how);
        if (room == new_files["terrain.png"].size()) {
            EXPECT_STREQ(editor_status, "Not saved: terrain") << how;
        }
    }
}

// A real file system that fills up: a small one mounted at the track's folder, in a mount
// namespace of the test's own. Each step leaves one more page of room, so the disk fills at each file.
TEST_F(save_fixture, a_small_file_system_that_fills_at_each_file_names_what_was_not_saved)
{
    if (!test_own_mount_namespace() || mount("qv-test", saved_track().c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no right to mount a small file system here: " << strerror(errno);
    struct statvfs st;
    int whole = 0;
    std::vector<std::string> statuses;
    for (int pages = 0; pages < 24 && !whole; pages++) {
        mount("qv-test", saved_track().c_str(), "tmpfs", MS_REMOUNT, "size=1m");
        write_folder(old_files);
        ASSERT_EQ(statvfs(saved_track().c_str(), &st), 0);
        unsigned long used = (unsigned long)(st.f_blocks - st.f_bfree) * st.f_frsize;
        std::string size = "size=" + std::to_string(used + (unsigned long)pages * st.f_frsize);
        ASSERT_EQ(mount("qv-test", saved_track().c_str(), "tmpfs", MS_REMOUNT, size.c_str()), 0) << strerror(errno);
        whole = editor_save_all();
        std::string how = std::to_string(pages) + " pages free";
        expect_whole_parts(how, editor_status);
        expect_no_leftovers(how);
        statuses.push_back(editor_status);
    }
    EXPECT_EQ(whole, 1) << "enough room saves everything";
    // Some step ran out between the ground's files, and what came after still went in.
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Not saved: terrain"), statuses.end());
    EXPECT_EQ(umount(saved_track().c_str()), 0);
}

// The save stops dead after every one of its disk steps, as at a power cut, and the track is
// loaded again (which completes a ground save that was cut after its point of no return).
TEST_F(save_fixture, a_save_cut_short_at_any_step_leaves_each_part_whole)
{
    int whole = 0, steps = 0;
    for (; steps < 200 && !whole; steps++) {
        write_folder(old_files);
        vorn_os_test_stop_after(steps);
        whole = editor_save_all();
        vorn_os_test_stop_after(-1);
        std::string status = editor_status, how = "cut after " + std::to_string(steps) + " steps";
        EXPECT_EQ(terrain_save_finish("@savetrack"), 1) << how;
        expect_whole_parts(how, status.c_str(), 0);  // a cut part may still become new at the load
        EXPECT_FALSE(fs::exists(saved_track() + "/terrain.saving")) << how;
    }
    EXPECT_EQ(whole, 1);
    EXPECT_EQ(read_folder(), new_files);
    EXPECT_GT(steps, 20) << "every file made, synced and renamed is a step";
}
