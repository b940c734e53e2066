// tests/platform/os_test.cpp: the folders and the rename that refuses to replace.
#include "platform/vorn_os.h"
#include "tests/test_env.h"
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

// Runs the operating system helpers against real files, environment variables and signals. Each
// file test builds its own tree under a test path, then checks both the helper's answer and what
// is left on disk. Most helpers answer 1 for success and 0 for failure; those that open something
// give a descriptor instead, and a refused folder gives -1. The signal test forks, because its
// last step has to kill a process.
TEST(vorn_os, rename_fails_onto_an_existing_file_and_keeps_both)
{
    std::string a = test_path("a.txt"), b = test_path("b.txt"), c = test_path("c.txt");
    test_write_file(a, "A");
    test_write_file(b, "B");
    EXPECT_EQ(vorn_os_rename(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(test_read_file(a), "A");
    EXPECT_EQ(test_read_file(b), "B");
    EXPECT_EQ(vorn_os_rename(a.c_str(), c.c_str()), 1);
    EXPECT_EQ(test_read_file(c), "A");
    EXPECT_EQ(vorn_os_rename(a.c_str(), c.c_str()), 0);  // the source is gone now
}

TEST(vorn_os, user_data_folder_follows_xdg_then_home)
{
    char buffer[512];
    // A trailing slash is dropped. A relative XDG_DATA_HOME is passed over as if it were unset,
    // and the folder then comes from HOME with /.local/share added.
    struct { const char *xdg, *home, *want; } cases[] = {
        {"/data/xdg/", "/home/u", "/data/xdg"},
        {"relative/path", "/home/u", "/home/u/.local/share"},
        {nullptr, "/home/u", "/home/u/.local/share"},
    };
    for (auto &c : cases) {
        if (c.xdg)
            setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        setenv("HOME", c.home, 1);
        ASSERT_EQ(vorn_os_user_data_folder(buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, c.want);
    }
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_EQ(vorn_os_user_data_folder(buffer, sizeof buffer), 0);
    setenv("XDG_DATA_HOME", "/a/rather/long/path", 1);
    // A path that doesn't fit is a failure, not a shortened path.
    EXPECT_EQ(vorn_os_user_data_folder(buffer, 8), 0);
}

TEST(vorn_os, program_file_is_this_test_program)
{
    char buffer[1024];
    ASSERT_EQ(vorn_os_program_file(buffer, sizeof buffer), 1);
    EXPECT_NE(std::string(buffer).find("platform_tests"), std::string::npos);
    // Four bytes can't hold the path, so the call fails.
    EXPECT_EQ(vorn_os_program_file(buffer, 4), 0);
}

TEST(vorn_os, make_folder_succeeds_when_it_exists_and_fails_on_a_file)
{
    std::string d = test_path("made");
    EXPECT_EQ(vorn_os_make_folder(d.c_str()), 1);
    EXPECT_EQ(vorn_os_make_folder(d.c_str()), 1);
    std::string f = test_path("file");
    test_write_file(f, "x");
    // A file in the way is not taken for an existing folder.
    EXPECT_EQ(vorn_os_make_folder(f.c_str()), 0);
}

TEST(vorn_os, a_quit_signal_only_asks_and_a_second_one_ends_the_program)
{
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        // The child takes the signals. Exit 3 says the first one was not recorded and 4 that the
        // second was survived; _exit keeps the child out of the test program's own shutdown.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            vorn_os_catch_quit_signals();
            raise(number);
            if (vorn_os_quit_signalled() != number)
                _exit(3);
            raise(number);  // as during a shutdown that takes too long
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child must die of the signal itself, which a shell or supervisor can tell apart from
        // an ordinary exit.
        EXPECT_TRUE(WIFSIGNALED(status)) << number << " exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), number);
    }
}

TEST(vorn_os, a_new_file_replaces_a_planted_link_and_a_folder_below_is_never_a_link)
{
    std::string root = test_path("root"), outside = test_path("elsewhere");
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(outside);
    test_write_file(outside + "/x", "mine");
    std::filesystem::create_symlink(outside + "/x", root + "/x.tmp");
    std::filesystem::create_directory_symlink(outside, root + "/track");
    // An empty path below the root opens the root itself.
    int folder = vorn_os_folder_below(root.c_str(), "");
    ASSERT_GE(folder, 0);
    // Must put a fresh file where the link stands; writing through the link would change the file
    // outside.
    int fd = vorn_os_create_new(folder, "x.tmp");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "new", 3), 3);
    vorn_os_close(fd);
    // The rename works within the open folder, and only now does the finished file appear under
    // its final name.
    EXPECT_EQ(vorn_os_replace_in(folder, "x.tmp", "x"), 1);
    vorn_os_close(folder);
    EXPECT_EQ(test_read_file(root + "/x"), "new");
    EXPECT_EQ(test_read_file(outside + "/x"), "mine");
    EXPECT_EQ(vorn_os_folder_below(root.c_str(), "track"), -1);
    // A path with ".." is refused outright, since it could climb out of the root.
    EXPECT_EQ(vorn_os_folder_below(root.c_str(), "a/../../b"), -1);
    // Levels that don't exist yet are created on the way down.
    int made = vorn_os_folder_below(root.c_str(), "a/b");
    EXPECT_GE(made, 0);
    vorn_os_close(made);
    EXPECT_TRUE(std::filesystem::is_directory(root + "/a/b"));
}
