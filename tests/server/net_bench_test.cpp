// tests/server/net_bench_test.cpp: qv-net-bench's clients keep to the server's clock as the
// game's do, also after their one thread has stalled, so that what it measures under load is
// the server with racing clients, not states the server refuses.
#include "tests/server/programs.h"
#include "platform/udp.h"
#include <gtest/gtest.h>

TEST(net_bench, its_clients_stay_on_the_servers_clock_after_the_bench_stalls)
{
    test_use_game_data();
    std::string bin = QV_TEST_DATA_DIR;
    // A port free just now: the bench starts the server on the port it is given.
    int probe = udp_open_bound(0);
    ASSERT_GE(probe, 0);
    int port = udp_local_port(probe);
    udp_close(probe);
    std::string out = test_path("bench.txt");
    pid_t bench = run({bin + "/qv-net-bench", "--clients", "4", "--seconds", "4", "--stall", "0.5", "--port",
                       std::to_string(port), "--server", bin + "/qv-server"},
                      out, test_path("bench"));
    ASSERT_GT(bench, 0);
    EXPECT_EQ(finish(bench, TEST_HANG_GUARD_S), 0) << test_read_file(out + ".err");
    std::string text = test_read_file(out);
    EXPECT_NE(text.find("server_refusal_lines 0\n"), std::string::npos) << text;
}
