// tests/bench/ride_race_test.cpp: qv-ride's race mode gives every slot the same bike setup.
#include "../race/race_world.h"
#include "bench/ride_race.h"
#include "bench/ride_robots.h"
#include "frontend/riding_aids.h"
#include "race/race_reset.h"

// Races are set up the way qv-ride does it, and the bikes standing in the slots are then examined.
// The options make a lineup, race_reset fills the slots from it, and ride_race_setup_slots adjusts
// the bikes found there, so the three must run in that order. One test compares setup values with
// those of a fresh bike, the other compares start positions with the grid.
struct ride_race_test : race_world {};

// The setup values a ride compares: riding aids, steering and the arcade bit.
static std::vector<float> setup_of(const bike *b)
{
    // The flags are masked to the arcade bit, so a difference in other flags does not make two
    // setups unequal.
    return {b->leveling, b->roll_damping, b->roll_limit_angle, b->roll_limit_factor,
            b->steering_damping, b->steering_strength, b->max_steering_force, b->direct_steering,
            b->slow_damping_speed, (float)(b->aid_flags & AID_ARCADE)};
}

TEST_F(ride_race_test, every_slot_gets_the_setup_the_aids_option_names)
{
    cfg_arcade.current = 1;  // the player's configuration differs from a new bike's
    // One bike is measured twice, before and after the player's configuration is applied, so the
    // two setups differ by that step alone.
    bike *fresh = bike_create("crf250(2009)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    std::vector<float> as_new = setup_of(fresh);
    config_apply_to_bike(fresh);
    std::vector<float> player = setup_of(fresh);
    bike_destroy(fresh);
    // If the two were equal, the default and player cases below could not be told apart.
    ASSERT_NE(as_new, player);

    for (const char *aids : {"default", "player", "arcade"}) {
        ride_options o;
        o.bikes = 3;
        o.aids = aids;
        ride_robots.robots = 2;
        ride_robots.bikes_given = 1;
        int lineup[MAX_RIDERS];
        ride_robots_lineup(lineup, &o);
        race_player_look = {"1", o.model.c_str(), nullptr, nullptr, nullptr, nullptr};  // as qv-ride sets it
        ASSERT_NE(race_reset(lineup, 0, 0, 0, 1, 0), 0);
        ride_race_setup_slots(&o);
        int riders = 0;
        for (int p = 0; p < MAX_RIDERS; p++) {
            if (!bike_slots[p])
                continue;
            riders++;
            std::vector<float> s = setup_of(bike_slots[p]);
            EXPECT_EQ(s, setup_of(bike_slots[1])) << aids << " slot " << p;
            if (!strcmp(aids, "default")) {
                EXPECT_EQ(s, as_new) << "slot " << p;
            } else if (!strcmp(aids, "player")) {
                EXPECT_EQ(s, player) << "slot " << p;
            } else {
                EXPECT_TRUE(bike_slots[p]->aid_flags & AID_ARCADE) << "slot " << p;
            }
        }
        // Three bikes and two robots fill five slots, the bikes first: slots 0 to 2, then robots
        // from slot 3.
        EXPECT_EQ(riders, 5) << aids;
        EXPECT_EQ(slot_control[0], CONTROL_LOCAL);
        EXPECT_EQ(slot_control[3], CONTROL_ROBOT);
    }
}

TEST_F(ride_race_test, the_grid_option_spreads_the_human_slots_over_the_gates)
{
    ride_options o;
    o.bikes = 4;
    // Counting from 1 in steps of 3 puts the four bikes at places 1, 4, 7 and 10.
    ride_race.grid_first = 1;
    ride_race.grid_step = 3;
    int lineup[MAX_RIDERS];
    ride_robots_lineup(lineup, &o);
    ASSERT_NE(race_reset(lineup, 0, 0, 0, 1, 0), 0);
    ASSERT_GE(start_gate_count, 10);
    ride_race_setup_slots(&o);
    // Each stands nearer its own grid place than any other.
    for (int k = 0; k < 4; k++) {
        vec3 p = body_position(bike_slots[k]->bodies[BODY_FRAME]);
        int nearest = -1;
        float best = 1e9f;
        for (int g = 0; g < start_gate_count; g++) {
            float x, z, heading;
            race_grid_place(g, &x, &z, &heading);
            // Distance is taken on the ground only, since a grid place has no height, and the
            // nearest place is sought because the frame need not stand exactly on it.
            if (std::hypot(p.x - x, p.z - z) < best)
                best = std::hypot(p.x - x, p.z - z), nearest = g;
        }
        EXPECT_EQ(nearest, 1 + 3 * k);
    }
}
