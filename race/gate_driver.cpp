// race/gate_driver.cpp: steer towards the next gate (the one after it once close), hold a speed
// that falls with the turn ahead, and wait on the grid until the gates drop.
#include "race/gate_driver.h"
#include "track/lap_structure.h"
#include "race/race.h"
#include "bike/bike.h"
#include "bike/dynamics.h"
#include "bike/physics_world.h"
#include "bike/body_query.h"
#include <cmath>

static const float SLOW_SPEED = 12.0f;    // ft/s at pace 0
static const float FAST_SPEED = 60.0f;    // ft/s at pace 1
static const float LOOK_PAST = 14.0f;     // ft from a gate at which the next one is aimed at
static const float TURN_GAIN = 1.2f;      // wanted yaw rate per radian of heading error
static const float MAX_LEAN = 0.6f;       // rad
static const float LEAN_GAIN = 1.5f;      // steer per radian of lean short of the wanted
static const float LEAN_DAMPING = 0.35f;  // steer per rad/s of leaning
static const float GRAVITY = 32.0f;
static const float STUCK_SPEED = 3.0f;    // ft/s: slower than this while driving on is stuck
static const int STUCK_TICKS = 384;       // 3 s stuck, then walk back
static const int BACK_UP_TICKS = 256;

// Per slot: ticks spent stuck, and ticks left of walking back out of a tangle.
static int stuck_ticks[MAX_RIDERS];
static int back_up_ticks[MAX_RIDERS];
static const float SPEED_GAIN = 0.25f;    // throttle per ft/s below the wanted speed
// A gate wider than this radius spans more than a course (a start pad, its funnel): the
// driver rides straight through it where it is, aiming off the centre by up to the extra.
static const float WIDE_GATE = 20.0f;

static vec3 gate_centre(const timing_gate *g) { return {g->position[0], g->position[1], g->position[2]}; }

// The unit vector along the gate's line, or zero for a gate without a direction.
static vec3 gate_across(const timing_gate *g)
{
    float dx = g->direction[0], dz = g->direction[2], l = std::sqrt(dx * dx + dz * dz);
    return l > 0.0f ? vec3{dz / l, 0.0f, -dx / l} : vec3{0.0f, 0.0f, 0.0f};
}

// The driver's place across the last gate it passed, -1 to 1 of its width, as it passed.
static float gate_share(int crossing, vec3 at)
{
    const timing_gate *last = crossing > 0 ? lap_gate_of_crossing(crossing - 1) : nullptr;
    if (!last || last->radius <= 0.0f)
        return 0.0f;
    return clampf(dot(at - gate_centre(last), gate_across(last)) / last->radius, -1.0f, 1.0f);
}

// Per slot: the crossing whose share across the gate before it is kept, and that share.
static int share_crossing[MAX_RIDERS];
static float share_kept[MAX_RIDERS];

// The point of the gate of the crossing that the driver at `at` aims at. Through a wide gate
// the driver keeps its place across the course: its share of the last gate's width, taken as
// it passed it, is its share of this one's room. Straight across onto a gate that lies turned
// to the way there, every driver of a wide field would aim at the same end of it.
static vec3 gate_point(const bike *b, int crossing, vec3 at)
{
    const timing_gate *g = lap_gate_of_crossing(crossing);
    if (!g)
        return {0.0f, 0.0f, 0.0f};
    vec3 centre = gate_centre(g), across = gate_across(g);
    float room = g->radius - WIDE_GATE;
    int slot = race_slot_valid(b->slot) ? b->slot : 0;
    if (crossing == 0)
        share_crossing[slot] = 0;  // a new race: no share kept
    if (room <= 0.0f || length_sq(across) <= 0.0f)
        return centre;
    if (crossing == 0)
        return centre + across * clampf(dot(at - centre, across), -room, room);
    float share = gate_share(crossing, at);
    if (crossing == b->gate_count) {
        if (share_crossing[slot] != crossing) {
            share_crossing[slot] = crossing;
            share_kept[slot] = share;
        }
        share = share_kept[slot];
    }
    return centre + across * (share * room);
}

// Heading error of the frame towards the point: positive when it lies to the right.
static float heading_error(dBodyID frame, vec3 point)
{
    const dReal *r = dBodyGetRotation(frame);
    vec3 right = {(float)r[0], 0.0f, (float)r[8]};
    vec3 forward = {-(float)r[2], 0.0f, -(float)r[10]};
    vec3 to = point - body_position(frame);
    to.y = 0.0f;
    return std::atan2(dot(to, right), dot(to, forward));
}

// Walks the bike back while turning its nose towards the aim.
static int recover(bike *b, float speed, float error)
{
    int slot = race_slot_valid(b->slot) ? b->slot : 0;
    if (back_up_ticks[slot] > 0) {
        back_up_ticks[slot]--;
        bike_set_throttle(b, 0.0f);
        bike_set_front_brake(b, 0.0f);
        bike_set_rear_brake(b, 0.0f);
        bike_set_steer(b, 0.0f);
        bike_set_back_up(b, 1.0f);
        bike_set_lean(b, clampf(error, -1.0f, 1.0f));
        return 1;
    }
    bike_set_back_up(b, 0.0f);
    bike_set_lean(b, 0.0f);
    stuck_ticks[slot] = speed < STUCK_SPEED && b->crash_timer == 0 ? stuck_ticks[slot] + 1 : 0;
    if (stuck_ticks[slot] < STUCK_TICKS)
        return 0;
    stuck_ticks[slot] = 0;
    back_up_ticks[slot] = BACK_UP_TICKS;
    return 1;
}

static void hold(bike *b)
{
    bike_set_throttle(b, 0.0f);
    bike_set_front_brake(b, 1.0f);
    bike_set_rear_brake(b, 1.0f);
    bike_set_clutch(b, 0.0f);
    bike_set_steer(b, 0.0f);
    bike_set_dab(b, 1.0f);
}

void gate_driver_tick(bike *b, float pace)
{
    bike_set_auto_shift(b, 1);
    bike_set_auto_dab(b, 1);
    if (timing_gate_count <= 0 || race_tick <= race_start_tick || b->finished) {
        hold(b);
        return;
    }
    dBodyID frame = b->bodies[BODY_FRAME];
    int next = b->gate_count;
    vec3 at = body_position(frame);
    vec3 aim = gate_point(b, next, at);
    vec3 to = aim - at;
    if (to.x * to.x + to.z * to.z < LOOK_PAST * LOOK_PAST)
        aim = gate_point(b, next + 1, at);
    float error = heading_error(frame, aim);
    float turn_ahead = std::fabs(heading_error(frame, gate_point(b, next + 1, at)));
    pace = clampf(pace, 0.0f, 1.0f);
    float top = SLOW_SPEED + (FAST_SPEED - SLOW_SPEED) * pace;
    float wanted = top * clampf(1.0f - 0.6f * std::fabs(error) - 0.2f * turn_ahead, 0.3f, 1.0f);
    if (wanted < SLOW_SPEED)
        wanted = SLOW_SPEED;
    float speed = length(body_velocity(frame));
    if (recover(b, speed, error))
        return;
    float gap = wanted - speed;
    bike_set_clutch(b, 1.0f);
    bike_set_dab(b, 0.0f);
    // Steering leans the bike: hold the lean that turns at the wanted rate.
    float lean_wanted = clampf(std::atan(speed * TURN_GAIN * error / GRAVITY), -MAX_LEAN, MAX_LEAN);
    float lean = -body_lean_angle(frame);  // positive leaning right
    const dReal *r = dBodyGetRotation(frame);
    vec3 forward = {-(float)r[2], -(float)r[6], -(float)r[10]};
    float lean_rate = dot(body_angular_velocity(frame), forward);
    bike_set_steer(b, clampf(LEAN_GAIN * (lean_wanted - lean) - LEAN_DAMPING * lean_rate, -1.0f, 1.0f));
    bike_set_throttle(b, clampf(gap * SPEED_GAIN, 0.0f, 1.0f));
    bike_set_front_brake(b, clampf(-gap * 0.08f, 0.0f, 0.6f));
    bike_set_rear_brake(b, clampf(-gap * 0.08f, 0.0f, 0.6f));
}
