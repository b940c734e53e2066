// bench/net_bench.cpp: qv-net-bench, the race server under load: qv-server as a child process
// and many client sessions in this one, each a rider that stands on its grid place until the
// drop and then rides a known path, speaking the protocol of net/PROTOCOL.md over loopback
// (handshake, a state every 4th tick, acknowledgements).
// Prints the server's CPU time per simulated second of racing, the bytes per second each way
// per client, and the mean distance between where a client shows each other rider (its
// newest state carried on at the speed between its last two) and where that rider is. With
// --flood, bare HELLOs from 200 addresses all through the measured time; with --joiner-lag, a
// client that hears the server that late joins, leaves and joins again, and its times to join;
// with --stall, the bench's thread stops that long once; the server's refusals are counted.
#include "bench/net_flood.h"
#include "frontend/frame_loop.h"
#include "net/net_packet.h"
#include "platform/udp.h"
#include "server/server_checks.h"
#include "core/stream.h"
#include "track/timing_gates.h"
#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

static const char *TRACK = "testfield";
static const double RADIUS = 200.0, SPEED = 40.0;
static const double ACCELERATION = 20.0;  // ft/s^2: a bike's, well inside what the server allows
static const int EXTRAPOLATE_MAX = 64;     // ticks, as the game carries a remote rider on

struct position {
    double x, z;
};

static double field = 0.0;      // ft: the terrain's side, which frames encode positions over
static position grid_of[40];    // by slot: the grid place the server gave that rider

// Every rider's circle is the same one moved to its own grid place: it leaves the place
// facing the way the bike stands there and bends towards the field's middle, at most a
// quarter of the field across so that it stays on the field.
static position forward = {0, -1}, inward = {1, 0};
static double radius = RADIUS;

static void way_set(void)
{
    float x = 0.0f, z = 0.0f, heading = 0.0f;
    start_grid_place(0, (float)field, &x, &z, &heading);
    forward = {-std::sin(heading), -std::cos(heading)};
    inward = {-forward.z, forward.x};
    if (inward.x * (field / 2 - x) + inward.z * (field / 2 - z) < 0)
        inward = {-inward.x, -inward.z};
    radius = std::fmin(RADIUS, field / 4);
}

static void grid_take(uint32_t slot, uint32_t place)
{
    if (slot >= 40 || place >= 40)
        return;
    float x = 0.0f, z = 0.0f, heading = 0.0f;
    start_grid_place((int)place, (float)field, &x, &z, &heading);
    grid_of[slot] = {x, z};
}

// Rider s at tick t: on its grid place until the drop, then away from a standstill up to
// SPEED round its circle, so two riders at one tick are as far apart as their grid places.
static position path(int slot, double tick, uint32_t drop)
{
    double t = tick > drop ? (tick - drop) / 128.0 : 0.0, flat_out = SPEED / ACCELERATION;
    double way = t < flat_out ? 0.5 * ACCELERATION * t * t : 0.5 * SPEED * flat_out + SPEED * (t - flat_out);
    double along = radius * std::sin(way / radius), across = radius * (1.0 - std::cos(way / radius));
    const position &g = grid_of[slot];
    return {g.x + along * forward.x + across * inward.x, g.z + along * forward.z + across * inward.z};
}

static void put_fraction(uint8_t *p, double f)
{
    uint32_t n = (uint32_t)(std::fmin(std::fmax(f, 0.0), 1.0) * 0xFFFFFF);
    for (int i = 0; i < 3; i++)
        p[i] = (uint8_t)(n >> (8 * i));
}

static double get_fraction(const uint8_t *p) { return (p[0] | p[1] << 8 | p[2] << 16) / (double)0xFFFFFF; }

struct seen_state {
    uint32_t tick[2];  // newest first
    position at[2];
    int count;
};

struct session {
    int socket = -1;
    int state = 0;  // 0 hello, 1 info, 2 track ack, 3 bike ack, 4 ready, 5 racing, 6 restart ack
    uint32_t slot = 40, challenge = 0, race = 0, last_info = 40;
    uint32_t server_tick = 0, tick = 0;  // the race clock as this client keeps it
    // Paced as the game's frame loop paces its ticks: the newest server tick, carried on a
    // tick at a time, is the target, and the frame time is stretched to catch up with it.
    uint32_t target = 0, drop = 0;
    double paced = 0, last_frame = -1;
    double resend = -1;
    double since = 0;  // when the state was entered
    double lag = 0;    // its datagrams from the server reach it this late
    long sent = 0, received = 0;
    seen_state seen[40] = {};
    std::deque<std::pair<double, std::vector<uint8_t>>> delayed;  // simulated lag
};

static udp_address server;
static double lag = 0;
static int loss = 0;
static std::mt19937 chance(1);

static double now_seconds(void)
{
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

static void send(session *s, const net_packet &p)
{
    if (udp_send_to(s->socket, p.bytes, p.length, &server) > 0)
        s->sent += p.length;
}

// Each session from its own loopback address (127.0.0.2 on), as riders on machines of their
// own.
static int open_from_loopback(int index)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000002u + (uint32_t)index);
    if (bind(fd, (sockaddr *)&a, sizeof a) < 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

static void send3(session *s, int kind, uint32_t third)
{
    net_packet p;
    net_packet_begin(&p, kind);
    net_packet_u32(&p, s->slot);
    net_packet_u32(&p, s->challenge);
    net_packet_u32(&p, third);
    send(s, p);
}

static void send_for_state(session *s, int index)
{
    net_packet p;
    switch (s->state) {
    case 0:
        net_packet_begin(&p, PKT_HELLO);
        net_packet_u32(&p, 0);
        net_packet_u32(&p, 0);
        net_packet_u32(&p, 8);
        send(s, p);
        break;
    case 1: {
        net_packet_begin(&p, PKT_CLIENT_INFO);
        net_packet_u32(&p, s->slot);
        net_packet_u32(&p, s->challenge);
        for (int i = 0; i < 8; i++)
            net_packet_u32(&p, 0);
        char text[64];
        snprintf(text, sizeof text, "crf250(2009)||||\n%d\nbench%d", index, index);
        net_packet_text(&p, text, sizeof text);
        send(s, p);
        break;
    }
    case 2: send3(s, PKT_TRACK_ACK, s->race); break;
    case 3:
        net_packet_begin(&p, PKT_BIKE_ACK);
        net_packet_u32(&p, s->slot);
        net_packet_u32(&p, s->challenge);
        net_packet_u32(&p, s->race);
        net_packet_u32(&p, s->last_info);
        send(s, p);
        break;
    case 4: send3(s, PKT_READY, s->race); break;
    case 6: send3(s, PKT_RESTART_ACK, s->race); break;
    }
}

static void enter(session *s, int state, int index)
{
    s->state = state;
    s->resend = s->since = now_seconds();
    send_for_state(s, index);
}

static void apply_world(session *s, const uint8_t *b, int n)
{
    uint32_t count = net_get_u32(b + 13);
    for (uint32_t k = 0; k < count && 17 + 47 * (int)(k + 1) <= n; k++) {
        const uint8_t *r = b + 17 + 47 * k;
        uint32_t slot = net_get_u32(r) & 63, tick = net_get_u32(r + 4);
        if (slot >= 40)
            continue;
        seen_state &v = s->seen[slot];
        if (v.count && tick <= v.tick[0])
            continue;
        v.tick[1] = v.tick[0];
        v.at[1] = v.at[0];
        v.tick[0] = tick;
        v.at[0] = {get_fraction(r + 8) * field, get_fraction(r + 14) * field};
        v.count = v.count < 2 ? v.count + 1 : 2;
    }
}

static void clock_update(session *s, uint32_t tick)
{
    if (s->server_tick == 0)
        s->tick = tick;
    if (tick > s->server_tick) {
        s->server_tick = tick;
        s->target = tick;
    }
    if (s->state == 4)
        s->state = 5;
}

static void handle(session *s, const uint8_t *b, int n, int index)
{
    s->received += n;
    switch (b[0]) {
    case PKT_WELCOME:
        if (s->state == 0 && n >= 13) {
            s->slot = net_get_u32(b + 1);
            s->challenge = net_get_u32(b + 5);
            enter(s, 1, index);
        }
        break;
    case PKT_TRACK:
        if ((s->state == 1 || s->state == 6) && n >= 37) {
            s->race = net_get_u32(b + 1);
            s->drop = net_get_u32(b + 13);
            s->last_info = 40;
            s->server_tick = 0;
            s->target = 0;
            s->paced = 0;
            s->last_frame = -1;
            memset(s->seen, 0, sizeof s->seen);
            enter(s, 2, index);
        }
        break;
    case PKT_RIDER_INFO:
        if ((s->state == 2 || s->state == 3) && n >= 9 && net_get_u32(b + 1) == s->race) {
            uint32_t slot = net_get_u32(b + 5);
            if (slot < 40 && (s->last_info == 40 || slot > s->last_info)) {
                s->last_info = slot;
                enter(s, 3, index);
            }
        }
        break;
    case PKT_RIDER_CONFIRM:
        if ((s->state == 2 || s->state == 3) && n >= 9 && net_get_u32(b + 1) == s->race) {
            grid_take(s->slot, net_get_u32(b + 5));
            enter(s, 4, index);
        }
        break;
    case PKT_CLOCK:
    case PKT_WORLD_STATE:
        if ((s->state == 4 || s->state == 5) && n >= 13 && net_get_u32(b + 1) == s->race) {
            if (b[0] == PKT_WORLD_STATE && n >= 17)
                apply_world(s, b, n);
            clock_update(s, net_get_u32(b + 5));
        }
        break;
    case PKT_RESTART:
        if ((s->state == 4 || s->state == 5) && n >= 5 && net_get_u32(b + 1) > s->race) {
            s->race = net_get_u32(b + 1);
            enter(s, 6, index);
        }
        break;
    case PKT_RELIABLE:
        if (n >= 6)
            send3(s, PKT_ACK, net_get_u32(b + 1));
        break;
    }
}

static void receive_all(session *s, int index, double now)
{
    uint8_t b[2048];
    udp_address from;
    int n;
    while ((n = udp_receive_from(s->socket, b, sizeof b, &from)) >= 0) {
        if (n > NET_DATAGRAM_MAX || !udp_address_equal(&from, &server))
            continue;
        if (loss && (int)(chance() % 100) < loss)
            continue;
        s->delayed.push_back({now, std::vector<uint8_t>(b, b + n)});
    }
    while (!s->delayed.empty() && s->delayed.front().first + s->lag <= now) {
        std::vector<uint8_t> d = s->delayed.front().second;
        s->delayed.pop_front();
        handle(s, d.data(), (int)d.size(), index);
    }
}

static void send_state(session *s)
{
    net_packet p;
    net_packet_begin(&p, PKT_RIDER_STATE);
    net_packet_u32(&p, s->slot);
    net_packet_u32(&p, s->challenge);
    net_packet_u32(&p, s->race);
    net_packet_u32(&p, s->server_tick);
    net_packet_u32(&p, s->tick);
    uint8_t frame[NET_FRAME_BYTES] = {};
    position at = path((int)s->slot, s->tick, s->drop);
    put_fraction(frame, at.x / field);
    put_fraction(frame + 6, at.z / field);
    net_packet_bytes(&p, frame, sizeof frame);
    send(s, p);
}

// Distance between where s shows rider j now and where j is.
static double error_of(const session *s, int j)
{
    const seen_state &v = s->seen[j];
    double gap = std::fmin((double)s->tick - v.tick[0], EXTRAPOLATE_MAX);
    position shown = v.at[0];
    if (v.count == 2 && v.tick[0] > v.tick[1] && gap > 0) {
        double dt = v.tick[0] - v.tick[1];
        shown.x += (v.at[0].x - v.at[1].x) / dt * gap;
        shown.z += (v.at[0].z - v.at[1].z) / dt * gap;
    }
    position truth = path(j, s->tick, s->drop);
    return std::hypot(shown.x - truth.x, shown.z - truth.z);
}

static double process_cpu_seconds(pid_t pid)
{
    FILE *f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return 0;
    char text[1024] = "";
    size_t got = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[got] = 0;
    const char *p = strrchr(text, ')');
    unsigned long utime = 0, stime = 0;
    if (!p || sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return 0;
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

// A client that hears the server late joins during the measured time, leaves once it races,
// and joins again a little later, as the game would (HELLO again 3 s after an unanswered
// CLIENT_INFO); an attempt that takes longer than JOIN_GIVE_UP counts as not joined.
struct late_joiner {
    session s;
    int index = -1;             // -1: none
    double start = -1;          // of the attempt under way; -1 waiting for next
    double next = 0;
    int attempts = 0, joined = 0;
    double total = 0, longest = 0;
};

static const double JOIN_PAUSE = 2.0, JOIN_GIVE_UP = 20.0, INFO_PATIENCE = 3.0;

static void late_joiner_run(late_joiner *j, double now)
{
    session &c = j->s;
    if (j->start < 0) {
        if (now < j->next)
            return;
        j->start = now;
        j->attempts++;
        c.delayed.clear();
        enter(&c, 0, j->index);
        return;
    }
    receive_all(&c, j->index, now);
    if (c.state == 5 || now - j->start > JOIN_GIVE_UP) {
        if (c.state == 5) {
            j->joined++;
            j->total += now - j->start;
            j->longest = std::fmax(j->longest, now - j->start);
        }
        if (c.state != 0)
            for (int k = 0; k < 2; k++) {
                net_packet p;
                net_packet_begin(&p, PKT_DISCONNECT);
                net_packet_u32(&p, c.slot);
                net_packet_u32(&p, c.challenge);
                send(&c, p);
            }
        c.state = 0;
        j->start = -1;
        j->next = now + JOIN_PAUSE;
        return;
    }
    if (c.state == 1 && now - c.since >= INFO_PATIENCE)
        enter(&c, 0, j->index);
    else if (now - c.resend >= 1.0) {
        c.resend = now;
        send_for_state(&c, j->index);
    }
}

int main(int argc, char **argv)
{
    int clients = 40, port = 19811;
    double seconds = 60, flood = 0, joiner_lag = -1, stall = 0;
    std::string bin;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--clients")
            clients = atoi(argv[i + 1]);
        else if (a == "--seconds")
            seconds = atof(argv[i + 1]);
        else if (a == "--fake-lag")
            lag = atof(argv[i + 1]) * 0.001;
        else if (a == "--fake-loss")
            loss = atoi(argv[i + 1]);
        else if (a == "--port")
            port = atoi(argv[i + 1]);
        else if (a == "--flood")
            flood = atof(argv[i + 1]);
        else if (a == "--joiner-lag")
            joiner_lag = atof(argv[i + 1]) * 0.001;
        else if (a == "--server")
            bin = argv[i + 1];
        else if (a == "--stall")
            stall = atof(argv[i + 1]);
        else {
            fprintf(stderr, "usage: qv-net-bench [--clients N] [--seconds S] [--fake-lag MS] [--fake-loss P] [--port N]\n"
                            "                    [--flood HELLOS_PER_S] [--joiner-lag MS] [--server PATH] [--stall S]\n");
            return 2;
        }
    }
    if (clients < 1 || clients > 39 + (joiner_lag < 0) || seconds <= 0 || flood < 0) {
        fprintf(stderr, "qv-net-bench: 1 to 40 clients (39 with a late joiner), a positive time\n");
        return 2;
    }
    if (bin.empty()) {
        std::string self = argv[0];
        bin = self.substr(0, self.rfind('/') + 1) + "qv-server";
    }
    std::string port_text = std::to_string(port);
    // The server runs until the bench ends it, however long the clients take to join.
    const char *server_args[] = {bin.c_str(), "--port", port_text.c_str(), "--track", TRACK, "--laps", "1000",
                                 "--start-delay", "5", nullptr};
    // The grid places follow from the track's starting gates and field, read by the server's
    // own reader.
    if (!server_checks_load(TRACK)) {
        fprintf(stderr, "qv-net-bench: can't read the field of track '%s'\n", TRACK);
        return 1;
    }
    float side = 0.0f, low = 0.0f;
    server_checks_field(&side, &low);
    field = side;
    way_set();
    if (flood > 0 && !net_flood_open())
        return 1;
    // The server's log goes to a file of its own: its refusals say whether the clients raced.
    char log_path[] = "/tmp/qv-net-bench-XXXXXX";
    int log_fd = mkstemp(log_path);
    if (log_fd < 0) {
        fprintf(stderr, "qv-net-bench: can't make a file for the server's log\n");
        return 1;
    }
    close(log_fd);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, log_path, O_WRONLY | O_TRUNC, 0600);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, bin.c_str(), &files, nullptr, (char **)server_args, environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        fprintf(stderr, "qv-net-bench: can't start %s\n", bin.c_str());
        unlink(log_path);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    udp_resolve(&server, ("127.0.0.1:" + port_text).c_str(), port);
    std::vector<session> s(clients);
    for (int i = 0; i < clients; i++) {
        s[i].socket = open_from_loopback(i);
        s[i].lag = lag;
        enter(&s[i], 0, i);
    }
    late_joiner joiner;
    if (joiner_lag >= 0) {
        joiner.index = clients;
        joiner.s.socket = open_from_loopback(clients);
        joiner.s.lag = joiner_lag;
    }
    // Join, then measure once every client races and a few seconds have passed.
    double start = now_seconds(), measure_from = -1, next_tick = start;
    uint32_t first_tick = 0;
    double cpu_from = 0, error_sum = 0;
    long error_count = 0, sent_from = 0, received_from = 0;
    while (true) {
        double now = now_seconds();
        for (int i = 0; i < clients; i++)
            receive_all(&s[i], i, now);
        if (measure_from >= 0 && stall > 0 && now - measure_from > 1.0) {
            // The bench's one thread stops a while, as a busy machine stops it.
            std::this_thread::sleep_for(std::chrono::duration<double>(stall));
            stall = 0;
            continue;
        }
        if (measure_from >= 0) {
            net_flood_send(&server, now, flood);
            if (joiner.index >= 0)
                late_joiner_run(&joiner, now);
        }
        if (now >= next_tick) {
            next_tick += 1.0 / 128;
            int racing = 0;
            for (int i = 0; i < clients; i++) {
                session &c = s[i];
                if (c.state != 5 && now - c.resend >= 1.0) {
                    c.resend = now;
                    send_for_state(&c, i);
                }
                if (c.state != 5)
                    continue;
                racing++;
                // A stall of this thread counts as the game's longest frame at most, so the
                // clients fall behind and catch up, and never run ahead of the server's clock.
                double frame = c.last_frame < 0 ? 1.0 / 128 : std::fmin(now - c.last_frame, FRAME_TIME_CAP);
                c.last_frame = now;
                c.paced += frame * frame_catch_up_factor((int)c.target, (int)c.tick, (int)c.drop);
                for (; c.paced >= 1.0 / 128; c.paced -= 1.0 / 128) {
                    c.tick++;
                    c.target++;
                    if (c.tick % NET_STATE_EVERY == 0)
                        send_state(&c);
                }
                if (measure_from >= 0)
                    for (int j = 0; j < clients; j++)
                        if ((uint32_t)j != c.slot && c.seen[j].count) {
                            error_sum += error_of(&c, j);
                            error_count++;
                        }
            }
            if (measure_from < 0 && racing == clients && now - start > 5) {
                measure_from = now;
                joiner.next = now + JOIN_PAUSE;
                first_tick = s[0].tick;
                cpu_from = process_cpu_seconds(pid);
                for (session &c : s) {
                    sent_from += c.sent;
                    received_from += c.received;
                }
            }
            if (measure_from >= 0 && now - measure_from >= seconds)
                break;
            if (measure_from < 0 && now - start > 120) {
                fprintf(stderr, "qv-net-bench: only %d of %d clients racing after 120 s\n", racing, clients);
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    double wall = now_seconds() - measure_from;
    double cpu = process_cpu_seconds(pid) - cpu_from;
    long sent = -sent_from, received = -received_from;
    for (session &c : s) {
        sent += c.sent;
        received += c.received;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    net_flood_close();
    int refusals = 0;
    if (FILE *f = fopen(log_path, "r")) {
        char line[512];
        while (fgets(line, sizeof line, f))
            refusals += strstr(line, " refused (") != nullptr;
        fclose(f);
    }
    unlink(log_path);
    if (measure_from < 0)
        return 1;
    double simulated = (s[0].tick - first_tick) / 128.0;
    printf("clients %d seconds %.1f fake_lag_ms %.0f fake_loss %d\n", clients, wall, lag * 1000, loss);
    printf("server_cpu_ms_per_simulated_second %.2f\n", simulated > 0 ? cpu * 1000 / simulated : 0.0);
    printf("server_cpu_ms_per_second %.2f\n", cpu * 1000 / wall);
    printf("bytes_per_second_per_client up %.0f down %.0f\n", sent / wall / clients, received / wall / clients);
    printf("mean_position_error_ft %.3f over %ld samples\n", error_count ? error_sum / error_count : 0.0, error_count);
    printf("server_refusal_lines %d\n", refusals);  // one per rider, race and kind refused
    if (flood > 0)
        printf("flood_hellos_per_second %.0f\n", net_flood_sent() / wall);
    if (joiner.index >= 0)
        printf("late_joiner lag_ms %.0f joined %d of %d mean_s %.2f longest_s %.2f\n", joiner_lag * 1000,
               joiner.joined, joiner.attempts - (joiner.start >= 0), joiner.joined ? joiner.total / joiner.joined : 0.0,
               joiner.longest);
    return 0;
}
