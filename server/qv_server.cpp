// server/qv_server.cpp: qv-server, a headless race server for up to 40 clients of the game on
// one installed track. No window, no GL, no sound: only the data files and one UDP port.
#include "server/server.h"
#include "server/server_log.h"
#include "server/server_options.h"
#include "core/game_state.h"
#include "platform/vorn_os.h"
#include <chrono>
#include <csignal>
#include <cstdio>

static double seconds_now(void)
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Who the stop leaves without a race, for whoever reads the log.
static void log_connected_clients(void)
{
    int connected = 0;
    for (const server_client &c : server_clients)
        if (c.state != SERVER_CLIENT_FREE) {
            server_log("Connected at shutdown: %s\n", c.name[0] ? c.name : "(no name yet)");
            connected++;
        }
    server_log("%d client%s connected at shutdown\n", connected, connected == 1 ? " was" : "s were");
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
    vorn_os_catch_quit_signals();  // a second signal while it stops ends it at once
    signal(SIGPIPE, SIG_IGN);
    const server_settings &s = o.settings;
    server_log("qv-server on UDP port %d: track '%s', %d laps, %d minutes, up to %d clients%s%s\n", server_port(),
               s.track, s.laps, s.time_limit / (60 * SERVER_TICK_RATE), s.max_clients,
               s.password ? ", with a password" : "", s.no_arcade ? ", no arcade physics" : "");
    double start = seconds_now();
    while (!vorn_os_quit_signalled()) {
        double now = seconds_now();
        if (o.seconds > 0 && now - start >= o.seconds)
            break;
        server_step(now);
        server_wait(server_wait_seconds(seconds_now()));
    }
    if (int number = vorn_os_quit_signalled())
        server_log("Signal %d: shutting down\n", number);
    else
        server_log("Shutting down\n");
    log_connected_clients();
    server_close();
    return 0;
}
