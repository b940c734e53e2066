// frontend/riding_aids.h: the riding-aid presets, the riding-aid and bike-setup settings, and
// handing them all to the player's bike.
#pragma once
#include "frontend/settings.h"

#include "bike/riding_aid_presets.h"

struct bike;

// In the columns' order of riding_aid_presets.
extern menu_number *const riding_aid_numbers[RIDING_AID_VALUES];

extern menu_number cfg_stability;
extern menu_number cfg_leveling, cfg_roll_damping, cfg_roll_limit_angle, cfg_roll_limit_factor;
extern menu_number cfg_steering_damping, cfg_steering_strength, cfg_max_steering_force;
extern menu_number cfg_direct_steering, cfg_slow_damping_speed, cfg_slow_damping_factor;
extern menu_number cfg_land_damping_falloff, cfg_land_damping_factor;

extern menu_choice cfg_arcade, cfg_front_brake, cfg_rear_brake, cfg_stop_wheelies;
extern menu_choice cfg_auto_shift, cfg_auto_dab, cfg_sticky_dab, cfg_reverse_steering;
extern menu_choice cfg_lean_indicator;
extern const int stop_wheelies_modes[3];  // the bike's wheelie-control mode per entry

extern menu_number cfg_auto_clutch_rpms, cfg_brake_torque, cfg_rear_brake_torque, cfg_max_dab_speed;
extern menu_number cfg_front_sprocket_adjustment, cfg_rear_sprocket_adjustment;
extern menu_number cfg_fork_compression_adjustment, cfg_fork_rebound_adjustment;
extern menu_number cfg_fork_spring_rate_adjustment, cfg_fork_preload_adjustment;
extern menu_number cfg_fork_oil_level_adjustment;
extern menu_number cfg_shock_compression_adjustment, cfg_shock_rebound_adjustment;
extern menu_number cfg_shock_spring_rate_adjustment, cfg_shock_preload_adjustment;
extern menu_number cfg_rider_yspring, cfg_rider_ydamping, cfg_rider_zspring, cfg_rider_zdamping;
extern menu_number cfg_rider_mass_distribution;

// net_no_arcade: set while the joined server forbids arcade physics.
#include "net/net_client.h"

// The twelve riding-aid values blended from the presets for a stability of 0..100; returns
// the lower preset row used.
int config_apply_stability(int stability);
// Every bike-related setting, in the bike's units, through its setters.
void config_apply_to_bike(bike *b);
