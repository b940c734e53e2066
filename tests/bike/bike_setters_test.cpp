// tests/bike/bike_setters_test.cpp: controls, the sequential gearbox and the setters' clamps.
#include "bike/bike.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

// Drives the bike's control and settings functions on a bare bike struct, with no bodies or joints
// set up, and compares the fields they write. The helper zeroes one static bike and copies a
// model's row into it, so a new call wipes what earlier calls left, and pointers from earlier
// calls refer to that same bike. Within a test the calls build on each other, so their order
// matters. The model name must have an exact row, because the lookup result is copied at once.
static bike *bare_bike(const char *model = "crf250(2009)")
{
    static bike b;
    memset(&b, 0, sizeof b);
    b.info = *bike_info_find(model);
    return &b;
}

TEST(bike_shift, shifts_once_per_change_of_input_and_skips_absent_gears)
{
    // Gears count from zero, so 4 is fifth and 5 is sixth. In the last row, starting at 3, the
    // inputs -1, 1, -1 give 2, 3, 2 and the final 0 changes nothing.
    struct {
        const char *model;
        int start;
        int inputs[4];
        int gear;
    } cases[] = {
        {"crf250(2009)", 0, {1, 1, 1, 0}, 1},    // held: one shift
        {"crf250(2009)", 0, {1, 0, 1, 0}, 2},    // released between: two
        {"crf250(2009)", 4, {1, 0, 0, 0}, 4},    // no sixth gear: stays in fifth
        {"kx125", 4, {1, 0, 0, 0}, 5},           // a sixth gear
        {"crf250(2009)", 0, {-1, 0, -1, 0}, 0},  // never below first
        {"crf250(2009)", 3, {-1, 1, -1, 0}, 2},  // a change of sign shifts at once
    };
    for (auto &c : cases) {
        bike *b = bare_bike(c.model);
        b->gear = c.start;
        for (int input : c.inputs)
            bike_shift(b, input);
        EXPECT_EQ(b->gear, c.gear) << c.model << " from " << c.start;
    }
    bike *b = bare_bike();
    // An input of 2 is no shift at all: it must not be remembered either, or it would count as the
    // previous input of the next call.
    bike_shift(b, 2);
    EXPECT_EQ(b->gear, 0);
    EXPECT_EQ(b->last_shift_input, 0);
    // The remembered input is still 0 here, so only the crash timer can be what refuses this
    // shift.
    b->crash_timer = 10;
    bike_shift(b, 1);
    EXPECT_EQ(b->gear, 0);
}

TEST(bike_controls, a_thrown_rider_has_no_throttle_dab_back_up_or_lean_but_steers)
{
    bike *b = bare_bike();
    b->crash_timer = 300;
    bike_set_throttle(b, 0.8f);
    bike_set_dab(b, 1);
    bike_set_back_up(b, 1);
    bike_set_lean(b, -1);
    bike_set_steer(b, 0.5f);
    // The brake still works for a thrown rider, and is clamped from 2 to 1.
    bike_set_front_brake(b, 2);
    EXPECT_EQ(b->throttle, 0.0f);
    EXPECT_EQ(b->dab, 0.0f);
    EXPECT_EQ(b->back_up, 0.0f);
    EXPECT_EQ(b->lean, 0.0f);
    EXPECT_EQ(b->steer, 0.5f);
    EXPECT_EQ(b->front_brake, 1.0f);
    // With the timer back at zero the same throttle call takes effect, which shows that the timer
    // held it at 0 before.
    b->crash_timer = 0;
    bike_set_throttle(b, 0.8f);
    bike_set_steer(b, -3);
    EXPECT_EQ(b->throttle, 0.8f);
    EXPECT_EQ(b->steer, -1.0f);
}

TEST(bike_setters, clamp_into_their_ranges)
{
    bike *b = bare_bike();
    // Each row points into the static bike, so the bike must not be reset while the table is in
    // use. The two dab speed rows show both ends of one range: 40 comes down to 30 and 10 goes up
    // to 16.
    struct {
        void (*set)(bike *, float);
        float *field, in, out;
    } cases[] = {
        {bike_set_max_dab_speed, &b->max_dab_speed, 40, 30},
        {bike_set_max_dab_speed, &b->max_dab_speed, 10, 16},
        {bike_set_roll_damping, &b->roll_damping, 250, 200},
        {bike_set_roll_limit_angle, &b->roll_limit_angle, 4, 3.1415927f},
        {bike_set_slow_damping_factor, &b->slow_damping_factor, 0, 1},
        {bike_set_land_damping_factor, &b->land_damping_factor, 5, 3},
        {bike_set_auto_clutch_rpms, &b->auto_clutch_rpm, -5, 0},
        {bike_set_brake_torque, &b->front_brake_torque, 600, 500},
    };
    for (auto &c : cases) {
        c.set(b, c.in);
        EXPECT_EQ(*c.field, c.out) << c.in;
    }
    // The setting lives in the low two bits of aid_flags. Going from 3 to an out-of-range 5 must
    // replace those bits, not add to them.
    bike_set_stop_wheelies(b, 3);
    EXPECT_EQ(b->aid_flags & 3, 3);
    bike_set_stop_wheelies(b, 5);
    EXPECT_EQ(b->aid_flags & 3, AID_STOP_WHEELIES_DRIVE);
    // Arcade is not a plain non-zero test: 3 switches the flag on and 2 switches it off.
    bike_set_arcade(b, 3);
    EXPECT_TRUE(b->aid_flags & AID_ARCADE);
    bike_set_arcade(b, 2);
    EXPECT_FALSE(b->aid_flags & AID_ARCADE);
}

TEST(bike_setters, sprockets_never_go_below_three_teeth)
{
    bike *b = bare_bike();
    // The final drive is rear teeth over front teeth, and the adjustments add to the model's own
    // 13 and 51. Front 13 - 20 stops at 3, and rear 51 - 60 stops at 3. The last call gives a
    // front of 14, so adjustments start from the model's teeth and do not pile up.
    bike_set_sprocket_adjustments(b, 0, 0);
    EXPECT_FLOAT_EQ(b->final_drive, 51.0f / 13.0f);
    bike_set_sprocket_adjustments(b, -20, 2);
    EXPECT_FLOAT_EQ(b->final_drive, 53.0f / 3.0f);
    bike_set_sprocket_adjustments(b, 1, -60);
    EXPECT_FLOAT_EQ(b->final_drive, 3.0f / 14.0f);
}

TEST(bike_setters, suspension_settings_lie_between_the_row_values)
{
    bike *b = bare_bike();
    // Settings are clamped to 0..1 and then pick a point between the row's two values: 3 and 2 act
    // as 1, -1 acts as 0, and 0.5 lands halfway.
    bike_set_fork_adjustments(b, 3, 0.5f, 2, -1, 1);
    EXPECT_FLOAT_EQ(b->fork_compression, 120.0f);
    EXPECT_FLOAT_EQ(b->fork_rebound, 15.0f);
    EXPECT_FLOAT_EQ(b->fork_spring_rate, 698.8477f);
    EXPECT_FLOAT_EQ(b->fork_preload, 0.0f);
    EXPECT_FLOAT_EQ(b->fork_air_gap, 0.25f);
    bike_set_shock_adjustments(b, 1, -1, 0.5f, 1);
    EXPECT_FLOAT_EQ(b->shock_compression, 800.0f);
    EXPECT_FLOAT_EQ(b->shock_rebound, 0.0f);
    EXPECT_FLOAT_EQ(b->shock_spring_rate, 2217.4976f + 0.5f * (4031.814f - 2217.4976f));
    EXPECT_FLOAT_EQ(b->shock_preload, 0.0275f);
}

TEST(bike_setters, personalities_by_name)
{
    // The reset leaves personality 0, which no case expects, so each check needs its call to have
    // written the field.
    bike *b = bare_bike();
    bike_set_personality(b, "tester");
    EXPECT_EQ(b->personality, 4);
    bike_set_personality(b, "rook");
    EXPECT_EQ(b->personality, 3);
    bike_set_personality(b, "empty");
    EXPECT_EQ(b->personality, 1);
}
