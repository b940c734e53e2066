// tests/server/quit_signal_test.cpp: SIGTERM, SIGINT and SIGHUP end the game, qv-server and
// qv-ride as their own stop does: the files of the run written, exit status 0.
#include "tests/display_fixture.h"
#include "tests/server/programs.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

const std::string BIN = QV_TEST_DATA_DIR;

}  // namespace

TEST(quit_signal, the_game_quits_as_its_quit_does_and_writes_the_configuration)
{
    SKIP_WITHOUT_DISPLAY();
    test_use_game_data();
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        std::string home = test_path(("game" + std::to_string(number)).c_str());
        std::string config = home + "/Qorvane/config";
        test_write_file(config, "video_mode=Windowed\nlaps=7\n");
        pid_t game = run({BIN + "/qorvane", "--nosound", "--width", "160", "--height", "120"}, home + ".out", home);
        ASSERT_GT(game, 0);
        // Into the frame loop (a signal during the start-up ends the game at once).
        ASSERT_TRUE(wait_for(home + "/log.txt", "Start-up complete")) << test_read_file(home + "/log.txt");
        kill(game, number);
        EXPECT_EQ(finish(game, TEST_HANG_GUARD_S), 0) << number << "\n" << test_read_file(home + ".out.err");
        std::string saved = test_read_file(config);
        EXPECT_NE(saved.find("laps=7.000000\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("video_mode=Windowed\n"), std::string::npos) << saved;
        EXPECT_NE(test_read_file(home + "/log.txt").find("Finished deallocating bikes"), std::string::npos);
    }
}

TEST(quit_signal, qv_server_says_who_was_connected_and_stops_cleanly)
{
    test_use_game_data();
    std::string server_out = test_path("server.txt"), rider_out = test_path("ann.txt");
    pid_t server = run({BIN + "/qv-server", "--port", "0", "--track", "testfield", "--laps", "5", "--seconds", "900"},
                       server_out, test_path("server"));
    ASSERT_GT(server, 0);
    ASSERT_TRUE(wait_for(server_out, "on UDP port")) << test_read_file(server_out);
    int port = port_in(test_read_file(server_out));
    pid_t rider = run({BIN + "/qv-ride", "--connect", "127.0.0.1:" + std::to_string(port), "--name", "Ann",
                       "--driver", "gates", "--pace", "0.5", "--seconds", "900"},
                      rider_out, test_path("ann"));
    ASSERT_GT(rider, 0);
    EXPECT_TRUE(wait_for(rider_out, "racing race")) << test_read_file(rider_out);
    kill(server, SIGTERM);
    EXPECT_EQ(finish(server, TEST_HANG_GUARD_S), 0);
    std::string log = test_read_file(server_out);
    EXPECT_NE(log.find("Signal 15: shutting down"), std::string::npos) << log;
    EXPECT_NE(log.find("Connected at shutdown: Ann"), std::string::npos) << log;
    EXPECT_NE(log.find("1 client was connected at shutdown"), std::string::npos) << log;
    finish(rider, 20);  // left without its server
}

TEST(quit_signal, qv_ride_stops_the_race_and_keeps_the_learned_lines)
{
    test_use_game_data();
    std::string home = test_path("ride"), out = home + ".txt";
    pid_t ride = run({BIN + "/qv-ride", "--race", "--track", "testfield", "--laps", "1000", "--driver", "gates",
                      "--pace", "0.5", "--seconds", "36000"},  // about a minute at full speed
                     out, home);
    ASSERT_GT(ride, 0);
    // Into the race, with lines learned: by the ride's own time on the processor, which a busy
    // machine does not shorten as it does the ride's share of the real seconds.
    EXPECT_TRUE(test_wait_until([&] { return cpu_seconds(ride) >= 3.0; }, 50));
    kill(ride, SIGTERM);
    EXPECT_EQ(finish(ride, TEST_HANG_GUARD_S), 0) << test_read_file(out + ".err");
    std::string err = test_read_file(out + ".err");
    EXPECT_NE(err.find("qv-ride: stopped by signal 15 before the race was over"), std::string::npos) << err;
    EXPECT_NE(test_read_file(out).find("slot kind laps lap_times"), std::string::npos);
    EXPECT_NE(test_read_file(home + "/Qorvane/testfield/lines_novice").find("ct03 "), std::string::npos);
}

// A track of 11 levels (4096 x 4096 tiles), its files sparse: they take no room on the disk
// and load in seconds.
static void write_large_track(const std::string &folder)
{
    const long long n = 11, side = (2 << n) + 1, tiles = 1 << n;
    std::string heights = std::to_string(n) + " 1.0 0.0 10.0\n:";
    std::string shading = "P6\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
    test_write_file(folder + "/terrain.hf", heights);
    std::filesystem::resize_file(folder + "/terrain.hf", heights.size() + side * side * 2);
    test_write_file(folder + "/shadingx2.ppm", shading);
    std::filesystem::resize_file(folder + "/shadingx2.ppm", shading.size() + side * side * 3);
    test_write_file(folder + "/texturelist", "dirt.png\n");
    test_write_file(folder + "/tilemap", "");
    std::filesystem::resize_file(folder + "/tilemap", tiles * tiles);
}

// Reading the user's files and loading the first race can take long (here a large track that
// takes seconds to load): a signal during the start-up ends the game at once. "At once" is
// counted in the game's own processor time after the signal, which a busy machine does not
// lengthen, and the game is seen to save nothing.
TEST(quit_signal, a_signal_during_the_start_up_ends_it_at_once_saving_nothing)
{
    SKIP_WITHOUT_DISPLAY();
    test_use_game_data();
    std::string home = test_path("starting");
    write_large_track(home + "/Qorvane/large");
    pid_t game = run({BIN + "/qorvane", "--nosound", "--width", "160", "--height", "120", "--track", "large", "--debug"},
                     home + ".out", home);
    ASSERT_GT(game, 0);
    ASSERT_TRUE(wait_for(home + "/log.txt", "Loading '@large'")) << test_read_file(home + "/log.txt");
    double before = cpu_seconds(game);
    kill(game, SIGTERM);
    int status = 0;
    struct rusage used = {};
    EXPECT_TRUE(test_wait_until([&] { return wait4(game, &status, WNOHANG, &used) == game; }, 10));
    double after = used.ru_utime.tv_sec + used.ru_utime.tv_usec * 1e-6 + used.ru_stime.tv_sec +
                   used.ru_stime.tv_usec * 1e-6;
    EXPECT_LT(after - before, 1.0) << "processor seconds after the signal";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    std::string log = test_read_file(home + "/log.txt");
    EXPECT_EQ(log.find("texture memory used after hf creation"), std::string::npos) << "the load went on";
    EXPECT_FALSE(std::filesystem::exists(home + "/Qorvane/config")) << "nothing saved";
}
