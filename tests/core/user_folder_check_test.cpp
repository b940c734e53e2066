// tests/core/user_folder_check_test.cpp: a user folder that cannot be written is said at the
// start, with the folder and the reason; the check itself leaves nothing behind.
#include "core/console.h"
#include "core/search_path.h"
#include "tests/console_and_stream.h"
#include "tests/test_env.h"
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Runs user_folder_check on the folder that search_path_user_folder names, first where it must
// return 1 in silence, then in two states where it must return 0. The passing test compares sorted
// name lists from before and after the call; the failing one compares stderr and the console with
// one exact line. Both tests work on the same folder, so the first removes the files it put there
// and the second, which deletes the folder itself, creates it again at its end.
static std::vector<std::string> entries(const std::string &folder)
{
    std::vector<std::string> out;
    for (auto &e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    // directory_iterator promises no order, so unsorted lists of the same files could compare
    // unequal.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(user_folder_check, a_folder_that_takes_a_new_file_passes_and_keeps_what_it_holds)
{
    const std::string folder = search_path_user_folder();
    ASSERT_EQ(user_folder_create(), 1);
    // Names the check might pick are the user's files: they stay as they are.
    const std::string mine = folder + ".write-check-" + std::to_string(getpid()) + "-0";
    test_write_file(mine, "the user's");
    test_write_file(folder + "results.txt", "results");
    std::vector<std::string> before = entries(folder);
    console_clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(user_folder_check(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(test_console_count("Can't write"), 0);
    EXPECT_EQ(entries(folder), before) << "the check's own file is gone again";
    EXPECT_EQ(test_read_file(mine), "the user's");
    fs::remove(mine);
    fs::remove(folder + "results.txt");
}

TEST(user_folder_check, a_folder_that_cannot_be_written_is_said_once_with_the_reason)
{
    const std::string folder = search_path_user_folder();
    // The folder's name ends in a separator, which is why file names are appended to it directly.
    // It is cut off here because a plain file has to be made at this very path.
    const std::string bare = folder.substr(0, folder.size() - 1);
    struct {
        const char *name, *reason;
    } cases[] = {
        {"a file where the folder should be", "Not a directory"},
        {"an immutable folder (not even root writes there)", "Operation not permitted"},
    };
    for (auto &c : cases) {
        fs::remove_all(bare);
        // The reason's first letter picks the setup: "Not a directory" gets the plain file,
        // "Operation not permitted" the immutable folder. A new case has to fit this test or
        // change it.
        if (c.reason[0] == 'N') {
            test_write_file(bare, "a file");
        } else {
            fs::create_directories(bare);
            // The flag may be refused by the file system or to this user. The case is then passed
            // over, and an ordinary empty folder stays for the create at the end.
            if (!test_set_immutable(bare, 1)) {
                fprintf(stderr, "(%s: not possible on this file system, not tried)\n", c.name);
                continue;
            }
        }
        console_clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(user_folder_check(), 0) << c.name;
        std::string err = testing::internal::GetCapturedStderr();
        const std::string line = "Can't write in the user folder '" + folder + "': " + c.reason + "; nothing will be saved";
        EXPECT_EQ(err, line + "\n") << c.name;
        EXPECT_EQ(test_console_count(line), 1) << c.name;
        // The flag has to be cleared before remove_all, since an immutable folder cannot be
        // deleted even by root.
        test_set_immutable(bare, 0);
        fs::remove_all(bare);
    }
    ASSERT_EQ(user_folder_create(), 1);
}
