// bench/ride_connect.cpp: the online race of qv-ride. It paces its ticks by wall time and the
// server's clock as the game's frame loop does, prints what it sees of the other riders (their
// first move, their crossings, the console lines with chat), the classification when the race
// is over, and with --restart the new race that its request started.
#include "bench/ride_connect.h"
#include "bench/ride_race.h"
#include "bench/ride_robots.h"
#include "core/console.h"
#include "core/file_index.h"
#include "core/search_path.h"
#include "core/string_table.h"
#include "frontend/cmdline.h"
#include "frontend/frame_loop.h"
#include "net/net_client.h"
#include "net/net_frontend.h"
#include "platform/vorn_os.h"
#include "net/net_messages.h"
#include "bike/bike_ride.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "track/track.h"
#include "bike/physics_world.h"
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

ride_connect_options ride_connect;

static std::chrono::steady_clock::time_point clock_start = std::chrono::steady_clock::now();
static std::string model_name;

static double wall_seconds(void)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_start).count();
}

static void rider_settings(net_rider_settings *out)
{
    *out = {model_name.c_str(), "", "", "", "", "1", ride_connect.name.c_str()};
}

static int no_skins(int, const char *) { return 0; }

static const char *installed_track(const char *id)
{
    int gzip = 0;
    if (!id || !path_name_is_safe(id) || !file_index_find((std::string(id) + "/terrain.hf").c_str(), &gzip))
        return nullptr;
    return string_intern(id);  // kept for the run, as the game's discovered ids are
}

int ride_connect_option(int argc, char **argv, int i)
{
    const char *a = argv[i], *v = i + 1 < argc ? argv[i + 1] : nullptr;
    int ok = v != nullptr;
    if (!strcmp(a, "--restart")) {
        ride_connect.restart = 1;
        return 1;
    }
    if (!strcmp(a, "--connect") && ok) {
        // A link may carry the game's "qorvane:" prefix.
        ride_connect.host = strncmp(v, "qorvane:", 8) == 0 ? v + 8 : v;
        ok = !ride_connect.host.empty();
    } else if (!strcmp(a, "--name") && ok)
        ride_connect.name = v;
    else if (!strcmp(a, "--chat") && ok)
        ride_connect.chat = v;
    else if (!strcmp(a, "--password") && ok) {
        // Kept in a copy and blanked in the process list, as the game does.
        ride_connect.password = v;
        memset(argv[i + 1], 'x', strlen(v));
    }
    else if (!strcmp(a, "--fake-lag") && ok) {
        // Milliseconds, as the game's option.
        char *end = nullptr;
        double ms = strtod(v, &end);
        ok = *v && !*end && std::isfinite(ms);
        ride_connect.fake_lag = ms < 0 ? 0 : ms > 1000 ? 1 : ms * 0.001;
    } else if (!strcmp(a, "--fake-loss") && ok) {
        char *end = nullptr;
        long p = strtol(v, &end, 10);
        ok = *v && !*end && p >= 0 && p <= 100;
        ride_connect.fake_loss = (int)p;
    } else {
        return 0;
    }
    if (!ok) {
        fprintf(stderr, "qv-ride: bad option '%s'%s%s (online: --connect HOST[:PORT] [--name N] [--chat TEXT]"
                        " [--password TEXT] [--restart] [--fake-lag S] [--fake-loss P])\n", a, v ? " with " : "", v ? v : "");
        return -1;
    }
    return 2;
}

// What this client sees of the others, printed once each.
struct watch_state {
    float first[MAX_RIDERS][3];
    int placed[MAX_RIDERS];
    int moved[MAX_RIDERS];
    int console_seen;
};

static void watch_riders(watch_state *w)
{
    for (int s = 0; s < MAX_RIDERS; s++) {
        bike *b = bike_slots[s];
        if (!b || s == net_slot || slot_control[s] != CONTROL_EXTERNAL || slot_last_tick[s] <= 0) {
            continue;
        }
        const double *p = dBodyGetPosition(bike_get_frame_body(b));
        if (!w->placed[s]) {
            w->placed[s] = 1;
            for (int k = 0; k < 3; k++)
                w->first[s][k] = (float)p[k];
            continue;
        }
        float dx = (float)p[0] - w->first[s][0], dz = (float)p[2] - w->first[s][2];
        if (!w->moved[s] && dx * dx + dz * dz > 100.0f) {
            w->moved[s] = 1;
            printf("saw slot %d move\n", s);
        }
    }
    for (; w->console_seen != console_next; w->console_seen = (w->console_seen + 1) % CONSOLE_LINES) {
        const char *line = console_lines[w->console_seen];
        printf("console: %.*s\n", (int)strcspn(line, "\n"), line);
    }
    fflush(stdout);
}

static void print_crossings(void)
{
    for (int s = 0; s < MAX_RIDERS; s++)
        if (bike_slots[s])
            printf("slot %d crossings %d\n", s, bike_gate_count(bike_slots[s]));
}

enum connect_phase { PHASE_RACE, PHASE_DRAIN, PHASE_RESTART, PHASE_DONE };

int ride_connect_run(const ride_options *o, float pace, float seconds)
{
    if (ride_connect.host.empty())
        return -1;
    model_name = o->model;
    static const net_frontend answers = {wall_seconds, rider_settings, no_skins, installed_track,
                                         nullptr, nullptr, nullptr};
    net_set_frontend(&answers);
    net_init();
    net_fake_lag = ride_connect.fake_lag;
    net_fake_loss = ride_connect.fake_loss;
    net_host = ride_connect.host.c_str();  // the option's text lives for the run
    const char *env = getenv(PASSWORD_VARIABLE);
    net_password = !ride_connect.password.empty() ? ride_connect.password.c_str() : env && *env ? env : nullptr;
    watch_state w = {};
    w.console_seen = console_next;
    int phase = PHASE_RACE, chat_sent = 0;
    uint32_t race_seen = 0, finished_race = 0;
    double sim = 0, target = 0, last = wall_seconds(), drained_at = 0, asked_at = -10, last_status = 0;
    while (phase != PHASE_DONE && wall_seconds() < seconds && !vorn_os_quit_signalled()) {
        double now = wall_seconds();
        double frame = now - last < 0.125 ? now - last : 0.125;
        last = now;
        if (net_socket >= 0 && net_target_tick > 0)
            frame *= frame_catch_up_factor(net_target_tick, race_tick, race_start_tick);
        target += frame;
        for (; sim < target; sim += tick_seconds) {
            int racing = net_socket >= 0 && net_state == NET_STATE_RACING && net_target_tick > 0 && current_track;
            if (racing && net_start_position < MAX_RIDERS && net_slot < MAX_RIDERS && bike_slots[net_slot])
                // With --lanes, even starting positions ride left of the gate centres, odd right.
                ride_robots_drive_in_lane(bike_slots[net_slot], pace,
                                          net_start_position % 2 ? ride_robots.lanes : -ride_robots.lanes);
            net_tick();
            if (!net_host) {
                printf("connection lost\n");
                phase = PHASE_DONE;
                break;
            }
            if (net_race_id != race_seen && net_state == NET_STATE_RACING) {
                if (race_seen)
                    printf("restarted race %u\n", net_race_id);
                else
                    printf("racing race %u slot %d position %d gates drop at %d\n", net_race_id, net_slot, net_start_position, race_start_tick);
                race_seen = net_race_id;
                if (phase == PHASE_RESTART)
                    phase = PHASE_DONE;
            }
            if (current_track && net_target_tick > 0 && net_socket >= 0)
                race_step();
            if (!chat_sent && !ride_connect.chat.empty() && net_state == NET_STATE_RACING &&
                race_tick > race_start_tick + 128) {
                net_queue_reliable(NET_MSG_CHAT, ride_connect.chat.data(), (int)ride_connect.chat.size());
                chat_sent = 1;
            }
        }
        watch_riders(&w);
        if (now - last_status >= 5.0) {
            last_status = now;
            bike *own = net_slot < MAX_RIDERS ? bike_slots[net_slot] : nullptr;
            if (own)
                printf("tick %d crossings %d speed %.1f crash %d\n", race_tick, bike_gate_count(own),
                       bike_forward_speed(own), own->crash_timer);
        }
        if (phase == PHASE_RACE && results_final && net_race_id == race_seen) {
            finished_race = race_seen;
            printf("race %u over\n", finished_race);
            ride_print_classification();
            print_crossings();
            phase = PHASE_DRAIN;
            drained_at = now;
        }
        // Until the server has every crossing of ours, and a while for the others' to arrive.
        if (phase == PHASE_DRAIN && (net_reliable.send_queue || now - drained_at < 2.0))
            drained_at = net_reliable.send_queue ? now : drained_at;
        else if (phase == PHASE_DRAIN)
            phase = !ride_connect.restart || race_seen != finished_race ? PHASE_DONE : PHASE_RESTART;
        if (phase == PHASE_RESTART && net_race_id == finished_race && now - asked_at > 1.0) {
            asked_at = now;
            net_send_restart_request();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fflush(stdout);
    int code = phase == PHASE_DONE && finished_race ? 0 : 1;
    if (code && vorn_os_quit_signalled()) {
        fprintf(stderr, "qv-ride: stopped by signal %d\n", vorn_os_quit_signalled());
        code = 0;  // asked to stop, as a logout does: not a failure
    } else if (code && net_ending()[0]) {
        fprintf(stderr, "qv-ride: the connection ended before the race did: %s\n", net_ending());
    } else if (code) {
        fprintf(stderr, "qv-ride: the online race did not come to an end\n");
    }
    net_disconnect();
    return code;
}
