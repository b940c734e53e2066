// tests/frontend/saved_files_test.cpp: what the game saves for the player survives a disk that
// fills up mid-write: the old file stays whole and the console says so.
#include "frontend/config_file.h"
#include "core/console.h"
#include "core/search_path.h"
#include "race/results_file.h"
#include "race/series.h"
#include "tests/test_env.h"
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

TEST(saved_files, a_disk_that_fills_mid_write_leaves_every_saved_file_as_it_was)
{
    static series_event events[3] = {};
    static char standings_path[] = "@test_standings";
    static series one = {"Test", standings_path, 3, events, 3, 0, 2, {20, 21}, 0};
    struct {
        const char *file;
        std::function<int()> write;
    } cases[] = {
        {"config", [] { return config_write(); }},
        {"results.txt", [] { return results_file_write(nullptr, 0); }},
        {"test_standings", [] { return series_write_standings(&one); }},
    };
    const std::string old(200, '#');  // longer than any file may grow now
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    for (auto &c : cases) {
        std::string path = std::string(search_path_user_folder()) + c.file;
        test_write_file(path, old);
        console_clear();
        rlimit small = {8, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        int result = c.write();
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(result, 0) << c.file;
        EXPECT_EQ(test_read_file(path), old) << c.file;
        int said = 0;
        for (int i = 0; i < CONSOLE_LINES; i++)
            said += strstr(console_lines[i], "Can't save") && strstr(console_lines[i], c.file);
        EXPECT_EQ(said, 1) << c.file;
        // With room again the file is written.
        c.write();
        EXPECT_NE(test_read_file(path), old) << c.file;
    }
}
