// tests/server/server_ghost_test.cpp: liars that keep within a bike's speed but not to the
// server's clock or to a place of their own: a clock run slow, crossings sent long after
// their tick, and a ghost that sends the honest rider's relayed states as its own. The honest
// rider, on time or late, lossy and bunched, is never refused; a rider beside it and a
// crossing resent for seconds are not either.
#include "tests/server/liar_fixture.h"

TEST_F(liar_test, a_clock_run_slow_gets_no_lap)
{
    struct liar_kind {
        const char *what;
        float rate;       // of the server's clock
        int claims_late;  // says it has seen only the race's first tick: the longest round trip
    } liars[] = {
        {"a liar whose ticks run at 0.4 of the server's", 0.4f, 0},
        {"a liar at 0.4 claiming a long round trip", 0.4f, 1},
        {"a liar whose ticks run at 0.75 of the server's", 0.75f, 0},
    };
    for (const honest_kind &kind : HONEST)
        for (const liar_kind &l : liars) {
            SCOPED_TRACE(std::string(kind.what) + ", " + l.what);
            begin(kind);
            // 50 ft/s of the server's time: by its own ticks no faster than a bike.
            lap_path lap = liar_path(50.0f);
            race([&](uint32_t clock) { liar_rides(lap, clock, l.rate, l.claims_late); });
            expect_honest_raced_and_liar_logged_a_few_lines(2);
            expect_liar_lap_not_completed(lap);
            EXPECT_NE(log.find("(Liar): a state"), std::string::npos) << log;
        }
}

TEST_F(liar_test, a_crossing_is_credited_only_as_late_as_resends_explain)
{
    struct late_kind {
        const char *what;
        uint32_t late;  // ticks between a crossing's tick and its arrival
        int relayed;
    } lates[] = {
        {"crossings that waited 3 s behind lost resends", 384, 1},
        {"crossings sent 6 s after their tick", 768, 0},
    };
    for (const late_kind &k : lates) {
        SCOPED_TRACE(k.what);
        begin(HONEST[0]);
        linger = k.late + 256;  // its last crossing comes after the honest rider's lap
        lap_path lap = liar_path(60.0f);
        uint32_t drop = server_race.gate_drop;
        race([&](uint32_t clock) {
            if (clock % 4 == 0) {
                float x[3];
                lap.at(clock > drop ? clock - drop - 1 : 0, x);
                liar->send(state_at(*liar, clock, x));
            }
            for (int n = 0; n <= lap.last; n++)
                if (clock == drop + 1 + lap.gate_at[n] + k.late)
                    liar->send(gates_message(*liar, (uint32_t)n, (uint32_t)n, drop + 1 + lap.gate_at[n]));
        });
        expect_honest_raced_and_liar_logged_a_few_lines(k.relayed ? 0 : 1);
        if (k.relayed)
            EXPECT_EQ(honest.seen[liar->slot].size(), (size_t)lap.last + 1) << log;
        else
            EXPECT_TRUE(honest.seen[liar->slot].empty()) << log;
    }
}

TEST_F(liar_test, a_ghost_on_the_honest_riders_states_is_not_relayed_and_a_rider_beside_it_is)
{
    struct ghost_kind {
        const char *what;
        int own_start;  // on its own place on the grid until the drop
        float beside;   // ft from the honest rider's frame
        int honest;     // its own frames beside the honest rider: relayed, nothing logged
    } ghosts[] = {
        {"a ghost sending every relayed state of the honest rider as its own", 0, 0.0f, 0},
        {"a ghost that waits on its own place on the grid until the drop", 1, 0.0f, 0},
        {"a ghost 0.2 ft from the honest rider's frame", 1, 0.2f, 0},
        {"a rider 2 ft beside the honest one all the way", 1, 2.0f, 1},
    };
    for (const honest_kind &kind : HONEST)
        for (const ghost_kind &g : ghosts) {
            SCOPED_TRACE(std::string(kind.what) + ", " + g.what);
            begin(kind);
            uint32_t drop = server_race.gate_drop;
            std::set<uint32_t> copied;  // ticks of the honest rider's states it sent as its own
            int honest_slot = (int)honest.c->slot;
            float own[3];
            grid_of(*liar, own);
            race([&](uint32_t clock) {
                if (g.own_start && clock <= drop) {
                    if (clock % 4 == 0)
                        liar->send(state_at(*liar, clock, own));
                    return;
                }
                for (const wire &m : liar->take(PKT_WORLD_STATE))
                    for (uint32_t k = 0; k < field(m, 13) && 17 + 47 * (k + 1) <= m.size(); k++) {
                        int at = 17 + 47 * (int)k;
                        if ((int)(field(m, at) & 63) != honest_slot)
                            continue;
                        wire w = packet(PKT_RIDER_STATE, {liar->slot, liar->challenge, liar->race, clock, field(m, at + 4)});
                        w.insert(w.end(), m.begin() + at + 8, m.begin() + at + 47);
                        if (g.beside > 0) {
                            // The same frame moved across: a frame of its own.
                            float size = 0.0f, low = 0.0f;
                            server_checks_field(&size, &low);
                            uint32_t x = (uint32_t)w[21] | (uint32_t)w[22] << 8 | (uint32_t)w[23] << 16;
                            x += (uint32_t)(g.beside / size * 0xFFFFFF);
                            for (int i = 0; i < 3; i++)
                                w[21 + i] = (uint8_t)(x >> (8 * i));
                        }
                        copied.insert(field(m, at + 4));
                        liar->send(w);
                    }
            });
            ASSERT_GT(copied.size(), 50u) << "the honest rider's states reached the ghost";
            expect_honest_raced_and_liar_logged_a_few_lines(g.honest ? 0 : 1);
            // The honest rider never meets its own frames in the ghost's slot.
            size_t relayed = 0;
            for (const wire &r : honest.states[liar->slot])
                relayed += field(r, 4) > drop && copied.count(field(r, 4));  // not its own states on the grid
            if (g.honest)
                EXPECT_GE(relayed + 2, copied.size()) << log;
            else
                EXPECT_LE(relayed, g.beside > 0 ? 1u : 0u) << "at most its first state inside\n" << log;
        }
}
