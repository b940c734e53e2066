// bike/bike_setters.cpp: controls, setup, riding aids and queries of a bike.
#include "bike/bike.h"
#include "core/helpers.h"
#include "bike/personality.h"
#include "gfx/texture.h"
#include "platform/vorn_log.h"
#include <cstring>

#include "bike/body_query.h"
// Turns requested controls, setup and aids into the values a bike runs on, and answers simple
// questions about its state. A setter clamps or checks its input in most cases and overwrites a
// field, so the last call wins. Suspension, gearing and mass are worked out afresh from the
// figures in b->info, which stay unchanged, so repeated calls do not add up. Mass goes straight to
// the ODE bodies instead of a field, and the aids share the bits of aid_flags.
static float maxf(float a, float b) { return a > b ? a : b; }

// While crash_timer runs, throttle, dab, back_up and lean are stored as 0 whatever is asked.
// Clutch, brakes and steer are still taken.
void bike_set_throttle(bike *b, float x) { b->throttle = b->crash_timer > 0 ? 0.0f : clampf(x, 0, 1); }
void bike_set_clutch(bike *b, float x) { b->clutch = clampf(x, 0, 1); }
void bike_set_front_brake(bike *b, float x) { b->front_brake = clampf(x, 0, 1); }
void bike_set_rear_brake(bike *b, float x) { b->rear_brake = clampf(x, 0, 1); }
void bike_set_steer(bike *b, float x) { b->steer = clampf(x, -1, 1); }
void bike_set_dab(bike *b, float x) { b->dab = b->crash_timer > 0 ? 0.0f : clampf(x, 0, 1); }
void bike_set_back_up(bike *b, float x) { b->back_up = b->crash_timer > 0 ? 0.0f : clampf(x, 0, 1); }
void bike_set_lean(bike *b, float x) { b->lean = b->crash_timer > 0 ? 0.0f : clampf(x, -1, 1); }

// Shifts by one gear on a change of input, not for as long as it is held. From gear 1, the inputs
// 1, 1, 0, 1 end in gear 3 if the ratios are positive: the repeat is ignored, and the 0 makes the
// next 1 count.
void bike_shift(bike *b, int input)
{
    if (b->crash_timer > 0 || input == b->last_shift_input || input < -1 || input > 1)
        return;
    b->last_shift_input = input;
    int g = b->gear + input;
    g = g < 0 ? 0 : g > BIKE_GEARS - 1 ? BIKE_GEARS - 1 : g;
    // A gear without a positive ratio cannot be engaged, so the search walks down to one that has
    // it, or to 0, which is accepted untested. If gear 6 has ratio 0, shifting up from 5 lands
    // back in 5.
    while (g > 0 && b->info.gear_ratios[g] <= 0.0f)
        g--;
    b->gear = g;
}

void bike_set_sprocket_adjustments(bike *b, float front, float rear)
{
    // Each sprocket is held to at least 3 after its adjustment, which keeps the divisor off zero.
    // A rear of 50 and a front of 13 with +1 give 50 / 14 = 3.57.
    b->final_drive = maxf(b->info.rear_sprocket + rear, 3.0f) / maxf(b->info.front_sprocket + front, 3.0f);
}

// Linear from min at 0 to max at 1, and held at the ends outside that: between(40, 60, 0.25) is
// 45.
static float between(float min, float max, float x) { return min + clampf(x, 0, 1) * (max - min); }

void bike_set_fork_adjustments(bike *b, float compression, float rebound, float spring_rate,
                               float preload, float oil_level)
{
    const bike_info *i = &b->info;
    // The damping settings are multipliers from 0 to 2, where 1 keeps the bike_info figure. The
    // other three are positions from 0 to 1 within the bike's own range.
    b->fork_compression = i->fork_compression_damping * clampf(compression, 0, 2);
    b->fork_rebound = i->fork_rebound_damping * clampf(rebound, 0, 2);
    b->fork_spring_rate = between(i->fork_spring_rate_min, i->fork_spring_rate_max, spring_rate);
    b->fork_preload = between(i->fork_preload_min, i->fork_preload_max, preload);
    b->fork_air_gap = between(i->fork_air_gap_min, i->fork_air_gap_max, oil_level);
}

void bike_set_shock_adjustments(bike *b, float compression, float rebound, float spring_rate,
                                float preload)
{
    const bike_info *i = &b->info;
    // Scaled as for the fork: 1 is the bike's own damping, while spring rate and preload run from
    // 0 to 1.
    b->shock_compression = i->shock_compression_damping * clampf(compression, 0, 2);
    b->shock_rebound = i->shock_rebound_damping * clampf(rebound, 0, 2);
    b->shock_spring_rate = between(i->shock_spring_rate_min, i->shock_spring_rate_max, spring_rate);
    b->shock_preload = between(i->shock_preload_min, i->shock_preload_max, preload);
}

void bike_set_rider_springs(bike *b, float vertical, float forward)
{
    b->rider_vertical_spring = clampf(vertical, 0, 1);
    b->rider_forward_spring = clampf(forward, 0, 1);
}

void bike_set_rider_damping(bike *b, float vertical, float forward)
{
    b->rider_vertical_damping = clampf(vertical, 0, 1);
    b->rider_forward_damping = clampf(forward, 0, 1);
}

// Both masses are centred on their body: ODE refuses an off-centre mass. A share that would
// leave a body without mass leaves that body as it was (ODE refuses those too).
void bike_set_rider_mass_distribution(bike *b, float x)
{
    const bike_info *i = &b->info;
    dMass m;
    // x is the rider's share carried by the rider body; the rest rides on the frame. With a rider
    // of 160, a frame of 220 and x = 0.75, the frame body gets 40 + 220 = 260 and the rider body
    // 120, so the total stays 380.
    float frame = (1.0f - x) * i->rider_mass + i->frame_mass;
    if (frame > 0.0f) {
        dMassSetBoxTotal(&m, frame, i->frame_box[0], i->frame_box[1], i->frame_box[2]);
        dBodySetMass(b->bodies[BODY_FRAME], &m);
    }
    float rider = x * i->rider_mass;
    if (rider > 0.0f) {
        // A sphere of radius 1 gives the rider body an inertia of 0.4 times its mass about every
        // axis, whatever the shape used for its collisions.
        dMassSetSphereTotal(&m, rider, 1.0);
        dBodySetMass(b->bodies[BODY_RIDER], &m);
    }
}

// Rows 1 to 4 of the auto pilot's personalities; row 0 ("empty") is never matched.
void bike_set_personality(bike *b, const char *name)
{
    // The search gives a row even for an unknown name, so a miss shows only by comparing names.
    // That row is still stored after the message.
    int row = personality_find(name);
    if (!name || strcmp(personality_of(row)->name, name) != 0)
        vorn_log("auto pilot personality '%s' not found\n", name ? name : "");
    b->personality = row;
}

void bike_set_roll_damping(bike *b, float x) { b->roll_damping = clampf(x, 0, 200); }
void bike_set_leveling(bike *b, float x) { b->leveling = clampf(x, 0, 200); }
void bike_set_roll_limit_factor(bike *b, float x) { b->roll_limit_factor = clampf(x, 0, 64); }
void bike_set_roll_limit_angle(bike *b, float x) { b->roll_limit_angle = clampf(x, 0, PI); }
void bike_set_steering_damping(bike *b, float x) { b->steering_damping = clampf(x, 0, 100); }
void bike_set_steering_strength(bike *b, float x) { b->steering_strength = clampf(x, 0, 200); }
void bike_set_max_steering_force(bike *b, float x) { b->max_steering_force = clampf(x, 0, 1000); }
void bike_set_direct_steering(bike *b, float x) { b->direct_steering = clampf(x, 0, 1); }
void bike_set_slow_damping_speed(bike *b, float x) { b->slow_damping_speed = clampf(x, 0, 100); }
// The factor starts at 1, not 0: a request of 0 is stored as 1.
void bike_set_slow_damping_factor(bike *b, float x) { b->slow_damping_factor = clampf(x, 1, 10); }
void bike_set_land_damping_falloff(bike *b, float x) { b->land_damping_falloff = clampf(x, 0, 1); }
void bike_set_land_damping_factor(bike *b, float x) { b->land_damping_factor = clampf(x, 1, 3); }
void bike_set_auto_clutch_rpms(bike *b, float x) { b->auto_clutch_rpm = clampf(x, 0, 5000); }
// Sets the front brake only; the rear has its own setter below.
void bike_set_brake_torque(bike *b, float x) { b->front_brake_torque = clampf(x, 0, 500); }
void bike_set_rear_brake_torque(bike *b, float x) { b->rear_brake_torque = clampf(x, 0, 500); }

void bike_set_max_dab_speed(bike *b, float x)
{
    // Stays at least 1 above DAB_BASE_SPEED, so the span between the two speeds is never zero or
    // negative.
    b->max_dab_speed = clampf(x, DAB_BASE_SPEED + 1.0f, DAB_BASE_SPEED + 15.0f);
}

static void set_aid_bits(bike *b, uint8_t bits, int on)
{
    b->aid_flags = (uint8_t)(on ? b->aid_flags | bits : b->aid_flags & ~bits);
}

void bike_set_stop_wheelies(bike *b, int mode)
{
    // Bit 0 of mode switches the drive aid and bit 1 the brake aid: 3 turns both on, 2 only the
    // brake one, 0 both off.
    set_aid_bits(b, AID_STOP_WHEELIES_DRIVE, mode & 1);
    set_aid_bits(b, AID_STOP_WHEELIES_BRAKE, mode & 2);
}

// Only the lowest bit of on counts in these switches, so 2 turns an aid off.
void bike_set_front_brake_antilock(bike *b, int on) { set_aid_bits(b, AID_ANTILOCK_FRONT, on & 1); }
void bike_set_rear_brake_antilock(bike *b, int on) { set_aid_bits(b, AID_ANTILOCK_REAR, on & 1); }
void bike_set_auto_shift(bike *b, int on) { set_aid_bits(b, AID_AUTO_SHIFT, on & 1); }
void bike_set_auto_dab(bike *b, int on) { set_aid_bits(b, AID_AUTO_DAB, on & 1); }
void bike_set_arcade(bike *b, int on) { set_aid_bits(b, AID_ARCADE, on & 1); }

dBodyID bike_get_frame_body(const bike *b) { return b->bodies[BODY_FRAME]; }
dBodyID bike_get_rider_body(const bike *b) { return b->bodies[BODY_RIDER]; }
int bike_get_gear(const bike *b) { return b->gear; }
float bike_get_clutch(const bike *b) { return b->clutch; }
float bike_throttle(const bike *b) { return b->throttle; }
// From radians per second to turns per minute, a factor of 60 / (2 pi): 100 rad/s is about 955
// rpm.
float bike_get_rpm(const bike *b) { return (float)(b->engine_speed * 9.549296585513721); }
const char *bike_get_model_name(const bike *b) { return b->info.name; }
const char *bike_get_number(const bike *b) { return b->number; }
int bike_is_two_stroke(const bike *b) { return b->info.two_stroke; }
const char *bike_get_bike_texture_name(const bike *b) { return texture_name((int)b->bike_texture); }
const char *bike_get_wheel_texture_name(const bike *b) { return texture_name((int)b->wheel_texture); }
const char *bike_get_head_texture_name(const bike *b) { return texture_name((int)b->head_texture); }
const char *bike_get_rider_texture_name(const bike *b) { return texture_name((int)b->rider_texture); }
// A crash stops counting here once the bike has finished.
int bike_is_crashed_unfinished(const bike *b) { return b->crashed != 0 && b->finished == 0; }
