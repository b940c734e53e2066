// tests/bench/ride_start_test.cpp: a scripted human leaves its grid place through the drop of
// the starting gates as qv-ride's race mode rides it, with the riding aids the game gives the
// player, whatever it does against its gate before the drop.
#include "../race/race_world.h"
#include "bench/ride_race.h"
#include "bench/ride_robots.h"
#include "race/race_progress.h"
#include "track/timing_gates.h"
#include <gtest/gtest.h>

struct ride_start_test : race_world {};

static const int AFTER_DROP_TICKS = 30 * 128;

// Seconds from the drop to the first timing gate of one human on the grid place, -1 when it
// never gets there within 30 s; lift is what its gate is left at.
static float first_gate_seconds(const char *track, int place, const char *script, float *lift)
{
    race_chosen_track = track;
    ride_options o;
    o.track = track;
    o.aids = "player";
    EXPECT_TRUE(ride_parse_input(script, &o.input)) << script;
    ride_race.grid_first = place;
    int lineup[MAX_RIDERS];
    ride_robots_lineup(lineup, &o);
    race_player_look = {"1", o.model.c_str(), nullptr, nullptr, nullptr, nullptr};
    race_tick = 0;
    if (!race_reset(lineup, 0, 0, 0, 1, 0))
        return -2.0f;
    ride_race_setup_slots(&o);
    bike *b = bike_slots[0];
    float values[RIDE_CONTROLS] = {};
    values[RIDE_CLUTCH] = 1;
    for (int t = 0; race_tick < race_start_tick + AFTER_DROP_TICKS && b->gate_count == 0; t++) {
        ride_apply_input(b, o.input, (float)t * tick_seconds, values);
        race_step();
    }
    *lift = start_gate_lift[place % start_gate_count];
    return b->gate_count > 0 ? (float)(bike_gate_tick(b, 0) - race_start_tick) * tick_seconds : -1.0f;
}

TEST_F(ride_start_test, a_rider_against_its_gate_at_the_drop_gets_away_as_one_who_waited)
{
    // The gates drop 13 to 15 s after the reset. Waiting: the throttle opens after the drop.
    // Held: full throttle from 10 s on, against the raised gate. Creeping: a light throttle
    // from 8 s edges the bike into its gate, where it stands until the throttle opens.
    const char *waited = "16:throttle=0.7", *held = "10:throttle=1",
               *creeping = "8:throttle=0.3;16:throttle=0.7";
    for (const char *track : {"rabbithill", "testfield"})
        for (int place : {0, 5, 19}) {
            float lift = 1.0f;
            float reference = first_gate_seconds(track, place, waited, &lift);
            ASSERT_GT(reference, 0.0f) << track << " place " << place;
            EXPECT_EQ(lift, 0.0f) << track << " place " << place;
            for (const char *script : {held, creeping}) {
                float t = first_gate_seconds(track, place, script, &lift);
                EXPECT_GT(t, 0.0f) << track << " place " << place << " " << script;
                EXPECT_LT(t, reference + 1.5f) << track << " place " << place << " " << script;
                EXPECT_EQ(lift, 0.0f) << track << " place " << place << " " << script;
            }
        }
}
