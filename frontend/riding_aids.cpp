// frontend/riding_aids.cpp: stability presets, riding-aid and setup settings, the bike's setup.
#include "frontend/riding_aids.h"
#include "core/helpers.h"
#include "frontend/settings_records.h"
#include "bike/bike.h"
#include <cmath>


// The records start at level 5, the preset of the default stability of 100.
menu_number cfg_stability = settings_number("Stability", 100, 1, 0, 100);
// The numbers after each name are the starting value, the step, the lowest and the highest value:
// this one starts at 20 and moves by 1 between 0 and 100. This record and the eleven after it are
// the ones config_apply_stability overwrites.
menu_number cfg_leveling = settings_number("Leveling", 20, 1, 0, 100);
menu_number cfg_roll_damping = settings_number("Roll Damping", 80, 1, 0, 100);
menu_number cfg_roll_limit_angle = settings_number("Roll Limit Angle", 35, 1, 0, 180);
menu_number cfg_roll_limit_factor = settings_number("Roll Limit Factor", 32, 1, 0, 64);
menu_number cfg_steering_damping = settings_number("Steering Damping", 45, 1, 0, 100);
menu_number cfg_steering_strength = settings_number("Steering Strength", 75, 1, 0, 100);
menu_number cfg_max_steering_force = settings_number("Max Steering Force", 400, 5, 0, 1000);
// The fractional steps here and below (0.125, 0.25, 0.0625) are powers of two, so repeated steps
// add up exactly in floating point.
menu_number cfg_direct_steering = settings_number("Direct Steering", 0, 0.125, 0, 1);
menu_number cfg_slow_damping_speed = settings_number("Slow Damping Speed", 40, 1, 0, 100);
menu_number cfg_slow_damping_factor = settings_number("Slow Damping Factor", 2, 0.25, 1, 10);
menu_number cfg_land_damping_falloff = settings_number("Landing Damping Falloff", 0.25, 0.0625, 0, 0.5);
menu_number cfg_land_damping_factor = settings_number("Landing Damping Factor", 2, 0.25, 1, 3);

// Entry k takes column k of riding_aid_presets, so the order must match that table's columns. It
// differs from the declarations above: direct steering comes before the maximum steering force.
menu_number *const riding_aid_numbers[RIDING_AID_VALUES] = {
    &cfg_leveling, &cfg_roll_damping, &cfg_roll_limit_angle, &cfg_roll_limit_factor,
    &cfg_steering_damping, &cfg_steering_strength, &cfg_direct_steering, &cfg_max_steering_force,
    &cfg_slow_damping_speed, &cfg_slow_damping_factor, &cfg_land_damping_falloff,
    &cfg_land_damping_factor,
};

// A label's position is the value the choice stores, and config_apply_to_bike passes that index on
// as 0 or 1. Reordering the labels would change what is set on the bike.
static const char *NO_YES[] = {"No", "Yes"};
static const char *BRAKE_KINDS[] = {"Normal", "Antilock"};
static const char *WHEELIE_KINDS[] = {"No", "Yes", "Front Only"};

menu_choice cfg_arcade = settings_choice("Arcade Physics", NO_YES, 2, 1);
menu_choice cfg_front_brake = settings_choice("Front Brake", BRAKE_KINDS, 2, 1);
menu_choice cfg_rear_brake = settings_choice("Rear Brake", BRAKE_KINDS, 2, 0);
menu_choice cfg_stop_wheelies = settings_choice("Stop Wheelies", WHEELIE_KINDS, 3, 0);
menu_choice cfg_auto_shift = settings_choice("Automatic Shifting", NO_YES, 2, 1);
menu_choice cfg_auto_dab = settings_choice("Dab When Stopped", NO_YES, 2, 1);
// This choice, the reversed steering and the lean indicator are not among the settings
// config_apply_to_bike hands to the bike.
menu_choice cfg_sticky_dab = settings_choice("Sticky Sit/Dab", NO_YES, 2, 0);
menu_choice cfg_reverse_steering = settings_choice("Reversed Steering", NO_YES, 2, 1);
menu_choice cfg_lean_indicator = settings_choice("Lean Indicator", NO_YES, 2, 1);
// The bike's mode for each entry of WHEELIE_KINDS: "No" is 0, "Yes" is 3 and "Front Only" is 2.
// The two arrays must keep the same order and length.
const int stop_wheelies_modes[3] = {0, 3, 2};

menu_number cfg_auto_clutch_rpms = settings_number("Auto Clutch RPMs", 5000, 100, 0, 5000);
menu_number cfg_brake_torque = settings_number("Braking Torque (Front)", 250, 10, 0, 500);
menu_number cfg_rear_brake_torque = settings_number("Braking Torque (Rear)", 250, 10, 0, 500);
menu_number cfg_max_dab_speed = settings_number("Max Dab Speed (MPH)", 20, 1, 10, 20);
menu_number cfg_front_sprocket_adjustment = settings_number("Countershaft Sprocket", 0, 1, -2, 2);
menu_number cfg_rear_sprocket_adjustment = settings_number("Rear Sprocket", 0, 1, -2, 2);
// The fork and shock records hold 0 to 100 with 50 in the middle; damping_factor or fraction_of
// scales them on the way to the bike.
menu_number cfg_fork_compression_adjustment = settings_number("Fork Compression Damping", 50, 1, 0, 100);
menu_number cfg_fork_rebound_adjustment = settings_number("Fork Rebound Damping", 50, 1, 0, 100);
menu_number cfg_fork_spring_rate_adjustment = settings_number("Fork Spring Rate", 50, 1, 0, 100);
menu_number cfg_fork_preload_adjustment = settings_number("Fork Preload", 50, 1, 0, 100);
menu_number cfg_fork_oil_level_adjustment = settings_number("Fork Oil Level", 50, 1, 0, 100);
menu_number cfg_shock_compression_adjustment = settings_number("Shock Compression Damping", 50, 1, 0, 100);
menu_number cfg_shock_rebound_adjustment = settings_number("Shock Rebound Damping", 50, 1, 0, 100);
menu_number cfg_shock_spring_rate_adjustment = settings_number("Shock Spring Rate", 50, 1, 0, 100);
menu_number cfg_shock_preload_adjustment = settings_number("Shock Preload", 50, 1, 0, 100);
menu_number cfg_rider_yspring = settings_number("Rider Vertical Spring", 50, 1, 0, 100);
menu_number cfg_rider_ydamping = settings_number("Rider Vertical Damping", 50, 1, 0, 100);
menu_number cfg_rider_zspring = settings_number("Rider Forward Spring", 50, 1, 0, 100);
menu_number cfg_rider_zdamping = settings_number("Rider Forward Damping", 50, 1, 0, 100);
// Passed to the bike unscaled, unlike the rider's springs and damping; the starting value is also
// the lowest.
menu_number cfg_rider_mass_distribution = settings_number("Rider Mass Distribution", 0.33, 0.01, 0.33, 0.5);

// Blends the two neighbouring preset rows into the twelve riding-aid records, replacing whatever
// was set there by hand, and returns the lower row's index. cfg_stability is neither read nor
// written, and a bike sees the new values only after config_apply_to_bike.
int config_apply_stability(int stability)
{
    // Spreads 0 to 100 over levels 0 to 5, so 20 points make one level: a stability of 50 gives x
    // = 2.5, hence i = 2 and f = 0.5, halfway between rows 2 and 3.
    float x = (float)(stability * 5 * 0.01);
    x = x < 0.0f ? 0.0f : x > 5.0f ? 5.0f : x;
    int i = (int)floorf(x);
    // Row i + 1 is read below, so i must stop one short of the last row. With six levels, a
    // stability of 100 gives i = 4 and f = 1, which is row 5 itself.
    i = i < 0 ? 0 : i > RIDING_AID_LEVELS - 2 ? RIDING_AID_LEVELS - 2 : i;
    float f = x - (float)i;
    for (int k = 0; k < RIDING_AID_VALUES; k++) {
        float low = riding_aid_presets[i][k], high = riding_aid_presets[i + 1][k];
        // The blend is not rounded to the record's step, so a value can lie between two menu
        // steps.
        riding_aid_numbers[k]->value = low + (high - low) * f;
    }
    return i;
}

static float value_of(const menu_number *n) { return (float)n->value; }

// A choice's entry index; a damaged record counts as its first entry.
static int entry_of(const menu_choice *c) { return c->current >= 0 && c->current < c->count ? c->current : 0; }

// Damping adjustments centre on the model's own damping: 50 gives the factor 1.
static float damping_factor(const menu_number *n) { return 0.5f + value_of(n) / 100.0f; }
// Here 50 gives 0.5 where damping_factor gives 1, so the two are not interchangeable.
static float fraction_of(const menu_number *n) { return value_of(n) / 100.0f; }

// Copies the current records into b through its setters, converting units where the menu's differ
// from the bike's. Later changes to a record do not reach b until this runs again.
void config_apply_to_bike(bike *b)
{
    bike_set_leveling(b, value_of(&cfg_leveling));
    bike_set_roll_damping(b, value_of(&cfg_roll_damping));
    // The menu's degrees become radians: 35 gives about 0.611.
    bike_set_roll_limit_angle(b, value_of(&cfg_roll_limit_angle) * PI / 180.0f);
    bike_set_roll_limit_factor(b, value_of(&cfg_roll_limit_factor));
    bike_set_steering_damping(b, value_of(&cfg_steering_damping));
    bike_set_steering_strength(b, value_of(&cfg_steering_strength));
    bike_set_max_steering_force(b, value_of(&cfg_max_steering_force));
    // A nonzero net_no_arcade turns arcade physics off for this bike but leaves the player's own
    // choice as it was.
    bike_set_arcade(b, net_no_arcade ? 0 : entry_of(&cfg_arcade));
    bike_set_front_brake_antilock(b, entry_of(&cfg_front_brake));
    bike_set_rear_brake_antilock(b, entry_of(&cfg_rear_brake));
    // entry_of keeps the index within 0 to 2, so even a damaged record cannot read past the three
    // modes.
    bike_set_stop_wheelies(b, stop_wheelies_modes[entry_of(&cfg_stop_wheelies)]);
    bike_set_auto_shift(b, entry_of(&cfg_auto_shift));
    bike_set_auto_dab(b, entry_of(&cfg_auto_dab));
    bike_set_direct_steering(b, value_of(&cfg_direct_steering));
    bike_set_slow_damping_speed(b, value_of(&cfg_slow_damping_speed));
    bike_set_slow_damping_factor(b, value_of(&cfg_slow_damping_factor));
    bike_set_land_damping_falloff(b, value_of(&cfg_land_damping_falloff));
    bike_set_land_damping_factor(b, value_of(&cfg_land_damping_factor));
    bike_set_auto_clutch_rpms(b, value_of(&cfg_auto_clutch_rpms));
    bike_set_brake_torque(b, value_of(&cfg_brake_torque));
    bike_set_rear_brake_torque(b, value_of(&cfg_rear_brake_torque));
    // Miles per hour to feet per second: 20 becomes about 29.3.
    bike_set_max_dab_speed(b, value_of(&cfg_max_dab_speed) * 22.0f / 15.0f);
    bike_set_sprocket_adjustments(b, value_of(&cfg_front_sprocket_adjustment),
                                  value_of(&cfg_rear_sprocket_adjustment));
    // The two damping values go in as factors from 0.5 to 1.5, the spring rate, preload and oil
    // level as fractions from 0 to 1. The shock follows the same split.
    bike_set_fork_adjustments(b, damping_factor(&cfg_fork_compression_adjustment),
                              damping_factor(&cfg_fork_rebound_adjustment),
                              fraction_of(&cfg_fork_spring_rate_adjustment),
                              fraction_of(&cfg_fork_preload_adjustment),
                              fraction_of(&cfg_fork_oil_level_adjustment));
    bike_set_shock_adjustments(b, damping_factor(&cfg_shock_compression_adjustment),
                               damping_factor(&cfg_shock_rebound_adjustment),
                               fraction_of(&cfg_shock_spring_rate_adjustment),
                               fraction_of(&cfg_shock_preload_adjustment));
    bike_set_rider_springs(b, fraction_of(&cfg_rider_yspring), fraction_of(&cfg_rider_zspring));
    // The rider's damping is a plain fraction, so 50 gives 0.5 here and not the factor 1 of the
    // fork and shock. Vertical comes before forward in both rider calls.
    bike_set_rider_damping(b, fraction_of(&cfg_rider_ydamping), fraction_of(&cfg_rider_zdamping));
    bike_set_rider_mass_distribution(b, value_of(&cfg_rider_mass_distribution));
}
