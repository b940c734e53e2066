// tests/frontend/connect_game_test.cpp: the game started with "--connect" joins a running
// qv-server and races: no menu, the server's track, the own bike on the grid, the clock.
#include "frontend/frame_loop.h"
#include "frontend/menu.h"
#include "frontend/menus_multiplayer.h"
#include "core/console.h"
#include "tests/frontend/game_keys.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "net/net_client.h"
#include "platform/udp.h"
#include "platform/vorn_clock.h"
#include "race/race.h"
#include "tests/display_fixture.h"
#include "tests/test_env.h"
#include "track/track.h"
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <vector>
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
                                 "--laps", "2", "--seconds", "900", nullptr};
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
    // The server runs on real time in a process of its own: however long a busy machine makes
    // it take, the game must get there (the guard only ends a hang).
    int64_t guard = vorn_sys_milliseconds() + TEST_HANG_GUARD_MS;
    while (net_state != NET_STATE_RACING && vorn_sys_milliseconds() < guard)
        ASSERT_EQ(frame_once(&game_loop), 1);
    EXPECT_EQ(net_state, NET_STATE_RACING);
    EXPECT_STREQ(current_track, "testfield");
    ASSERT_LT(net_slot, MAX_RIDERS);
    EXPECT_NE(bike_slots[net_slot], nullptr);
    EXPECT_EQ(slot_control[net_slot], CONTROL_LOCAL);
    int tick = race_tick;
    while (race_tick <= tick + 128 && vorn_sys_milliseconds() < guard)
        ASSERT_EQ(frame_once(&game_loop), 1);
    EXPECT_GT(race_tick, tick + 128);  // the race runs on the server's clock
    EXPECT_GT(net_server_tick, 0);
    game_stop();
    EXPECT_EQ(net_socket, -1);
}

// Hellos that reached a socket that never answers, with the game's time each was taken (the
// tests hold the clock, so a slow frame cannot change what they count).
static void take_hellos(int socket, std::vector<double> *at)
{
    uint8_t d[2048];
    udp_address from;
    int n;
    while ((n = udp_receive_from(socket, d, sizeof d, &from)) >= 0)
        if (n >= 1 && d[0] == 0)
            at->push_back(clock_seconds());
}

// A frame's length on the held clock: a tick, in whole milliseconds.
static const int FRAME_MS = 8;

static int console_count(const std::string &line)
{
    int n = 0;
    for (int i = 0; i < CONSOLE_LINES; i++)
        n += std::string(console_lines[i]).rfind(line, 0) == 0;
    return n;
}

TEST(connect_game, a_silent_server_is_named_once_after_5_s_while_the_page_stays_and_hellos_go_out_every_second)
{
    SKIP_WITHOUT_DISPLAY();
    test_use_game_data();
    cfg_video_mode.current = 1;
    vorn_clock_hold(1);
    const char *args[] = {"qorvane", "--track", "testfield", "--nosound", "--width", "320", "--height", "240"};
    ASSERT_EQ(game_start(8, const_cast<char **>(args)), -1);
    // A race under way: the connected game waits for the server's clock from here.
    menu_screen = MENU_NONE;
    for (int i = 0; i < 128 * 20 && race_tick <= 128; i++)
        ASSERT_EQ(frame_once(&game_loop), 1);
    ASSERT_GT(race_tick, 128);
    int silent = udp_open_bound(0);
    ASSERT_GE(silent, 0);
    std::string address = "127.0.0.1:" + std::to_string(udp_local_port(silent));
    std::string said = address + " does not answer yet - still trying";
    menu_open(MENU_MULTIPLAYER);
    menu_text_set(&cfg_server_name, address.c_str());
    game_frames_settle();
    menu_item = 1;  // "Connect"
    game_press(SDL_SCANCODE_RETURN);
    ASSERT_NE(net_socket, -1);
    std::vector<double> hellos;
    double start = clock_seconds(), said_at = -1;
    while (clock_seconds() - start < 6.6) {
        ASSERT_EQ(frame_once(&game_loop), 1);
        take_hellos(silent, &hellos);
        if (said_at < 0 && console_count(said) > 0)
            said_at = clock_seconds();
        ASSERT_EQ(menu_screen, MENU_MULTIPLAYER) << "the page must stay usable";
    }
    // One at the press (taken only once the press is over), then one a second: 0, 1, ... 6 s
    // after it, each within a frame of its second; the silence is named 5 s after the press.
    ASSERT_EQ(hellos.size(), 7u);
    const double frames = 2 * FRAME_MS * 1e-3;
    for (size_t i = 2; i < hellos.size(); i++) {
        EXPECT_GE(hellos[i] - hellos[i - 1], 1.0 - 1e-9) << "hello " << i;
        EXPECT_LE(hellos[i] - hellos[i - 1], 1.0 + frames) << "hello " << i;
    }
    EXPECT_EQ(console_count(said), 1);
    EXPECT_GE(said_at - hellos[1], 4.0 - frames);
    EXPECT_LE(said_at - hellos[1], 4.0 + frames);
    EXPECT_STREQ(multiplayer_contact_text(), said.c_str());
    // The page still answers: the button ends the attempt.
    EXPECT_EQ(menu_item, 1);
    game_press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(net_socket, -1);
    EXPECT_STREQ(multiplayer_contact_text(), "");
    game_stop();
    udp_close(silent);
}

TEST(connect_game, the_connect_option_puts_its_server_into_the_page_and_says_hello_every_second)
{
    SKIP_WITHOUT_DISPLAY();
    test_use_game_data();
    cfg_video_mode.current = 1;
    int silent = udp_open_bound(0);
    ASSERT_GE(silent, 0);
    std::string address = "127.0.0.1:" + std::to_string(udp_local_port(silent));
    std::string option = "qorvane:" + address;
    vorn_clock_hold(1);
    double t0 = clock_seconds();
    const char *args[] = {"qorvane", "--connect", option.c_str(), "--nosound", "--width", "160", "--height", "120"};
    ASSERT_EQ(game_start(8, const_cast<char **>(args)), -1);
    EXPECT_STREQ(cfg_server_name.text, address.c_str());
    std::vector<double> hellos;
    while (clock_seconds() - t0 < 2.6) {
        ASSERT_EQ(frame_once(&game_loop), 1);
        take_hellos(silent, &hellos);
    }
    EXPECT_EQ(hellos.size(), 3u);  // at the start, 1 s and 2 s
    game_stop();
    udp_close(silent);
}
