// tests/core/startup_check_test.cpp
#include "core/startup_check.h"
#include "tests/test_env.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

// Runs the startup data check against the built zzzz.qva, changed copies of it and no archive at
// all. The size here is how much of the archive's beginning the check covers, and the tests use it
// to choose which byte to alter and which result to expect. Each test puts its files in place
// before calling the check.
static const size_t CHECKED = 1048576;

static std::string game_archive(void) { return test_read_file(std::string(QV_TEST_DATA_DIR) + "/zzzz.qva"); }

TEST(startup_check, the_built_archive_passes_and_names_the_log_in_the_user_folder)
{
    TEST_IN_OWN_PROCESS();
    test_use_game_data();
    // With the variable set, the log could go elsewhere and would mention it.
    unsetenv("VORN_LOGFILE");
    EXPECT_EQ(startup_data_check(), 1);
    std::string log = test_read_file(test_path("xdg/Qorvane/lastlog.txt"));
    EXPECT_NE(log.find("VORN 0.31"), std::string::npos);
    EXPECT_EQ(log.find("VORN_LOGFILE="), std::string::npos);
}

TEST(startup_check, a_tampered_copy_fails)
{
    std::string bytes = game_archive();
    ASSERT_FALSE(bytes.empty());
    // Flips one bit inside the checked part: the middle of a short archive, or else the last byte
    // that counts, index 1048575.
    bytes[bytes.size() < CHECKED ? bytes.size() / 2 : CHECKED - 1] ^= 1;
    test_write_file(test_path("home/zzzz.qva"), bytes);
    EXPECT_EQ(startup_data_check(), 0);
}

TEST(startup_check, only_the_first_mebibyte_counts)
{
    // Bytes behind the first MiB change nothing; a shorter archive is hashed whole, so there
    // they do.
    std::string bytes = game_archive();
    test_write_file(test_path("home/zzzz.qva"), bytes + "tail");
    EXPECT_EQ(startup_data_check(), bytes.size() >= CHECKED ? 1 : 0);
}

TEST(startup_check, finds_the_archive_in_the_user_folder_and_without_one_fails)
{
    // A well-formed archive with the wrong contents waits in the home folder, so passing shows
    // that the user folder's copy was taken first.
    test_write_file(test_path("home/zzzz.qva"), "1 x\n-\nx");
    test_write_file(test_path("xdg/Qorvane/zzzz.qva"), game_archive());
    EXPECT_EQ(startup_data_check(), 1);
}

TEST(startup_check, no_archive_anywhere_fails)
{
    EXPECT_EQ(startup_data_check(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(test_path("xdg/Qorvane"))) << "the user folder is made";
}
