// tests/server/server_liar_test.cpp: a rider that makes up its ticks or its speed beside an
// honest one: a whole lap claimed in a burst right after the drop, a whole lap claimed before
// the drop, laps ridden faster than any bike on the server's own clock, and a first crossing
// claimed at the drop from inside a large gate. The honest rider, on time or late, lossy and
// bunched, has every crossing relayed; the liar never completes its lap, and is logged a few
// lines.
#include "tests/server/liar_fixture.h"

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
            expect_liar_lap_not_completed(fast);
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
        expect_honest_raced_and_liar_logged_a_few_lines(2);  // its states away from the grid, its crossings
        EXPECT_TRUE(honest.seen[liar->slot].empty()) << log;
        EXPECT_EQ(count_lines(log, "refused (before the gates drop)"), 1) << log;
    }
}

TEST_F(liar_test, a_lap_faster_than_any_bike_on_the_servers_clock_is_not_completed_and_one_a_bike_rides_is)
{
    struct liar_kind {
        const char *what;
        float speed;  // ft/s along straight lines from gate to gate
        float accel;  // ft/s^2 off the grid, 0: at the speed from the drop on
        int within;   // within what a bike can do: every crossing relayed, nothing logged
    } liars[] = {
        {"a liar at 155 ft/s from the drop", 155.0f, 0.0f, 0},
        {"a liar at 200 ft/s, getting up to it as a bike does", 200.0f, HONEST_ACCEL, 0},
        {"a rider at the top speed of the tallest gearing, 146 ft/s", 146.0f, HONEST_ACCEL, 1},
        {"a rider at 60 ft/s: the bounds cannot tell it from a bike", 60.0f, HONEST_ACCEL, 1},
    };
    for (const honest_kind &kind : HONEST)
        for (const liar_kind &l : liars) {
            SCOPED_TRACE(std::string(kind.what) + ", " + l.what);
            begin(kind);
            lap_path lap = liar_path(l.speed, l.accel);
            race([&](uint32_t clock) { liar_rides(lap, clock); });
            expect_honest_raced_and_liar_logged_a_few_lines(l.within ? 0 : 2);
            if (l.within) {
                EXPECT_EQ(honest.seen[liar->slot].size(), (size_t)lap.last + 1) << log;
                EXPECT_EQ(server_clients[liar->slot].crossings, (uint32_t)lap.last + 1) << log;
            } else {
                expect_liar_lap_not_completed(lap);
                EXPECT_NE(log.find("(Liar): a state"), std::string::npos) << log;
            }
        }
}

TEST_F(liar_test, a_first_crossing_at_the_drop_from_inside_a_large_gate_is_refused)
{
    settings.start_delay = 2 * 128;
    struct place_kind {
        const char *what;
        int on_grid;  // else parked just past the gate's line
    } places[] = {
        {"parked just past the large gate's line", 0},
        {"on its own place on the grid, inside the gate's radius", 1},
    };
    for (const place_kind &k : places) {
        SCOPED_TRACE(k.what);
        if (server_port())
            TearDown();
        clients.clear();
        start();
        // The first lap begins at a gate whose radius reaches the grid.
        const timing_gate *g = lap_gate_of_crossing(0);
        // Riders ahead of it on the grid put the liar's place inside the gate's radius.
        for (int i = 0; i < 8; i++)
            join(add_client(), "Filler");
        test_client &l = add_client(), &o = add_client();
        join(l, "Liar");
        join(o, "Other");
        settle();
        float at[3];
        grid_of(l, at);
        ASSERT_LT(std::hypot(at[0] - g->position[0], at[2] - g->position[2]), g->radius) << "the grid is inside";
        if (!k.on_grid)
            for (int i = 0; i < 3; i += 2)
                at[i] = g->position[i] + 5.0f * g->direction[i];
        uint32_t drop = server_race.gate_drop;
        testing::internal::CaptureStdout();
        std::vector<uint32_t> relayed;
        for (uint32_t clock = server_race.tick; clock < drop + 128; clock++) {
            clock_to(clock);
            if (clock % 4 == 0)
                l.send(state_at(l, clock, at));
            if (clock == drop + 3)
                l.send(gates_message(l, 0, 0, clock));
            step();
            for (const wire &m : o.take(PKT_RELIABLE)) {
                o.send(o.own(PKT_ACK, field(m, 1)));
                if (m[5] == NET_MSG_GATES)
                    relayed.push_back(field(m, 18));
            }
            for (test_client &c : clients)
                c.clear();
        }
        log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(relayed.empty()) << log;
        EXPECT_EQ(server_clients[l.slot].crossings, 0u) << log;
        EXPECT_EQ(count_lines(log, "(Liar): crossing 0"), 1) << log;
    }
}

TEST_F(liar_test, a_rider_asking_for_a_restart_every_20_s_does_not_keep_the_honest_rider_from_finishing)
{
    for (const honest_kind &kind : HONEST) {
        SCOPED_TRACE(kind.what);
        honest_speed = 25.0f;  // a lap of some 40 s: two requests come while it lasts
        begin(kind);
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
        other.path = liar_path(honest_speed);  // its own lane: one on the other's would be a ghost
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
