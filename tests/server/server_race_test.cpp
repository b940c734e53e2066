// tests/server/server_race_test.cpp: qv-server and two qv-ride clients on loopback race to the
// finish: each sees the other move, crossings and chat reach the other, both classify the race
// alike, and a restart request starts a new race. The same holds over a lossy, slow line.
#include "tests/server/programs.h"
#include "tests/test_env.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct rider_run {
    std::string name, out, err;
    pid_t pid;
    int code;
    int slot, race;
};

void race_two_clients(const std::vector<std::string> &extra)
{
    test_use_game_data();
    std::string bin = QV_TEST_DATA_DIR;
    std::string server_out = test_path("server.txt");
    int port = -1;
    pid_t server = run_race_server("3", &port);
    ASSERT_GT(server, 0);
    ASSERT_GT(port, 0) << test_read_file(server_out);
    std::vector<rider_run> riders = {{"Ann", "", "", -1, -1, -1, -1}, {"Ben", "", "", -1, -1, -1, -1}};
    for (rider_run &r : riders) {
        std::vector<std::string> args = {bin + "/qv-ride", "--connect", "127.0.0.1:" + std::to_string(port),
                                         "--name", r.name, "--chat", "hello from " + r.name, "--restart",
                                         "--driver", "gates", "--pace", "0.9", "--lanes", "4", "--seconds",
                                         std::to_string(TEST_HANG_GUARD_S)};
        args.insert(args.end(), extra.begin(), extra.end());
        r.pid = run(args, test_path((r.name + ".txt").c_str()), test_path(r.name.c_str()));
        ASSERT_GT(r.pid, 0);
    }
    for (rider_run &r : riders) {
        r.code = finish(r.pid, TEST_HANG_GUARD_S + 60);
        r.out = test_read_file(test_path((r.name + ".txt").c_str()));
        r.err = test_read_file(test_path((r.name + ".txt.err").c_str()));
        r.slot = number_after(r.out, "racing race \\d+ slot");
        r.race = number_after(r.out, "racing race");
    }
    kill(server, SIGTERM);
    finish(server, TEST_HANG_GUARD_S);
    std::string log = test_read_file(server_out);
    for (size_t i = 0; i < riders.size(); i++) {
        const rider_run &r = riders[i], &o = riders[1 - i];
        SCOPED_TRACE(r.name + "'s view:\n" + r.out + "\nits stderr:\n" + r.err + "\nserver:\n" + log);
        EXPECT_EQ(r.code, 0);
        if (r.code != 0)
            continue;
        EXPECT_NE(r.out.find("saw slot " + std::to_string(o.slot) + " move"), std::string::npos);
        EXPECT_NE(r.out.find("console: " + o.name + ": hello from " + o.name), std::string::npos);
        // The other's crossings as it counted them itself.
        std::string theirs = "slot " + std::to_string(o.slot) + " crossings";
        EXPECT_GT(number_after(r.out, theirs), 0);
        EXPECT_EQ(number_after(r.out, theirs), number_after(o.out, theirs));
        EXPECT_GT(number_after(r.out, "restarted race"), r.race);
    }
    std::string a = block_after(riders[0].out, "pos slot laps"), b = block_after(riders[1].out, "pos slot laps");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 2) << "a header and both riders";
}

}  // namespace

TEST(server_race, two_clients_race_to_the_finish_and_restart)
{
    race_two_clients({});
}

TEST(server_race, the_race_completes_alike_with_loss_and_lag)
{
    race_two_clients({"--fake-loss", "20", "--fake-lag", "150"});
}
