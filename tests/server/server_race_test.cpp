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

// qv-server on a 1-lap race of testfield and a qv-ride per rider with the gate driver, each
// with its own options; returns the server's log once every rider has stopped by itself.
// In one_by_one, each rider starts once the one before it races: riders that join while
// others still answer the last join's restart are another matter than the checks.
std::string race_riders(std::vector<rider_run> &riders, const std::vector<std::vector<std::string>> &extra,
                        int seconds = TEST_HANG_GUARD_S, int one_by_one = 0)
{
    // One by one, each joins within the 5 s a join before the drop gives the next.
    std::string delay = one_by_one ? "10" : "3";
    test_use_game_data();
    std::string bin = QV_TEST_DATA_DIR;
    std::string server_out = test_path("server.txt");
    int port = -1;
    pid_t server = run_race_server(delay.c_str(), &port);
    EXPECT_GT(server, 0);
    if (server <= 0)
        return "";
    EXPECT_GT(port, 0) << test_read_file(server_out);
    for (size_t i = 0; i < riders.size() && port > 0; i++) {
        rider_run &r = riders[i];
        std::vector<std::string> args = {bin + "/qv-ride", "--connect", "127.0.0.1:" + std::to_string(port),
                                         "--name", r.name, "--driver", "gates", "--pace", "0.9", "--lanes", "4",
                                         "--seconds", std::to_string(seconds)};
        args.insert(args.end(), extra[i].begin(), extra[i].end());
        r.pid = run(args, test_path((r.name + ".txt").c_str()), test_path(r.name.c_str()));
        EXPECT_GT(r.pid, 0);
        if (!one_by_one)
            continue;
        EXPECT_EQ(wait_for(test_path((r.name + ".txt").c_str()), "racing race"), 1) << r.name << " races";
    }
    for (rider_run &r : riders) {
        r.code = r.pid > 0 ? finish(r.pid, TEST_HANG_GUARD_S + 60) : -1;
        r.out = test_read_file(test_path((r.name + ".txt").c_str()));
        r.err = test_read_file(test_path((r.name + ".txt.err").c_str()));
        r.slot = number_after(r.out, "racing race \\d+ slot");
        r.race = number_after(r.out, "racing race");
    }
    kill(server, SIGTERM);
    finish(server, TEST_HANG_GUARD_S);
    return test_read_file(server_out);
}

void race_two_clients(const std::vector<std::string> &extra)
{
    std::vector<rider_run> riders = {{"Ann", "", "", -1, -1, -1, -1}, {"Ben", "", "", -1, -1, -1, -1}};
    std::vector<std::vector<std::string>> options;
    for (const rider_run &r : riders) {
        options.push_back({"--chat", "hello from " + r.name, "--restart"});
        options.back().insert(options.back().end(), extra.begin(), extra.end());
    }
    std::string log = race_riders(riders, options);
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

TEST(server_race, eight_honest_riders_two_of_them_lossy_and_late_race_a_lap_and_none_is_refused)
{
    // Real bikes off one grid: they touch at the start and in the corners. Each stops by itself
    // after 100 s, the lap ridden (a rider the physics leaves stuck holds the others' results:
    // that is the race's end, not the checks).
    std::vector<rider_run> riders;
    std::vector<std::vector<std::string>> options;
    for (int i = 0; i < 8; i++) {
        riders.push_back({"R" + std::to_string(i), "", "", -1, -1, -1, -1});
        options.push_back(i < 2 ? std::vector<std::string>{"--fake-loss", "20", "--fake-lag", "150"}
                                : std::vector<std::string>{});
    }
    std::string log = race_riders(riders, options, 100, 1);
    int lapped = 0;
    for (const rider_run &r : riders) {
        SCOPED_TRACE(r.name + "'s view:\n" + r.out + "\nits stderr:\n" + r.err);
        size_t saw = 0;
        for (size_t at = r.out.find("saw slot"); at != std::string::npos; at = r.out.find("saw slot", at + 1))
            saw++;
        EXPECT_EQ(saw, riders.size() - 1) << "every other rider seen moving";
        // Its own crossings in the results, or in its last status line when the race went on.
        int own = number_after(r.out, "slot " + std::to_string(r.slot) + " crossings");
        std::smatch m;
        for (std::string rest = r.out; std::regex_search(rest, m, std::regex("crossings (\\d+) speed")); rest = m.suffix())
            own = std::max(own, std::stoi(m[1]));
        lapped += own >= 8;
    }
    EXPECT_GE(lapped, 6) << "the riders rode their lap";
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
}
