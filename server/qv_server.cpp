// server/qv_server.cpp: qv-server, a headless race server for up to 40 clients of the game on
// one installed track. No window, no GL, no sound: only the data files and one UDP port.
#include "server/server.h"
#include "server/server_log.h"
#include "server/server_options.h"
#include "core/game_state.h"
#include <chrono>
#include <csignal>
#include <cstdio>

static volatile sig_atomic_t stop_requested = 0;

static void on_signal(int) { stop_requested = 1; }

static double seconds_now(void)
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int main(int argc, char **argv)
{
    server_run_options o;
    if (!server_parse_options(argc, argv, &o))
        return 1;
    if (o.info_shown)
        return 0;
    debug_level = o.debug;
    if (!server_open(&o.settings))
        return 1;
    signal(SIGINT, on_signal);
    signal(SIGTERM, on_signal);
    signal(SIGPIPE, SIG_IGN);
    const server_settings &s = o.settings;
    server_log("qv-server on UDP port %d: track '%s', %d laps, %d minutes, up to %d clients%s%s\n", server_port(),
               s.track, s.laps, s.time_limit / (60 * SERVER_TICK_RATE), s.max_clients,
               s.password ? ", with a password" : "", s.no_arcade ? ", no arcade physics" : "");
    double start = seconds_now();
    while (!stop_requested) {
        double now = seconds_now();
        if (o.seconds > 0 && now - start >= o.seconds)
            break;
        server_step(now);
        server_wait(server_wait_seconds(seconds_now()));
    }
    server_log("Shutting down\n");
    server_close();
    return 0;
}
