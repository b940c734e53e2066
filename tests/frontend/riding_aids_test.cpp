// tests/frontend/riding_aids_test.cpp: the stability presets and the setup handed to a real bike.
#include "frontend/riding_aids.h"
#include "bike/bike.h"
#include "bike/bike_build.h"
#include "bike/physics_world.h"
#include "platform/vorn_window.h"
#include "race/race.h"
#include "tests/display_fixture.h"
#include "tests/test_env.h"
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

// Checks how a stability level from 0 to 100 becomes riding aid settings, and how those settings
// become the fields and flag bits of a bike. The first two tests work on the settings alone; the
// others use a fixture that creates a real bike, change the settings and then apply them to it.
// The settings are globals, so a test has to set them before it applies them, and the values it
// leaves alone are expected to be at their defaults.
TEST(riding_aids, stability_levels_give_the_preset_rows)
{
    // The preset rows stand 20 levels apart, and row is the lower of the two being blended. Level
    // 90 lies half-way between rows 4 and 5, so roll damping is 77.5 and direct steering 0.5.
    // Level 100 still returns 4, with the blend fully at row 5, and levels outside 0 to 100 are
    // clamped.
    struct {
        int stability;
        int row;
        float leveling, roll_damping, roll_limit_angle, roll_limit_factor, direct_steering;
        float slow_damping_factor, land_damping_falloff, land_damping_factor;
    } cases[] = {
        {100, 4, 20, 80, 35, 32, 0, 2, 0.25f, 2},
        {0, 0, 20, 40, 90, 0, 1, 1, 0, 1},
        {20, 1, 20, 50, 45, 5, 1, 1, 0.125f, 1.5f},
        {30, 1, 20, 55, 45, 7.5f, 1, 1.25f, 0.1875f, 1.75f},  // half-way between rows 1 and 2
        {50, 2, 20, 65, 42.5f, 21, 1, 1.75f, 0.25f, 2},
        {90, 4, 20, 77.5f, 35, 32, 0.5f, 2, 0.25f, 2},
        {-20, 0, 20, 40, 90, 0, 1, 1, 0, 1},   // below the table: level 0
        {250, 4, 20, 80, 35, 32, 0, 2, 0.25f, 2},
    };
    for (auto &c : cases) {
        EXPECT_EQ(config_apply_stability(c.stability), c.row) << c.stability;
        EXPECT_FLOAT_EQ((float)cfg_leveling.value, c.leveling) << c.stability;
        EXPECT_FLOAT_EQ((float)cfg_roll_damping.value, c.roll_damping) << c.stability;
        EXPECT_FLOAT_EQ((float)cfg_roll_limit_angle.value, c.roll_limit_angle) << c.stability;
        EXPECT_FLOAT_EQ((float)cfg_roll_limit_factor.value, c.roll_limit_factor) << c.stability;
        EXPECT_FLOAT_EQ((float)cfg_direct_steering.value, c.direct_steering) << c.stability;
        // The next four settings are the same at every level, so they are checked against
        // constants and have no column in the table.
        EXPECT_FLOAT_EQ((float)cfg_steering_damping.value, 45) << c.stability;
        EXPECT_FLOAT_EQ((float)cfg_steering_strength.value, 75) << c.stability;
        EXPECT_FLOAT_EQ((float)cfg_max_steering_force.value, 400) << c.stability;
        EXPECT_FLOAT_EQ((float)cfg_slow_damping_speed.value, 40) << c.stability;
        EXPECT_FLOAT_EQ((float)cfg_slow_damping_factor.value, c.slow_damping_factor) << c.stability;
        EXPECT_FLOAT_EQ((float)cfg_land_damping_falloff.value, c.land_damping_falloff) << c.stability;
        EXPECT_FLOAT_EQ((float)cfg_land_damping_factor.value, c.land_damping_factor) << c.stability;
    }
}

TEST(riding_aids, the_records_start_at_the_preset_of_stability_100)
{
    // Copied out first, because applying a level overwrites the settings. This needs the records
    // to be untouched when the test begins.
    float start[RIDING_AID_VALUES];
    for (int k = 0; k < RIDING_AID_VALUES; k++)
        start[k] = (float)riding_aid_numbers[k]->value;
    config_apply_stability(100);
    for (int k = 0; k < RIDING_AID_VALUES; k++)
        EXPECT_EQ(start[k], riding_aid_presets[5][k]) << riding_aid_numbers[k]->label;
}

struct riding_aids_bike : ::testing::Test {
    // Stays null when SetUp skips or fails early; GoogleTest still runs TearDown then, which is
    // why it checks before destroying.
    bike *b = nullptr;
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        test_use_game_data();
        ASSERT_NE(shared_gl_window(), nullptr);
        physics_world_open();
        b = bike_create("crf250(2009)", 0, "7", nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(b, nullptr);
    }
    void TearDown() override
    {
        if (b)
            bike_destroy(b);
    }
};

TEST_F(riding_aids_bike, the_settings_reach_the_bike_in_its_units)
{
    // Level 0 gives the roll limit of 90 degrees that is expected below as pi / 2 radians.
    config_apply_stability(0);
    cfg_max_dab_speed.value = 15;
    cfg_stop_wheelies.current = 2;  // "Front Only"
    cfg_front_brake.current = 0;
    cfg_rear_brake.current = 1;
    cfg_auto_shift.current = 0;
    cfg_brake_torque.value = 120;
    cfg_rider_yspring.value = 25;
    cfg_rider_zdamping.value = 100;
    cfg_front_sprocket_adjustment.value = -1;
    cfg_rear_sprocket_adjustment.value = 2;
    cfg_fork_spring_rate_adjustment.value = 0;
    cfg_shock_preload_adjustment.value = 100;
    // Goes through the hook instead of calling config_apply_to_bike as the later tests do, so the
    // hook's connection is covered too.
    race_up.apply_player_settings(b);  // the race reset's way in
    EXPECT_FLOAT_EQ(b->roll_damping, 40);
    EXPECT_NEAR(b->roll_limit_angle, 3.14159265f / 2, 1e-6);
    EXPECT_FLOAT_EQ(b->roll_limit_factor, 0);
    EXPECT_FLOAT_EQ(b->direct_steering, 1);
    EXPECT_FLOAT_EQ(b->land_damping_factor, 1);
    // Speeds are scaled by 22/15, the ratio of feet per second to miles per hour: 15 becomes 22.
    EXPECT_FLOAT_EQ(b->max_dab_speed, 22.0f);
    EXPECT_FLOAT_EQ(b->front_brake_torque, 120);
    EXPECT_FLOAT_EQ(b->auto_clutch_rpm, 5000);
    // Comparing both masked bits with one of them proves that the brake bit is set and the drive
    // bit is clear.
    EXPECT_EQ(b->aid_flags & (AID_STOP_WHEELIES_DRIVE | AID_STOP_WHEELIES_BRAKE), AID_STOP_WHEELIES_BRAKE);
    EXPECT_EQ(b->aid_flags & AID_ANTILOCK_FRONT, 0);
    EXPECT_NE(b->aid_flags & AID_ANTILOCK_REAR, 0);
    EXPECT_EQ(b->aid_flags & AID_AUTO_SHIFT, 0);
    // Neither automatic dabbing nor arcade is set in this test; both bits come from the defaults.
    EXPECT_NE(b->aid_flags & AID_AUTO_DAB, 0);
    EXPECT_NE(b->aid_flags & AID_ARCADE, 0);
    // Rider settings are percentages: 25 becomes 0.25 and 100 becomes 1.
    EXPECT_FLOAT_EQ(b->rider_vertical_spring, 0.25f);
    EXPECT_FLOAT_EQ(b->rider_forward_damping, 1.0f);
    // Adjustments count teeth and are added before dividing: sprockets of 48 and 13 would give 50
    // / 12, not 48 / 13.
    EXPECT_FLOAT_EQ(b->final_drive, (b->info.rear_sprocket + 2) / (b->info.front_sprocket - 1));
    // Spring rate and preload run from the model's minimum at 0 to its maximum at 100.
    EXPECT_FLOAT_EQ(b->fork_spring_rate, b->info.fork_spring_rate_min);
    EXPECT_FLOAT_EQ(b->shock_preload, b->info.shock_preload_max);
    // The middle setting of every damping adjustment is the model's own damping.
    EXPECT_FLOAT_EQ(b->fork_compression, b->info.fork_compression_damping);
    EXPECT_FLOAT_EQ(b->fork_rebound, b->info.fork_rebound_damping);
    EXPECT_FLOAT_EQ(b->shock_compression, b->info.shock_compression_damping);
    EXPECT_FLOAT_EQ(b->shock_rebound, b->info.shock_rebound_damping);
}

TEST_F(riding_aids_bike, a_server_without_arcade_physics_overrules_the_setting)
{
    cfg_arcade.current = 1;
    net_no_arcade = 1;
    config_apply_to_bike(b);
    EXPECT_EQ(b->aid_flags & AID_ARCADE, 0);
    // The bit returns without cfg_arcade being set again, so the server's rule must leave the
    // player's setting alone. Applying to the same bike repeatedly also shows that bits are
    // cleared as well as set.
    net_no_arcade = 0;
    config_apply_to_bike(b);
    EXPECT_NE(b->aid_flags & AID_ARCADE, 0);
    cfg_arcade.current = 0;
    config_apply_to_bike(b);
    EXPECT_EQ(b->aid_flags & AID_ARCADE, 0);
}

TEST_F(riding_aids_bike, stability_100_and_the_defaults_give_the_tuned_bike)
{
    config_apply_stability(100);
    config_apply_to_bike(b);
    EXPECT_FLOAT_EQ(b->roll_damping, 80);
    // 35 degrees, about 0.611 radians.
    EXPECT_NEAR(b->roll_limit_angle, 35 * 3.14159265f / 180, 1e-6);
    EXPECT_FLOAT_EQ(b->roll_limit_factor, 32);
    EXPECT_FLOAT_EQ(b->direct_steering, 0);
    EXPECT_FLOAT_EQ(b->max_dab_speed, 20 * 22.0f / 15.0f);
    EXPECT_NE(b->aid_flags & AID_ANTILOCK_FRONT, 0);
    EXPECT_EQ(b->aid_flags & AID_ANTILOCK_REAR, 0);
    EXPECT_EQ(b->aid_flags & (AID_STOP_WHEELIES_DRIVE | AID_STOP_WHEELIES_BRAKE), 0);
    EXPECT_NE(b->aid_flags & AID_AUTO_SHIFT, 0);
}
