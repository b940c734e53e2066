// tests/core/stream_replace_test.cpp: files replaced whole through a temporary file, and a
// failed write reported instead of passing for a saved file.
#include "core/console.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "platform/vorn_os.h"
#include "tests/test_env.h"
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

static std::string user_file(const std::string &name) { return test_path("xdg/Qorvane/") + name; }

static int console_mentions(const char *text)
{
    int n = 0;
    for (int i = 0; i < CONSOLE_LINES; i++)
        n += strstr(console_lines[i], text) != nullptr;
    return n;
}

TEST(stream_replace, the_new_file_takes_the_old_ones_place_only_when_committed)
{
    test_write_file(user_file("standings/a_standings"), "old\n");
    stream *s = stream_open_replace("@standings/a_standings");
    ASSERT_NE(s, nullptr);
    stream_printf(s, "new %d\n", 1);
    // Until the commit the old file is there whole, the new bytes beside it.
    EXPECT_EQ(test_read_file(user_file("standings/a_standings")), "old\n");
    EXPECT_TRUE(std::filesystem::exists(user_file("standings/a_standings.tmp")));
    EXPECT_EQ(stream_commit(s), 1);
    EXPECT_EQ(test_read_file(user_file("standings/a_standings")), "new 1\n");
    EXPECT_FALSE(std::filesystem::exists(user_file("standings/a_standings.tmp")));
    // Closed without a commit (a writer that gave up): the old file stays, nothing is left over.
    s = stream_open_replace("@standings/a_standings");
    ASSERT_NE(s, nullptr);
    stream_puts(s, "half");
    stream_close(s);
    EXPECT_EQ(test_read_file(user_file("standings/a_standings")), "new 1\n");
    EXPECT_FALSE(std::filesystem::exists(user_file("standings/a_standings.tmp")));
    // A new file in a folder still to be made.
    s = stream_open_replace("@lines/x/lines_novice");
    ASSERT_NE(s, nullptr);
    stream_puts(s, "ct03 0\n");
    EXPECT_EQ(stream_commit(s), 1);
    EXPECT_EQ(test_read_file(user_file("lines/x/lines_novice")), "ct03 0\n");
}

TEST(stream_replace, a_full_disk_keeps_the_old_file_and_says_so)
{
    const std::string old(3000, 'o');
    test_write_file(user_file("results.txt"), old);
    console_clear();
    {
        test_disk_room room(4096);
        stream *s = stream_open_replace("@results.txt");
        ASSERT_NE(s, nullptr);
        std::string big(20000, 'n');
        stream_write(s, big.data(), (int)big.size());
        EXPECT_EQ(stream_commit(s), 0);
    }
    EXPECT_EQ(test_read_file(user_file("results.txt")), old);
    EXPECT_FALSE(std::filesystem::exists(user_file("results.txt.tmp")));
    EXPECT_EQ(console_mentions("Can't save '"), 1);
    EXPECT_EQ(console_mentions("results.txt'"), 1);
}

TEST(stream_replace, closing_a_stream_whose_writes_failed_reports_it)
{
    stream *s = stream_open("/dev/full", "wb");
    if (!s)
        GTEST_SKIP() << "no /dev/full";
    std::string bytes(100000, 'x');
    stream_write(s, bytes.data(), (int)bytes.size());
    EXPECT_EQ(stream_close(s), 0);
    s = stream_open(user_file("fine.txt").c_str(), "wb");
    ASSERT_NE(s, nullptr);
    stream_puts(s, "fine");
    EXPECT_EQ(stream_close(s), 1);
    // A file that cannot be made is refused at the open.
    std::filesystem::create_directories(user_file("taken.tmp"));  // a folder where the temporary goes
    EXPECT_EQ(stream_open_replace(user_file("taken").c_str()), nullptr);
}

// The disk stops after each step of a commit in turn: the file made, its bytes synced, the
// rename, the folder synced. Every one that fails is a failed save on the console, and until
// the rename the old file stays whole.
TEST(stream_replace, a_failed_sync_or_rename_is_a_failed_save)
{
    struct {
        int steps;
        const char *left;
    } cases[] = {{0, "old\n"}, {1, "old\n"}, {2, "old\n"}, {3, "new\n"}};
    for (auto &c : cases) {
        test_write_file(user_file("sync/file"), "old\n");
        console_clear();
        vorn_os_test_stop_after(c.steps);
        stream *s = stream_open_replace("@sync/file");
        int saved = 0;
        if (s) {
            stream_puts(s, "new\n");
            saved = stream_commit(s);
        }
        vorn_os_test_stop_after(-1);
        EXPECT_EQ(saved, 0) << c.steps;
        EXPECT_EQ(console_mentions("Can't save 'sync/file': Input/output error"), 1) << c.steps;
        EXPECT_EQ(test_read_file(user_file("sync/file")), c.left) << c.steps;
    }
    vorn_os_test_stop_after(4);
    stream *s = stream_open_replace("@sync/file");
    ASSERT_NE(s, nullptr);
    stream_puts(s, "last\n");
    EXPECT_EQ(stream_commit(s), 1) << "four steps make a whole save";
    vorn_os_test_stop_after(-1);
    EXPECT_EQ(test_read_file(user_file("sync/file")), "last\n");
    std::filesystem::remove_all(user_file("sync"));
}
