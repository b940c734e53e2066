// tests/server/server_liar_test.cpp: a rider that makes up its own ticks beside an honest one,
// on a clock that runs tick by tick: a whole lap claimed in a burst right after the drop, and
// a whole lap claimed before the drop. The honest rider, on time or late, lossy and bunched,
// has every crossing relayed; the liar never completes its lap, and is logged a few lines.
#include "tests/server/server_fixture.h"
#include <cmath>
#include <map>

namespace {

// The first lap of the loaded track along straight lines between its gates, at a speed.
struct lap_path {
    int last = 0;                  // the crossing that completes the lap
    std::vector<uint32_t> gate_at; // ticks from the start at which crossing n is reached

    lap_path() = default;
    explicit lap_path(float speed)
    {
        while (last < 1000 && !lap_crossing_completes_lap(last))
            last++;
        gate_at.push_back(0);
        for (int n = 0; n < last; n++) {
            const float *p = lap_gate_of_crossing(n)->position, *q = lap_gate_of_crossing(n + 1)->position;
            gate_at.push_back(gate_at.back() + (uint32_t)(std::hypot(q[0] - p[0], q[2] - p[2]) / speed * 128));
        }
    }
    uint32_t length() const { return gate_at.back(); }
    void at(uint32_t ticks, float *x) const
    {
        int n = 0;
        while (n < last && gate_at[n + 1] <= ticks)
            n++;
        const float *p = lap_gate_of_crossing(n)->position;
        const float *q = lap_gate_of_crossing(n < last ? n + 1 : n)->position;
        float f = n < last ? (float)(ticks - gate_at[n]) / (float)(gate_at[n + 1] - gate_at[n]) : 0.0f;
        for (int k = 0; k < 3; k++)
            x[k] = p[k] + (q[k] - p[k]) * f;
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

// A rider that rides the lap at 60 ft/s from the drop as its own clock runs, and sends what
// the server expects: a state every 4th tick, each crossing again every 0.5 s until it is
// acknowledged.
struct honest_rider {
    test_client *c = nullptr;
    honest_kind kind = {};
    lap_path path;
    uint32_t drop = 0, sent = 0, next_crossing = 0, resend_at = 0;
    std::vector<wire> on_the_way;
    std::map<uint32_t, std::vector<uint32_t>> seen;  // crossings of the other slots relayed to it

    int lost() { return kind.lost && sent++ % 5 < (uint32_t)kind.lost; }
    void send(const wire &w)
    {
        if (!lost())
            on_the_way.push_back(w);
    }
    void tick(uint32_t clock)
    {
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
        c->clear();
    }
    int done() const { return next_crossing > (uint32_t)path.last; }
};

}  // namespace

struct liar_test : server_test {
    honest_rider honest;
    test_client *liar = nullptr;
    std::string log;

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
        honest.path = lap_path(60.0f);
        honest.drop = server_race.gate_drop;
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
                end = server_race.tick + 256;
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
};

TEST_F(liar_test, a_lap_claimed_in_a_burst_after_the_drop_is_not_relayed)
{
    struct liar_kind {
        const char *what;
        int claims_late;  // says it has seen only the race's first tick: the longest round trip
        uint32_t waits;   // ticks after the drop before the burst: its ticks are not ahead then
    } liars[] = {
        {"a liar on its own clock", 0, 0},
        {"a liar claiming a long round trip", 1, 0},
        {"a liar that says nothing for the lap's time, then all of it", 0, 1800},
    };
    for (const honest_kind &kind : HONEST)
        for (const liar_kind &l : liars) {
            SCOPED_TRACE(std::string(kind.what) + ", " + l.what);
            begin(kind);
            lap_path fast(150.0f);
            uint32_t drop = server_race.gate_drop, from = 0;
            // The whole lap at 150 ft/s of its own ticks from the drop on, sent in 0.05 s.
            if (l.waits) {
                ASSERT_LE(fast.length(), l.waits) << "its ticks never run ahead";
            }
            race([&](uint32_t clock) {
                if (clock <= drop + l.waits || from > fast.length())
                    return;
                for (uint32_t to = from + fast.length() / 6 + 4; from <= fast.length() && from < to; from += 4) {
                    float x[3];
                    fast.at(from, x);
                    wire w = state_at(*liar, drop + 1 + from, x);
                    net_put_u32(w.data() + 13, l.claims_late ? 1 : clock);
                    liar->send(w);
                    for (int n = 0; n <= fast.last; n++)
                        if (fast.gate_at[n] >= from && fast.gate_at[n] < from + 4)
                            liar->send(gates_message(*liar, (uint32_t)n, (uint32_t)n, drop + 1 + fast.gate_at[n]));
                }
            });
            expect_honest_raced_and_liar_logged_a_few_lines(2);
            const std::vector<uint32_t> &relayed = honest.seen[liar->slot];
            EXPECT_LT(relayed.size(), (size_t)fast.last) << testing::PrintToString(relayed) << "\n" << log;
            for (uint32_t n : relayed)
                EXPECT_LT(n, (uint32_t)fast.last) << "the liar's lap is not completed\n" << log;
        }
}

TEST_F(liar_test, a_lap_claimed_before_the_drop_is_refused_and_ends_no_race)
{
    settings.start_delay = 1024;  // the gates drop at tick 1025
    for (const honest_kind &kind : HONEST) {
        SCOPED_TRACE(kind.what);
        begin(kind);
        ASSERT_EQ(server_race.gate_drop, 1025u);
        // Ticks 143-999 spread over the lap, each sent as the server's clock reaches it.
        lap_path lap(60.0f);
        race([&](uint32_t clock) {
            if (clock < 143 || clock > 999)
                return;
            if ((clock - 143) % 4 == 0) {
                float x[3];
                lap.at((uint32_t)((uint64_t)(clock - 143) * lap.length() / (999 - 143)), x);
                liar->send(state_at(*liar, clock, x));
            }
            for (int n = 0; n <= lap.last; n++)
                if (143 + (uint64_t)lap.gate_at[n] * (999 - 143) / lap.length() == clock)
                    liar->send(gates_message(*liar, (uint32_t)n, (uint32_t)n, clock));
        });
        expect_honest_raced_and_liar_logged_a_few_lines(1);
        EXPECT_TRUE(honest.seen[liar->slot].empty()) << log;
        EXPECT_EQ(count_lines(log, "refused (before the gates drop)"), 1) << log;
    }
}

TEST_F(liar_test, a_rider_asking_for_a_restart_every_20_s_does_not_keep_the_honest_rider_from_finishing)
{
    for (const honest_kind &kind : HONEST) {
        SCOPED_TRACE(kind.what);
        begin(kind);
        honest.path = lap_path(25.0f);  // a lap of some 35 s: two requests come while it lasts
        ASSERT_GT(honest.path.length(), 21u * 128);
        int asked = 0;
        race([&](uint32_t clock) {
            if (clock > honest.drop && (clock - honest.drop) % (20 * 128) == 128) {
                liar->send(liar->own(PKT_RESTART_REQUEST, 1));
                asked++;
            }
        });
        EXPECT_GE(asked, 2);
        expect_honest_raced_and_liar_logged_a_few_lines(1);
        EXPECT_EQ(count_lines(log, "restarted"), 0) << log;
        EXPECT_EQ(count_lines(log, "(Liar) asks for a restart"), 1) << log;
    }
}

TEST_F(liar_test, a_restart_comes_when_more_than_half_ask_or_the_others_are_idle_or_all_have_finished)
{
    settings.laps = 1;
    enum { STANDS, RIDES, BOTH_RIDE };
    struct rule {
        const char *what;
        int riding;      // who rides the lap
        int other_asks;  // the honest rider asks too, 2 s after the drop
    } rules[] = {
        {"the other rider asks too", STANDS, 1},
        {"the other rider has crossed no gate for 90 s", STANDS, 0},
        {"the other rider finished and has crossed no gate since for 90 s", RIDES, 0},
        {"both riders have finished", BOTH_RIDE, 0},
    };
    const uint32_t IDLE = SERVER_RESTART_IDLE;
    for (const rule &r : rules) {
        SCOPED_TRACE(r.what);
        begin(HONEST[0]);
        honest_rider other;
        other.c = liar;
        other.path = honest.path;
        other.drop = honest.drop;
        uint32_t drop = honest.drop, race = server_race.id, finished = 0, asked = 0, restarted = 0;
        testing::internal::CaptureStdout();
        for (uint32_t t = server_race.tick; t < drop + IDLE + 2 * honest.path.length() + 512 && !restarted; t++) {
            step(1.0 / SERVER_TICK_RATE);
            if (server_race.id != race) {
                restarted = t;
                break;
            }
            if (r.riding != STANDS)
                honest.tick(t);
            if (r.riding == BOTH_RIDE)
                other.tick(t);
            if (t % 128 == 0)
                for (test_client *c : {liar, honest.c}) {
                    c->send(c->own(PKT_ACK, 0xFFFFFFFFu));  // still there
                    c->clear();
                }
            if (!finished && honest.done() && (r.riding != BOTH_RIDE || other.done()))
                finished = t;
            int liar_asks = r.riding == BOTH_RIDE ? finished && t == finished + 128 : t == drop + 128;
            if (liar_asks) {
                liar->send(liar->own(PKT_RESTART_REQUEST, 1));
                asked = t + 1;
            }
            if (r.other_asks && t == drop + 256)
                honest.c->send(honest.c->own(PKT_RESTART_REQUEST, 1));
        }
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_GT(restarted, 0u) << out;
        uint32_t due = r.other_asks ? drop + 257 : r.riding == STANDS ? drop + IDLE : r.riding == RIDES ? finished + IDLE : asked;
        EXPECT_GE(restarted + 64, due) << out;  // not before
        EXPECT_LE(restarted, due + 64) << out;
        EXPECT_EQ(count_lines(out, "(Liar) asks for a restart"), 1) << out;
    }
}
