// tests/server/ride_saves_test.cpp: qv-ride says when the results of its race could not be
// saved, instead of where they went.
#include "tests/server/programs.h"
#include <filesystem>
#include <gtest/gtest.h>

TEST(ride_saves, a_race_whose_results_cannot_be_saved_says_so)
{
    test_use_game_data();
    std::string bin = QV_TEST_DATA_DIR, home = test_path("ride"), out = home + ".txt";
    std::filesystem::create_directories(home + "/Qorvane/results.txt.tmp");  // where the file is written first
    pid_t ride = run({bin + "/qv-ride", "--race", "--track", "testfield", "--laps", "1", "--driver", "gates",
                      "--pace", "0.5", "--seconds", "300"},
                     out, home);
    ASSERT_GT(ride, 0);
    EXPECT_EQ(finish(ride, TEST_HANG_GUARD_S), 0);
    std::string err = test_read_file(out + ".err"), log = test_read_file(home + "/log.txt");
    EXPECT_NE(err.find("qv-ride: race over; the results could not be saved"), std::string::npos) << err;
    EXPECT_EQ(err.find("results in"), std::string::npos) << err;
    EXPECT_NE(log.find("Can't save 'results.txt': Is a directory"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(home + "/Qorvane/results.txt"));
    EXPECT_FALSE(std::filesystem::exists(bin + "/results.txt"));
}
