// tests/frontend/menus_setup_test.cpp: the setup pages change their settings, hand them to the
// local rider's bike only, and start the binding watch.
#include "../race/race_world.h"
#include "menu_fixture.h"
#include "frontend/controls.h"
#include "frontend/menus_race.h"
#include "frontend/menus_setup.h"
#include "frontend/riding_aids.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "bike/bike.h"
#include "bike/roost_emit.h"
#include <cmath>

struct setup_menus : race_world {
    bike *b = nullptr;
    void SetUp() override
    {
        race_world::SetUp();
        if (IsSkipped())
            return;
        menu_test_bind();
        settings_build_skins();
        b = ride_bike();
        for (int i = 0; i < MAX_RIDERS; i++) {
            bike_slots[i] = nullptr;
            slot_control[i] = CONTROL_ROBOT;
        }
        bike_slots[0] = b;
        slot_control[0] = CONTROL_LOCAL;
        viewed_slot = 0;
    }
    // Opens the page with the highlight on the item.
    void at(int page, int item)
    {
        menu_open(page);
        menu_item = item;
    }
};

TEST_F(setup_menus, stability_applies_the_presets_at_every_integer_change_only)
{
    at(MENU_BIKE_SETUP, 10);
    cfg_stability.value = 50;
    config_apply_stability(51);
    double level_51 = cfg_leveling.value;
    cfg_leveling.value = 7;  // hand-set: the presets overwrite it
    keys({RIGHT});
    EXPECT_EQ(cfg_stability.value, 51);
    EXPECT_EQ(cfg_leveling.value, level_51);
    EXPECT_FLOAT_EQ(b->leveling, (float)level_51);

    // A value inside the same integer applies nothing, even after a hand-set aid.
    cfg_leveling.value = 7;
    cfg_stability.step = 0.25;
    keys({RIGHT});
    EXPECT_EQ(cfg_leveling.value, 7);
    keys({RIGHT, RIGHT});  // 51.75: rounds to 52
    EXPECT_NE(cfg_leveling.value, 7);
    cfg_stability.step = 1;

    // The asterisk opens the stability page and leaves the value.
    at(MENU_BIKE_SETUP, 10);
    double before = cfg_stability.value;
    keys({'*'});
    EXPECT_EQ(menu_screen, MENU_STABILITY);
    EXPECT_EQ(cfg_stability.value, before);
}

TEST_F(setup_menus, bike_settings_reach_the_local_bike_and_not_a_robots)
{
    at(MENU_BIKE_SETUP, 12);  // "Braking Torque (Front)"
    cfg_brake_torque.value = 200;
    keys({RIGHT});
    EXPECT_EQ(cfg_brake_torque.value, 210);
    EXPECT_FLOAT_EQ(b->front_brake_torque, 210);

    at(MENU_STABILITY, 3);  // "Roll Limit Angle" in radians on the bike
    cfg_roll_limit_angle.value = 90;
    keys({RIGHT});
    EXPECT_NEAR(b->roll_limit_angle, 91 * M_PI / 180, 1e-5);

    slot_control[0] = CONTROL_ROBOT;
    at(MENU_BIKE_SETUP, 12);
    keys({RIGHT});
    EXPECT_EQ(cfg_brake_torque.value, 220);
    EXPECT_FLOAT_EQ(b->front_brake_torque, 210);
    at(MENU_SUSPENSION, 16);
    double mass = cfg_rider_mass_distribution.value;
    keys({LEFT});
    EXPECT_NE(cfg_rider_mass_distribution.value, mass);
}

TEST_F(setup_menus, choices_set_the_bikes_aids_and_a_server_can_forbid_arcade)
{
    cfg_arcade.current = 0;
    at(MENU_BIKE_SETUP, 15);
    keys({RIGHT});
    EXPECT_EQ(cfg_arcade.current, 1);
    EXPECT_TRUE(b->aid_flags & AID_ARCADE);
    keys({LEFT});
    net_no_arcade = 1;
    keys({RIGHT});
    EXPECT_EQ(cfg_arcade.current, 1);
    EXPECT_FALSE(b->aid_flags & AID_ARCADE);
    net_no_arcade = 0;

    // "Front Only" brakes wheelies without cutting the drive.
    cfg_stop_wheelies.current = 1;
    at(MENU_BIKE_SETUP, 18);
    keys({RIGHT});
    EXPECT_EQ(cfg_stop_wheelies.current, 2);
    EXPECT_EQ(b->aid_flags & (AID_STOP_WHEELIES_DRIVE | AID_STOP_WHEELIES_BRAKE), AID_STOP_WHEELIES_BRAKE);
}

TEST_F(setup_menus, another_bike_resets_its_graphics_and_appearance_opens_the_chooser)
{
    cfg_bike.current = 0;
    cfg_bike_texture.current = cfg_bike_texture.count - 1;
    net_info_changed = 0;
    at(MENU_BIKE_SETUP, 3);
    keys({RIGHT});
    EXPECT_EQ(cfg_bike.current, 1);
    EXPECT_EQ(cfg_bike_texture.current, 0);
    EXPECT_EQ(net_info_changed, 1);

    at(MENU_BIKE_SETUP, 8);
    keys({ENTER});
    EXPECT_EQ(menu_screen, MENU_CHOOSER);
    EXPECT_EQ(chooser_list, &cfg_bike_texture);
    EXPECT_STREQ(chooser_title, "Choose Bike Graphics");
    EXPECT_EQ(chooser_return_screen, MENU_BIKE_SETUP);
}

TEST_F(setup_menus, a_control_row_starts_the_watch_on_enter_but_not_on_space)
{
    at(MENU_CONTROLS, 1);
    keys({' '});
    EXPECT_EQ(binding_watch_row, nullptr);
    keys({ENTER});
    EXPECT_EQ(binding_watch_row, &cfg_throttle_key);
    controls_watch_end();
    EXPECT_EQ(binding_watch_row, nullptr);
    at(MENU_CONTROLS, 19);
    keys({KEYPAD_ENTER});
    EXPECT_EQ(binding_watch_row, &cfg_console_key);  // "Chat"
    controls_watch_end();
}

TEST_F(setup_menus, graphics_rows_set_their_records_and_roost_density_at_once)
{
    at(MENU_GRAPHICS, 11);
    cfg_roost_density.value = 500;
    keys({RIGHT});
    EXPECT_EQ(cfg_roost_density.value, 510);
    EXPECT_EQ(roost_frequency, 510);
    at(MENU_GRAPHICS, 15);
    cfg_fov.value = 60;
    keys({LEFT});
    EXPECT_EQ(cfg_fov.value, 59);
    at(MENU_GRAPHICS, 0);
    keys({ENTER});
    EXPECT_EQ(menu_screen, MENU_MAIN);
}
