// tests/core/stream_kinds_test.cpp: reads take only regular files and never wait; the copies
// of an "@" path in search order, and a user's file set aside without being read.
#include "core/console.h"
#include "core/file_index.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "tests/core/data_fixture.h"
#include "tests/console_and_stream.h"
#include "tests/test_env.h"
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

static std::string user_file(const std::string &name) { return std::string(search_path_user_folder()) + name; }
static std::string home_file(const std::string &name) { return std::string(search_path_get(1)) + name; }

// The data folder these tests write into is the test's own, never the game data that another
// test of the process may have made the search folder.
#define SKIP_UNLESS_OWN_DATA_FOLDER()                                                             \
    if (std::string(search_path_get(1)) != test_path("home") + "/")                               \
    GTEST_SKIP() << "the search folders were built for the game data"

// A blocked open would hang the test: the alarm ends it instead (a guard, not a measure).
struct hang_guard {
    hang_guard() { alarm(300); }
    ~hang_guard() { alarm(0); }
};

// Something other than a file at path: 1 when it was made.
static int plant(const std::string &kind, const std::string &path)
{
    fs::create_directories(fs::path(path).parent_path());
    fs::remove_all(path);
    if (kind == "fifo")
        return mkfifo(path.c_str(), 0644) == 0;
    if (kind == "zero")
        return symlink("/dev/zero", path.c_str()) == 0;
    if (kind == "link to a fifo") {
        std::string target = path + ".target";
        fs::remove_all(target);
        return mkfifo(target.c_str(), 0644) == 0 && symlink(target.c_str(), path.c_str()) == 0;
    }
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path)
        return 0;
    memcpy(a.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    int made = fd >= 0 && bind(fd, (sockaddr *)&a, sizeof a) == 0;
    if (fd >= 0)
        close(fd);  // the socket file stays
    return made;
}

TEST(stream_kinds, a_fifo_device_or_socket_is_refused_in_one_line_and_the_next_copy_read)
{
    SKIP_UNLESS_OWN_DATA_FOLDER();
    hang_guard guard;
    struct {
        const char *kind, *said;
    } cases[] = {
        {"fifo", "a FIFO"},
        {"zero", "a device"},
        {"link to a fifo", "a FIFO"},
        {"socket", "a socket"},
    };
    for (auto &c : cases) {
        const std::string name = std::string("kinds/") + c.kind;
        const std::string user = user_file(name);
        test_write_file(home_file(name), "the game's own");
        ASSERT_EQ(plant(c.kind, user), 1) << c.kind;
        console_clear();
        EXPECT_EQ(test_stream_text(stream_open(("@" + name).c_str(), "rb")), "the game's own") << c.kind;
        const std::string line = "Can't read '" + user + "': " + c.said + ", not a file";
        EXPECT_EQ(test_console_count(line), 1) << c.kind;
        console_clear();
        EXPECT_EQ(stream_open(user.c_str(), "rb"), nullptr) << c.kind;
        EXPECT_EQ(test_console_count(line), 1) << c.kind;
        EXPECT_EQ(stream_open_copy(("@" + name).c_str(), 1), nullptr) << c.kind << ": one copy is a file";
        fs::remove_all(user);
        fs::remove_all(user + ".target");
        fs::remove_all(home_file(name));
    }
    // A folder at the name is no file either, and says nothing (it may hold a track).
    fs::create_directories(user_file("kinds/folder"));
    console_clear();
    EXPECT_EQ(stream_open("@kinds/folder", "rb"), nullptr);
    EXPECT_EQ(test_console_count("Can't read"), 0);
    fs::remove_all(user_file("kinds"));
}

TEST(stream_kinds, the_copies_of_a_name_come_in_search_order_and_only_the_users_may_be_set_aside)
{
    SKIP_UNLESS_OWN_DATA_FOLDER();
    file_index_free();
    test_write_file(user_file("copies/f"), "user");
    test_write_file(home_file("copies/f"), "home");
    test_write_file(home_file("copies.qva"), fixture_archive({{"copies/f", "member"}, {"copies/g", "g"}}));
    const char *wanted[] = {"user", "home", "member"};
    const char *read_names[] = {"@copies/f", nullptr, nullptr};
    for (int copy = 0; copy < 3; copy++) {
        stream *s = stream_open_copy("@copies/f", copy);
        ASSERT_NE(s, nullptr) << copy;
        EXPECT_STREQ(stream_read_name(s), read_names[copy]) << copy;
        if (copy > 0) {
            EXPECT_EQ(stream_keep_aside(s, ".bad", 1), 0) << "the data folders are never changed";
        }
        EXPECT_EQ(test_stream_text(s), wanted[copy]) << copy;
    }
    EXPECT_EQ(stream_open_copy("@copies/f", 3), nullptr);
    EXPECT_EQ(test_read_file(home_file("copies/f")), "home");

    // Moved aside (beside an older copy, which stays), the file is gone and the next open reads
    // the next copy.
    test_write_file(user_file("copies/f.bad"), "older");
    stream *s = stream_open("@copies/f", "rb");
    ASSERT_EQ(stream_keep_aside(s, ".bad", 1), 1);
    stream_close(s);
    EXPECT_EQ(test_read_file(user_file("copies/f.bad")), "older");
    EXPECT_EQ(test_read_file(user_file("copies/f.bad.2")), "user");
    EXPECT_FALSE(fs::exists(user_file("copies/f")));
    EXPECT_EQ(test_stream_text(stream_open("@copies/f", "rb")), "home");

    // The index still lists the user's file it saw at its build: the archive's copy is found
    // past that stale entry.
    test_write_file(user_file("copies/g"), "user g");
    file_index_free();
    s = stream_open("@copies/g", "rb");
    ASSERT_EQ(stream_keep_aside(s, ".bad", 1), 1);
    stream_close(s);
    EXPECT_EQ(test_stream_text(stream_open("@copies/g", "rb")), "g");

    // Linked aside, the file stays at its name as well; nothing of it is read.
    test_write_file(user_file("copies/h"), "user h");
    s = stream_open("@copies/h", "rb");
    ASSERT_EQ(stream_keep_aside(s, ".bad", 0), 1);
    stream_close(s);
    EXPECT_EQ(test_read_file(user_file("copies/h")), "user h");
    EXPECT_EQ(test_read_file(user_file("copies/h.bad")), "user h");

    // A plain path has one copy, itself, which its reader may set aside.
    std::string plain = test_path("plain_copy");
    test_write_file(plain, "plain");
    s = stream_open_copy(plain.c_str(), 0);
    EXPECT_STREQ(stream_read_name(s), plain.c_str());
    stream_close(s);
    EXPECT_EQ(stream_open_copy(plain.c_str(), 1), nullptr);

    // Refused: a folder stands at the kept name; the file stays and the console says why.
    fs::remove(user_file("copies/h.bad"));
    test_write_file(user_file("copies/h.bad/y"), "y");
    s = stream_open("@copies/h", "rb");
    console_clear();
    EXPECT_EQ(stream_keep_aside(s, ".bad", 1), 0);
    stream_close(s);
    EXPECT_EQ(test_console_count("Can't keep '@copies/h' as '@copies/h.bad'"), 1);
    EXPECT_EQ(test_read_file(user_file("copies/h")), "user h");

    fs::remove_all(user_file("copies"));
    fs::remove_all(home_file("copies"));
    fs::remove(home_file("copies.qva"));
    fs::remove(plain);
    file_index_free();
}
