// tests/editor/user_saves_test.cpp: every kind of file the game saves, into a user folder that
// is read-only or full (a small tmpfs of the test's own, in a mount namespace): nothing is
// written anywhere else, every earlier file stays as it was, and each failed save is one
// console line with the file and the reason. Also links planted in the user folder.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include "ai/lines_file.h"
#include "core/console.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "editor/editor_files.h"
#include "editor/editor_gradient.h"
#include "editor/editor_session.h"
#include "frontend/capture.h"
#include "frontend/config_file.h"
#include "frontend/frame_loop.h"
#include "race/demo.h"
#include "race/results_file.h"
#include "race/series.h"
#include "tests/editor/editor_logic_fixture.h"
#include "tests/test_env.h"
#include "tests/track/track_fixture.h"
#include "track/track.h"

namespace fs = std::filesystem;

static void write_text(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
}

static std::string user_folder(void) { return search_path_user_folder(); }

// Every file below folder with its bytes.
static std::map<std::string, std::string> files_below(const std::string &folder)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    if (!fs::exists(folder, ec))
        return out;
    for (auto &e : fs::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().filename() != "filler")
            out[e.path().string()] = test_read_file(e.path().string());
    return out;
}

static int console_count(const std::string &text)
{
    int n = 0;
    for (int i = 0; i < CONSOLE_LINES; i++)
        n += strstr(console_lines[i], text.c_str()) != nullptr;
    return n;
}

static std::string console_text(void)
{
    std::string all;
    for (int i = 0; i < CONSOLE_LINES; i++)
        if (console_lines[i][0])
            all += std::string(console_lines[i]) + "|";
    return all;
}

static void fill(const std::string &folder)
{
    int fd = open((folder + "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    char block[4096] = {};
    while (write(fd, block, sizeof block) > 0) {
    }
    ASSERT_EQ(errno, ENOSPC);
    close(fd);
}

static series_event events[3] = {};
static char standings_path[] = "@test_standings";
static series one_series = {"Test", standings_path, 3, events, 3, 0, 2, {20, 21}, 0};

struct saved_kind {
    const char *what;
    std::vector<std::string> files;  // as said on the console
    std::function<int()> save;
};

static std::vector<saved_kind> saved_kinds(void)
{
    return {
        {"configuration", {"config"}, [] { return config_write(); }},
        {"racing lines", {"testfield/lines_novice"}, [] { return lines_write_path("@testfield/lines_novice"); }},
        {"results", {"results.txt"}, [] { return results_file_write(nullptr, 0); }},
        {"series standings", {"test_standings"}, [] { return series_write_standings(&one_series); }},
        {"demo", {"demos/default.qvdemo"},
         [] {
             demo_record_start();  // a recording that can't be made is not made
             return demo_record_file ? demo_record_stop() : 0;
         }},
        {"fast lap", {"testfield/fastlap.qvdemo"},
         [] { return stream_copy_file("@testfield/lastlap.qvdemo", "@testfield/fastlap.qvdemo"); }},
        {"screenshot", {"screenshot002.png"}, [] { return screenshot_save(); }},
        {"editor's files",
         {"testfield/billboards", "testfield/timing_gates", "testfield/terrain.png", "testfield/tilemap",
          "testfield/decals", "testfield/statues", "testfield/edinfo"},
         [] { return editor_save_all(); }},
    };
}

// The user folder as a 4 MiB tmpfs; the track loaded in the editor and every kind of file
// saved once, so that each has an earlier copy to keep.
static int user_folder_with_earlier_files(void)
{
    test_use_game_data();  // before the search folders are built
    if (!test_own_mount_namespace())
        return 0;
    fs::create_directories(user_folder());
    if (mount("qvtest", user_folder().c_str(), "tmpfs", 0, "size=4m") != 0)
        return 0;
    fixture_open_gl();
    editor_install();
    editor_enabled = 1;
    editor_controls_defaults();
    current_track = "testfield";
    EXPECT_EQ(track_load(), 1);
    screen_width = screen_height = 8;
    gradient_append(10, 10, 50, 50);  // so that "edinfo" holds bytes
    test_write_file(user_folder() + "testfield/lastlap.qvdemo", "QV05 0 0 3 1800\ntestfield\n");
    for (auto &k : saved_kinds())
        EXPECT_EQ(k.save(), 1) << k.what << ": " << console_text();
    return 1;
}

static void saves_fail_and_keep_everything(const char *reason)
{
    std::string data = QV_TEST_DATA_DIR;
    std::map<std::string, std::string> before = files_below(user_folder());
    std::map<std::string, std::string> shipped = files_below(data);
    for (auto &k : saved_kinds()) {
        console_clear();
        EXPECT_EQ(k.save(), 0) << k.what;
        int said = 0;
        for (auto &file : k.files) {
            EXPECT_EQ(console_count("Can't save '" + file), 1) << k.what << ": " << file;
            EXPECT_EQ(console_count(file + "': " + reason), 1) << k.what << ": " << file;
        }
        for (int i = 0; i < CONSOLE_LINES; i++)
            said += strstr(console_lines[i], "Can't save") != nullptr;
        EXPECT_EQ(said, (int)k.files.size()) << k.what << ": " << console_text();
        EXPECT_TRUE(files_below(user_folder()) == before) << k.what;
    }
    EXPECT_TRUE(files_below(data) == shipped);
    for (const char *file : {"config", "results.txt", "test_standings", "testfield", "demos", "screenshot001.png"})
        EXPECT_FALSE(fs::exists(data + "/" + file)) << file;
    track_unload();
}

TEST(user_saves, a_read_only_user_folder_gets_nothing_and_the_game_data_neither)
{
    if (!user_folder_with_earlier_files())
        GTEST_SKIP() << "no mount namespace for a file system of the test's own";
    ASSERT_EQ(mount("qvtest", user_folder().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0) << strerror(errno);
    saves_fail_and_keep_everything("Read-only file system");
}

TEST(user_saves, a_full_user_folder_keeps_every_earlier_file_and_says_each_failed_save)
{
    if (!user_folder_with_earlier_files())
        GTEST_SKIP() << "no mount namespace for a file system of the test's own";
    fill(user_folder());
    saves_fail_and_keep_everything("No space left on device");
}

TEST(user_saves, links_planted_in_the_user_folder_are_not_followed)
{
    test_use_game_data();
    fixture_open_gl();
    current_track = "testfield";
    ASSERT_EQ(track_load(), 1);
    std::string outside = test_path("outside/");
    fs::create_directories(outside);
    fs::create_directories(user_folder());
    write_text(outside + "target", "mine\n");
    // A track folder that is a link elsewhere, and a temporary file that is one.
    fs::create_directory_symlink(outside, user_folder() + "testfield");
    fs::create_symlink(outside + "target", user_folder() + "results.txt.tmp");
    fs::create_symlink(outside + "target", user_folder() + "config");
    console_clear();
    EXPECT_EQ(lines_write_path("@testfield/lines_novice"), 0);
    EXPECT_EQ(console_count("Can't save 'testfield/lines_novice'"), 1);
    EXPECT_EQ(results_file_write(nullptr, 0), 1);
    EXPECT_EQ(config_write(), 1);
    // The links themselves are gone or replaced; what they pointed at is untouched.
    EXPECT_EQ(test_read_file(outside + "target"), "mine\n");
    EXPECT_EQ(fs::directory_iterator(outside) != fs::directory_iterator(), true);
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::is_symlink(user_folder() + "config"));
    EXPECT_NE(test_read_file(user_folder() + "results.txt").find("Time="), std::string::npos);
    EXPECT_FALSE(fs::exists(user_folder() + "results.txt.tmp"));
    track_unload();
}
