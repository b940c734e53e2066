// tests/server/ride_saves_test.cpp: qv-ride says when the results of its race could not be
// saved, instead of where they went.
#include "tests/server/programs.h"
#include <filesystem>
#include <gtest/gtest.h>

TEST(ride_saves, a_race_whose_results_cannot_be_saved_says_so)
{
    test_use_game_data();
    std::string bin = QV_TEST_DATA_DIR;
    struct {
        const char *name;
        int folder_is_a_file;  // else a folder stands where results.txt is written first
        const char *reason;
    } cases[] = {{"results.txt.tmp a folder", 0, "Is a directory"}, {"the user folder a file", 1, "Not a directory"}};
    for (auto &c : cases) {
        std::string home = test_path(c.folder_is_a_file ? "ride_file" : "ride"), out = home + ".txt";
        if (c.folder_is_a_file)
            test_write_file(home + "/Qorvane", "a file where the folder should be");
        else
            std::filesystem::create_directories(home + "/Qorvane/results.txt.tmp");
        pid_t ride = run({bin + "/qv-ride", "--race", "--track", "testfield", "--laps", "1", "--driver", "gates",
                          "--pace", "0.5", "--seconds", "300"},
                         out, home);
        ASSERT_GT(ride, 0);
        EXPECT_EQ(finish(ride, TEST_HANG_GUARD_S), 0) << c.name;
        std::string err = test_read_file(out + ".err"), log = test_read_file(home + "/log.txt");
        const std::string said = std::string("Can't save 'results.txt': ") + c.reason;
        EXPECT_NE(err.find("qv-ride: race over; the results could not be saved"), std::string::npos) << err;
        EXPECT_EQ(err.find("results in"), std::string::npos) << err;
        EXPECT_NE(log.find(said), std::string::npos) << log;
        // The reason on stderr as well: the log may be what could not be written.
        EXPECT_NE(err.find("qv-ride: " + said + "\n"), std::string::npos) << err;
        const std::string unwritable = "Can't write in the user folder '" + home + "/Qorvane/': Not a directory";
        EXPECT_EQ(err.find(unwritable) != std::string::npos, c.folder_is_a_file == 1) << err;
        EXPECT_FALSE(std::filesystem::is_regular_file(home + "/Qorvane/results.txt")) << c.name;
        EXPECT_FALSE(std::filesystem::exists(bin + "/results.txt"));
    }
}
