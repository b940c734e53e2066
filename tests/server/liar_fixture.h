// tests/server/liar_fixture.h: a liar beside an honest rider on a clock that runs tick by
// tick. The honest rider rides from its place on the grid along straight lines through the
// gates of its lap, as its own clock runs (on time, or late, lossy and bunched), and sends
// what the server expects: a state every 4th tick, each crossing again every 0.5 s until it
// is acknowledged. Each tick the liar may say what it likes.
#pragma once
#include "tests/server/server_fixture.h"
#include <array>
#include <cmath>
#include <map>

// The first lap of the loaded track along straight lines between its gates, from a start
// (a standstill there, then the acceleration up to the speed) or flying from gate 0.
struct lap_path {
    int last = 0;                             // the crossing that completes the lap
    std::vector<std::array<float, 3>> points; // the start, then gate 0 to gate last
    std::vector<float> along;                 // ft from the start to each point
    int first = 0;                            // the point of crossing 0
    float speed = 0, accel = 0;               // ft/s; ft/s^2, 0: at the speed from the start
    float lane = 0;                           // ft beside the straight lines
    std::vector<uint32_t> gate_at;            // ticks from the start at which crossing n is reached

    lap_path() = default;
    lap_path(float speed_, const float *start = nullptr, float accel_ = 0) : speed(speed_), accel(accel_)
    {
        while (last < 1000 && !lap_crossing_completes_lap(last))
            last++;
        if (start) {
            points.push_back({start[0], start[1], start[2]});
            first = 1;
        }
        for (int n = 0; n <= last; n++) {
            const float *p = lap_gate_of_crossing(n)->position;
            points.push_back({p[0], start ? start[1] : p[1], p[2]});
        }
        along.push_back(0);
        for (size_t i = 1; i < points.size(); i++)
            along.push_back(along.back() + std::hypot(points[i][0] - points[i - 1][0], points[i][2] - points[i - 1][2]));
        for (int n = 0; n <= last; n++)
            gate_at.push_back(ticks_to(along[(size_t)(n + first)]));
    }
    // The way ridden in the ticks, and back.
    float ridden(uint32_t ticks) const
    {
        float t = (float)ticks / 128, up = accel > 0 ? speed / accel : 0;
        return t < up ? 0.5f * accel * t * t : 0.5f * speed * up + speed * (t - up);
    }
    uint32_t ticks_to(float way) const
    {
        float up = accel > 0 ? speed / accel : 0, a = 0.5f * speed * up;
        float t = way < a ? std::sqrt(2 * way / accel) : up + (way - a) / speed;
        return (uint32_t)std::ceil(t * 128);
    }
    uint32_t length() const { return gate_at.back(); }
    void at(uint32_t ticks, float *x) const
    {
        float d = ridden(ticks);
        size_t i = 0;
        while (i + 2 < points.size() && along[i + 1] <= d)
            i++;
        float span = along[i + 1] - along[i];
        float f = span > 0 ? (d - along[i]) / span : 0.0f;
        f = f > 1 ? 1 : f;
        for (int k = 0; k < 3; k++)
            x[k] = points[i][k] + (points[i + 1][k] - points[i][k]) * f;
        // Riders keep to their lanes: two on one line would ride through each other.
        if (span > 0) {
            x[0] += lane * (points[i + 1][2] - points[i][2]) / span;
            x[2] -= lane * (points[i + 1][0] - points[i][0]) / span;
        }
    }
};

struct honest_kind {
    const char *what;
    uint32_t lag;    // ticks its clock runs behind the server's
    int lost;        // of every 5 datagrams, this many never arrive
    uint32_t bunch;  // its datagrams arrive together every this many ticks (0: at once)
};

const honest_kind HONEST[] = {
    {"an honest rider on time", 0, 0, 0},
    {"an honest rider 150 ms late, 20 % lost, bunched", 20, 1, 48},
};

// Accelerates as a bike does off the grid.
constexpr float HONEST_ACCEL = 20.0f;

struct honest_rider {
    test_client *c = nullptr;
    honest_kind kind = {};
    lap_path path;
    uint32_t drop = 0, sent = 0, next_crossing = 0, resend_at = 0;
    std::vector<wire> on_the_way;
    std::map<uint32_t, std::vector<uint32_t>> seen;  // crossings of the other slots relayed to it
    std::map<uint32_t, std::vector<wire>> states;    // states of the other slots relayed to it

    int lost() { return kind.lost && sent++ % 5 < (uint32_t)kind.lost; }
    void send(const wire &w)
    {
        if (!lost())
            on_the_way.push_back(w);
    }
    void take_world_states()
    {
        for (const wire &m : c->take(PKT_WORLD_STATE))
            for (uint32_t k = 0; k < field(m, 13) && 17 + 47 * (k + 1) <= m.size(); k++)
                states[field(m, 17 + 47 * (int)k) & 63].push_back(wire(m.begin() + 17 + 47 * k, m.begin() + 17 + 47 * (k + 1)));
    }
    void tick(uint32_t clock)
    {
        take_world_states();
        if (clock <= kind.lag)
            return;
        uint32_t t = clock - kind.lag, ridden = t > drop ? t - drop - 1 : 0;
        if (t % 4 == 0) {
            float x[3];
            path.at(ridden, x);
            wire w = server_test::state_at(*c, t, x);
            net_put_u32(w.data() + 13, t);  // the newest server tick seen
            send(w);
        }
        if (t > drop && next_crossing <= (uint32_t)path.last && ridden >= path.gate_at[next_crossing] &&
            clock >= resend_at) {
            send(gates_message(*c, next_crossing, next_crossing, drop + 1 + path.gate_at[next_crossing]));
            resend_at = clock + 64;
        }
        if (kind.bunch == 0 || clock % kind.bunch == 0) {
            for (const wire &w : on_the_way)
                c->send(w);
            on_the_way.clear();
        }
        for (const wire &m : c->take(PKT_ACK))
            if (field(m, 1) == next_crossing) {
                next_crossing++;
                resend_at = 0;
            }
        for (const wire &m : c->take(PKT_RELIABLE)) {
            c->send(c->own(PKT_ACK, field(m, 1)));
            if (m[5] == NET_MSG_GATES)
                for (uint32_t k = 0; k < field(m, 10); k++)
                    seen[field(m, 14 + 12 * k)].push_back(field(m, 18 + 12 * k));
        }
        take_world_states();
        c->clear();
    }
    int done() const { return next_crossing > (uint32_t)path.last; }
};

struct liar_test : server_test {
    honest_rider honest;
    test_client *liar = nullptr;
    std::string log;
    float honest_speed = 60.0f;
    uint32_t linger = 256;  // ticks the race goes on after the honest rider's lap

    // A fresh server with the liar and the honest rider on the grid of one race.
    void begin(const honest_kind &kind)
    {
        if (server_port())
            TearDown();
        clients.clear();
        start();
        liar = &add_client();
        test_client &h = add_client();
        join(*liar, "Liar");
        join(h, "Honest");
        settle();
        ASSERT_EQ(liar->race, h.race);
        honest = honest_rider();
        honest.c = &h;
        honest.kind = kind;
        float grid[3];
        grid_of(h, grid);
        honest.path = lap_path(honest_speed, grid, HONEST_ACCEL);
        honest.path.lane = 3.0f;
        honest.drop = server_race.gate_drop;
        linger = 256;
    }
    // The liar's own lap from its place on the grid, at a speed.
    lap_path liar_path(float speed, float accel = HONEST_ACCEL) const
    {
        float grid[3];
        grid_of(*liar, grid);
        lap_path lap(speed, grid, accel);
        lap.lane = -3.0f;
        return lap;
    }
    // Tick by tick until the honest rider has crossed its lap and 2 s more; each tick the liar
    // may say what it likes.
    template <class F> void race(F liar_says)
    {
        testing::internal::CaptureStdout();
        uint32_t end = 0;
        while (end == 0 || server_race.tick < end) {
            step(1.0 / SERVER_TICK_RATE);
            liar_says(server_race.tick);
            if (server_race.tick % 128 == 0)
                liar->send(liar->own(PKT_ACK, 0xFFFFFFFFu));  // still there
            liar->clear();
            honest.tick(server_race.tick);
            if (!end && honest.done())
                end = server_race.tick + linger;
            ASSERT_LT(server_race.tick, honest.drop + 2 * honest.path.length() + 4096) << "the honest rider is stuck";
        }
        log = testing::internal::GetCapturedStdout();
    }
    void expect_honest_raced_and_liar_logged_a_few_lines(int liar_lines)
    {
        const server_client &h = server_clients[honest.c->slot];
        EXPECT_EQ(h.state, SERVER_CLIENT_RACING);
        EXPECT_EQ(h.crossings, (uint32_t)honest.path.last + 1) << log;
        EXPECT_EQ(count_lines(log, "(Honest)"), 0) << log;
        EXPECT_LE(count_lines(log, "(Liar)"), liar_lines) << log;
    }
    // Crossings of the liar relayed to the honest rider: never the one that completes its lap.
    void expect_liar_lap_not_completed(const lap_path &lap)
    {
        for (uint32_t n : honest.seen[liar->slot])
            EXPECT_LT(n, (uint32_t)lap.last) << "the liar's lap is not completed\n" << log;
        EXPECT_LT(server_clients[liar->slot].crossings, (uint32_t)lap.last + 1) << log;
    }
    // The liar's states and crossings as the server's clock reaches the ticks it claims for
    // them, its clock running at rate (1: the server's), from its place on the grid.
    void liar_rides(const lap_path &lap, uint32_t clock, float rate = 1.0f, int claims_late = 0)
    {
        uint32_t drop = server_race.gate_drop;
        uint32_t t = clock <= drop ? clock : drop + (uint32_t)(rate * (float)(clock - drop));
        uint32_t real = clock > drop ? clock - drop - 1 : 0;  // its position rides the server's clock
        if (clock % 4 == 0) {
            float x[3];
            lap.at(real, x);
            wire w = state_at(*liar, t, x);
            net_put_u32(w.data() + 13, claims_late ? 1 : clock);
            liar->send(w);
        }
        for (int n = 0; n <= lap.last; n++)
            if (clock > drop && lap.gate_at[n] == real)
                liar->send(gates_message(*liar, (uint32_t)n, (uint32_t)n, t));
    }
};
