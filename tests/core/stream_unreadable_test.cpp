// tests/core/stream_unreadable_test.cpp: a file that is there but will not open to read is
// said with its reason, named for its reader, and kept aside under a name of its own.
#include "core/console.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "tests/console_and_stream.h"
#include "tests/test_env.h"
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

static std::string user_file(const std::string &name) { return std::string(search_path_user_folder()) + name; }
static std::string home_file(const std::string &name) { return std::string(search_path_get(1)) + name; }

TEST(stream_unreadable, is_said_once_with_its_reason_and_the_next_copy_is_read)
{
    for (const test_unreadable_kind &k : TEST_UNREADABLE_KINDS) {
        fs::remove_all(user_file("u"));
        fs::remove_all(home_file("u"));
        std::vector<std::string> roots;
        test_write_file(home_file("u/f"), "home");
        const std::string plain = test_path("plain");
        if (!test_plant_unreadable(user_file("u/f"), "mine", k.root_owned, &roots) ||
            !test_plant_unreadable(plain, "plain", k.root_owned, &roots))
            GTEST_SKIP() << k.name << ": can't be made by this user";
        TEST_AS_NOBODY(roots, k.name, [&] {
            std::string out;
            const std::string said = "Can't read '" + user_file("u/f") + "': " + strerror(EACCES);
            TEST_CHILD_CHECK(out, test_stream_text(stream_open("@u/f", "rb")) == "home", "the data folder's copy");
            stream_unreadable u = stream_last_unreadable();
            TEST_CHILD_CHECK(out, u.error == EACCES, std::to_string(u.error));
            TEST_CHILD_CHECK(out, u.name && std::string(u.name) == "@u/f", u.name ? u.name : "null");
            TEST_CHILD_CHECK(out, test_console_count(said) == 1, "said with the file and the reason");
            // The next copy's open passes it again without a word.
            TEST_CHILD_CHECK(out, stream_open_copy("@u/f", 1) == nullptr, "one copy opens");
            TEST_CHILD_CHECK(out, test_console_count(said) == 1, "said once");
            // Nothing there is no one's file: no word, nothing met.
            TEST_CHILD_CHECK(out, stream_open("@u/none", "rb") == nullptr, "");
            TEST_CHILD_CHECK(out, stream_last_unreadable().error == 0, "");
            TEST_CHILD_CHECK(out, test_console_count("none") == 0, "");
            // A plain path is its own name.
            TEST_CHILD_CHECK(out, stream_open(plain.c_str(), "rb") == nullptr, "");
            u = stream_last_unreadable();
            TEST_CHILD_CHECK(out, u.error == EACCES && u.name && u.name == plain, u.name ? u.name : "null");
            TEST_CHILD_CHECK(out, test_console_count("Can't read '" + plain + "': " + strerror(EACCES)) == 1, "");
            // Moved aside unread: the folder is theirs, the file is not.
            char kept[600] = "";
            TEST_CHILD_CHECK(out, stream_keep_name_aside("@u/f", ".bad", 1, kept, sizeof kept) == 1, "");
            TEST_CHILD_CHECK(out, std::string(kept) == "@u/f.bad", kept);
            return out;
        });
        EXPECT_EQ(test_read_file(user_file("u/f.bad")), "mine") << k.name;
        EXPECT_FALSE(fs::exists(user_file("u/f"))) << k.name;
        fs::remove(plain);
    }
}

// An older kept copy stays: the next is numbered on, and a file kept already is not kept twice.
TEST(stream_unreadable, every_kept_copy_of_a_name_stays)
{
    const char *bytes[] = {"first", "second", "third"};
    for (const char *b : bytes) {
        test_write_file(user_file("k/f"), b);
        ASSERT_EQ(stream_keep_name_aside("@k/f", ".bad", 1), 1) << b;
    }
    EXPECT_EQ(test_read_file(user_file("k/f.bad")), "first");
    EXPECT_EQ(test_read_file(user_file("k/f.bad.2")), "second");
    EXPECT_EQ(test_read_file(user_file("k/f.bad.3")), "third");

    // Linked aside at every start until it is saved over: one copy, however many starts.
    test_write_file(user_file("k/f"), "linked");
    char kept[600];
    for (int start = 0; start < 3; start++) {
        ASSERT_EQ(stream_keep_name_aside("@k/f", ".bad", 0, kept, sizeof kept), 1) << start;
        EXPECT_STREQ(kept, "@k/f.bad.4") << start;
    }
    EXPECT_FALSE(fs::exists(user_file("k/f.bad.5")));
    EXPECT_EQ(test_read_file(user_file("k/f")), "linked");
    // Then moved as well: the name goes, the kept link stays.
    ASSERT_EQ(stream_keep_name_aside("@k/f", ".bad", 1, kept, sizeof kept), 1);
    EXPECT_STREQ(kept, "@k/f.bad.4");
    EXPECT_FALSE(fs::exists(user_file("k/f")));
    EXPECT_EQ(test_read_file(user_file("k/f.bad.4")), "linked");

    // Every numbered name taken: refused and said, the file left where it is.
    for (int n = 5; n <= 99; n++)
        test_write_file(user_file("k/f.bad." + std::to_string(n)), "older");
    test_write_file(user_file("k/f"), "last");
    console_clear();
    EXPECT_EQ(stream_keep_name_aside("@k/f", ".bad", 1), 0);
    EXPECT_EQ(test_console_count("Can't keep '@k/f'"), 1);
    EXPECT_EQ(test_read_file(user_file("k/f")), "last");
}
