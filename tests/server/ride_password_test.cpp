// tests/server/ride_password_test.cpp: qv-ride joins a qv-server that needs a password when it
// is given the password as the game takes one (--password TEXT, or QV_PASSWORD), keeps it out
// of the process list, and is told so when it has none or a wrong one.
#include "tests/server/programs.h"
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>

namespace {

const std::string BIN = QV_TEST_DATA_DIR;

std::string command_line_of(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ride_password, qv_ride_joins_a_password_server_with_the_password_as_the_game_takes_it)
{
    test_use_game_data();
    std::string server_out = test_path("server.txt");
    pid_t server = -1;
    std::string host = start_password_server(&server, "sesame", "60");
    ASSERT_FALSE(host.empty()) << test_read_file(server_out);
    struct joiner {
        const char *name;
        std::vector<std::string> options;
        const char *environment;  // QV_PASSWORD, or null
        const char *shows;        // in its output
    } joiners[] = {
        {"Opt", {"--password", "sesame"}, nullptr, "racing race"},
        {"Env", {}, "sesame", "racing race"},
        {"Both", {"--password", "sesame"}, "guess", "racing race"},  // the option wins
        {"None", {}, nullptr, "console: This server needs a password"},
        {"Wrong", {"--password", "guess"}, nullptr, "console: Wrong password"},
    };
    for (const joiner &j : joiners) {
        SCOPED_TRACE(j.name);
        std::string out = test_path((std::string(j.name) + ".txt").c_str());
        std::vector<std::string> args = {BIN + "/qv-ride", "--connect", host, "--name", j.name, "--seconds", "120"};
        args.insert(args.end(), j.options.begin(), j.options.end());
        if (j.environment)
            setenv("QV_PASSWORD", j.environment, 1);
        pid_t ride = run(args, out, test_path(j.name));
        unsetenv("QV_PASSWORD");
        ASSERT_GT(ride, 0);
        EXPECT_TRUE(wait_for(out, j.shows)) << test_read_file(out) << test_read_file(out + ".err");
        EXPECT_EQ(command_line_of(ride).find("sesame"), std::string::npos);
        kill(ride, SIGTERM);
        finish(ride, TEST_HANG_GUARD_S);
    }
    kill(server, SIGTERM);
    EXPECT_EQ(finish(server, TEST_HANG_GUARD_S), 0);
    std::string log = test_read_file(server_out);
    EXPECT_EQ(log.find("sesame"), std::string::npos) << log;
    for (const char *name : {"Opt", "Env", "Both"})
        EXPECT_NE(log.find(std::string(" is ") + name + ", from 127.0.0.1:"), std::string::npos) << log;
}
