// tests/frontend/connect_game_test.cpp: the game started with "--connect" joins a running
// qv-server and races: no menu, the server's track, the own bike on the grid, the clock.
#include "frontend/frame_loop.h"
#include "frontend/menu.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "net/net_client.h"
#include "platform/udp.h"
#include "race/race.h"
#include "tests/display_fixture.h"
#include "tests/test_env.h"
#include "track/track.h"
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// A port nobody listens on now: the system's pick for a socket that is closed again.
static int free_port(void)
{
    int s = udp_open_bound(0);
    int port = udp_local_port(s);
    udp_close(s);
    return port;
}

// The server child ends with the test, whichever way the test ends.
struct server_child {
    pid_t pid = 0;
    ~server_child()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }
};

TEST(connect_game, joins_a_running_server_and_reaches_the_racing_state)
{
    SKIP_WITHOUT_DISPLAY();
    test_use_game_data();
    std::string server = std::string(QV_TEST_DATA_DIR) + "/qv-server";
    ASSERT_EQ(access(server.c_str(), X_OK), 0) << server;
    std::string port = std::to_string(free_port());
    const char *server_args[] = {server.c_str(), "--track", "testfield", "--port", port.c_str(),
                                 "--laps", "2", "--seconds", "120", nullptr};
    server_child child;
    ASSERT_EQ(posix_spawn(&child.pid, server.c_str(), nullptr, nullptr, const_cast<char **>(server_args), environ), 0);
    usleep(300000);  // the server opens its port

    cfg_video_mode.current = 1;
    std::string address = "qorvane:127.0.0.1:" + port;
    const char *args[] = {"qorvane", "--connect", address.c_str(), "--nosound", "--width", "160",
                          "--height", "120", "--lock-fps", "128"};
    ASSERT_EQ(game_start(10, const_cast<char **>(args)), -1);
    EXPECT_EQ(menu_screen, MENU_NONE);
    EXPECT_STREQ(net_host, ("127.0.0.1:" + port).c_str());
    for (int i = 0; i < 128 * 20 && net_state != NET_STATE_RACING; i++)
        ASSERT_EQ(frame_once(&game_loop), 1);
    EXPECT_EQ(net_state, NET_STATE_RACING);
    EXPECT_STREQ(current_track, "testfield");
    ASSERT_LT(net_slot, MAX_RIDERS);
    EXPECT_NE(bike_slots[net_slot], nullptr);
    EXPECT_EQ(slot_control[net_slot], CONTROL_LOCAL);
    int tick = race_tick;
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(frame_once(&game_loop), 1);
    EXPECT_GT(race_tick, tick + 128);  // the race runs on the server's clock
    EXPECT_GT(net_server_tick, 0);
    game_stop();
    EXPECT_EQ(net_socket, -1);
}
