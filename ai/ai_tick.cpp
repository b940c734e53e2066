// ai/ai_tick.cpp: aim point, picking, the start routine and the recovery of a computer rider.
#include "ai/ai_tick.h"
#include "ai/ai_drive.h"
#include "ai/ai_helpers.h"
#include "ai/ai_pick.h"
#include "ai/ai_rest.h"
#include "ai/line_stats.h"
#include "bike/personality.h"
#include "track/racing_lines.h"
#include "bike/bike.h"
#include "bike/dynamics.h"
#include "bike/physics_world.h"
#include "core/random.h"
#include "race/race.h"
#include <cmath>

static const float HORIZON = 60.0f;       // ft: the aim point moves on inside it
static const float LOST_HORIZON = 30.0f;
static const float BACK_STEP_COSINE = -0.5f;  // a path step more than 120 degrees off the heading
static const float REJOIN_FEET = 15.0f;     // a lost rider this near its next path point ...
static const float REJOIN_COSINE = 0.8f;    // ... heading along it (within 37 degrees) ...
static const float REJOIN_SPEED = 5.0f;     // ... and riding, ft/s, races on

static float uniform(void) { return (float)(random_next() & 0x7FFFFFFFu) * (1.0f / 2147483648.0f); }
static int riding(const bike *b) { return b->crash_timer == 0; }

static void advance_aim(bike *b)
{
    int n = ai_path_length(b);
    if (b->followed_point < 0 || b->followed_point >= n)
        return;
    const line_point *f = ai_path_point(b, b->followed_point);
    vec3 pos = body_position(b->bodies[BODY_FRAME]);
    float dx = f->x - pos.x, dz = f->z - pos.z;
    float d = std::sqrt(dx * dx + dz * dz);
    float h = b->ai_mode == 3 ? LOST_HORIZON : HORIZON;
    if (d >= h)
        return;
    if (d > 4.0f && b->followed_point > 0) {
        // A step that runs back against the heading (the far leg of a hairpin) is not passed
        // from afar. One across it is: the aim stood still at every right-angled corner
        // until the rider had turned, and riders queueing into one counted as lost.
        const line_point *prev = ai_path_point(b, b->followed_point - 1);
        float sx = f->x - prev->x, sz = f->z - prev->z;
        vec3 fw = ai_frame_forward(b);
        float step = std::sqrt(sx * sx + sz * sz);
        if (step > 1.0f && sx * fw.x + sz * fw.z < BACK_STEP_COSINE * step)
            return;
    }
    b->followed_point++;
    b->ai_progress_tick = race_tick;
    if (b->followed_point >= n) {
        b->followed_path.count = 0;
        b->followed_point = 0;
    }
    if (b->ai_mode > 0)
        b->ai_mode--;
}

static void hold(bike *b)
{
    b->dab = riding(b) ? 1.0f : 0.0f;
    b->aid_flags &= (uint8_t)~AID_AUTO_SHIFT;
    b->clutch = 0.0f;
    b->front_brake = b->rear_brake = 1.0f;
    b->steer = 0.0f;
    b->gear = ai_has_second_gear(b) ? 1 : 0;
}

int ai_start_procedure(bike *b)
{
    float t = (float)race_tick * tick_seconds;
    float t0 = (float)race_start_tick * tick_seconds;
    float tp = (float)race_prestart_ticks * tick_seconds;
    float &R = b->reaction_time;
    if (R == 0.0f)
        R = 2.0f * uniform();
    if (t < tp) {
        // Revving in bursts while the riders wait for the pre-start.
        hold(b);
        if (R < 0.0f) {
            b->throttle = riding(b) ? 1.0f : 0.0f;
            if (t > -R) {
                float pause = t + 2.0f + 0.5f * uniform();
                R = pause < tp ? pause : tp;
            }
        } else {
            b->throttle = 0.0f;
            if (t > R)
                R = -(t + 0.25f + 0.5f * uniform());
        }
        return 1;
    }
    if (R <= tp)
        R = tp + 0.125f + 0.375f * uniform();
    if (R < t0) {
        if (t < R) {
            hold(b);
            b->throttle = 0.0f;
            return 1;
        }
        const personality *p = personality_of(b->personality);
        R = t0 + p->reaction_min + (p->reaction_max - p->reaction_min) * uniform();
    }
    if (t < R) {
        hold(b);
        b->throttle = riding(b) ? 1.0f : 0.0f;
        return 1;
    }
    if (t < R + 2.0f) {
        ai_launch_ramp(b, t - R);
        return 1;
    }
    return 0;
}

static int jump_within(const bike *b, int from, int count)
{
    int n = ai_path_length(b);
    for (int j = from; j < from + count && j + 1 < n; j++)
        if (line_point_airborne(ai_path_point(b, j)) && line_point_airborne(ai_path_point(b, j + 1)))
            return j;
    return -1;
}

// A recovering rider that rides by the next point of its path and points along the path:
// that point, or -1. One standing there is left to the recovery: held fast by something,
// it would be back on its path and lost again every few seconds, and never walk free.
static int back_on_path(const bike *b)
{
    if (!riding(b) || ai_path_length(b) < 2 ||
        length(body_velocity(b->bodies[BODY_FRAME])) < REJOIN_SPEED)
        return -1;
    int k = ai_nearest_point_ahead(b, 0);
    const line_point *p = ai_path_point(b, k), *q = ai_path_point(b, k + 1);
    vec3 pos = body_position(b->bodies[BODY_FRAME]), fw = ai_frame_forward(b);
    float dx = p->x - pos.x, dz = p->z - pos.z;
    float sx = q->x - p->x, sz = q->z - p->z, step = std::sqrt(sx * sx + sz * sz);
    if (dx * dx + dz * dz >= REJOIN_FEET * REJOIN_FEET || step < 0.1f)
        return -1;
    return (sx * fw.x + sz * fw.z) / step > REJOIN_COSINE ? k : -1;
}

static void ai_recover(bike *b)
{
    int n = ai_path_length(b);
    if ((float)(race_tick - b->ai_progress_tick) * tick_seconds > 40.0f) {
        // A point picked by the clock may lie behind the rider, who would then ride the
        // course backwards; the nearest point ahead puts it back on its way.
        b->ai_mode = 3;
        b->followed_point = n > 0 ? ai_nearest_point_ahead(b, 0) : 0;
        b->ai_progress_tick = race_tick;
    }
    // Back on its path, the rider races on at once. Counting down three aim points at the
    // recovery's walking pace, riders held up in a crowd rode on through it blind to the
    // others, and held up the riders behind them in turn.
    int on = back_on_path(b);
    if (on >= 0) {
        b->ai_mode = 0;
        b->followed_point = on;
        b->ai_progress_tick = race_tick;
        ai_drive(b);
        return;
    }
    const line_point *f = ai_path_point(b, b->followed_point);
    if (!f)
        return;
    int progress = (int)ai_path_progress(b);
    int J = jump_within(b, progress, 20);
    dBodyID frame = b->bodies[BODY_FRAME];
    vec3 target = {f->x, f->y, f->z};
    if ((float)(race_tick - b->ai_progress_tick) * tick_seconds <= 19.0f) {
        float v = length(body_velocity(frame));
        b->dab = 0.0f;
        float lambda = body_lean_angle(frame);
        vec3 local = body_from_world(frame, target - body_position(frame));
        float x = local.x, z = local.z;
        float a = 0.5f, speed = 15.0f;
        if (v < 10.0f) {
            b->dab = 1.0f;
            a = 1.0f / 6.0f;
            if (std::fabs(lambda) > 1.0f / 6.0f)
                speed = 5.0f;
            // Pushed along on its side, a bike is held against whatever it touches, and the
            // bumps keep the foot from standing it up.
            if (ai_fallen_over(v, lambda))
                speed = 0.0f;
        } else if (v < 20.0f) {
            a = (1.0f / 3.0f + (v - 10.0f) * 0.1f * 2.0f / 3.0f) * 0.5f;
        }
        float lean;
        if (std::fabs(x) <= -z)
            lean = clampf(0.5f * x / z, -a, a);
        else
            lean = x >= 0.0f ? -a : a;
        if (-z < 4.0f * std::fabs(x) || (J >= 0 && J - progress <= 8))
            b->ai_mode = 3;
        vec3 omega = body_from_world(frame, body_angular_velocity(frame));
        float rho = clampf((lean - lambda) * 4.0f, -4.0f, 4.0f);
        b->steer = clampf((omega.z - rho) * 2.0f, -1.0f, 1.0f);
        ai_speed_control(b, v, speed);
        return;
    }
    // Stuck: the rider walks the bike back to its path, once back on it. A thrown rider is
    // left to come to rest first: pulled along, it would never remount, and two such riders
    // drag each other about.
    if (!riding(b)) {
        b->clutch = b->throttle = b->steer = 0.0f;
        b->front_brake = b->rear_brake = 1.0f;
        return;
    }
    dBodyID front = b->front_wheel.body;
    vec3 to = target - body_position(front);
    to.y = 0.0f;
    body_pull_towards(front, 2000.0f, normalise(to) * 5.0f);
    dBodyAddForce(frame, 0.0, 16.0 * b->total_mass, 0.0);
    dJointID head = b->joints[JOINT_STEERING_HEAD];
    float angle = (float)dJointGetHingeAngle(head), rate = (float)dJointGetHingeAngleRate(head);
    b->steer = clampf(-(angle + rate) * 0.25f, -1.0f, 1.0f);
    b->dab = riding(b) ? 1.0f : 0.0f;
    b->clutch = b->throttle = b->front_brake = b->rear_brake = 0.0f;
}

void ai_tick(bike *b)
{
    if (b->personality == 0)
        return;
    // The automatic dab too: on the foot, a bike standing up after a throw is turned towards
    // the rider's line, along which it races on at once; without it the rider rode the
    // recovery's slow circles back onto its line, about 3 s a throw.
    b->aid_flags |= AID_STOP_WHEELIES_DRIVE | AID_STOP_WHEELIES_BRAKE | AID_ANTILOCK_FRONT |
                    AID_ANTILOCK_REAR | AID_AUTO_SHIFT | AID_AUTO_DAB;
    advance_aim(b);
    int v = line_segment_index(b->ai_segment);
    const line_slot *slots = line_segment_slots(v);
    // Still riding when the results were made final (stuck until the race ended without it,
    // then free), the rider pulls off as at a finish once it rides its way again: kept to its
    // laps, it rode them for ever among the riders at rest. Its spot lies on the line it rides,
    // or with that line nearly done on the next.
    int pull_off = ai_done_racing(b) && !b->rest_sought && b->ai_mode == 0 && riding(b);
    if (b->followed_point >= ai_path_length(b) - 10 && slots && !b->rest_sought) {
        int any = 0;
        for (int i = 0; i < LINE_SLOTS && !any; i++)
            any = slots[i].point_count > 0;
        if (any && ai_pick_line(b) >= 0 && pull_off)
            ai_rest_begin(b);
    } else if (pull_off) {
        ai_rest_begin(b);
    }
    if (b->rest_sought)
        ai_rest_retry(b);
    if (b->rest_sought && ai_rest_hold(b))
        return;
    if (b->followed_point >= ai_path_length(b)) {
        b->throttle = b->clutch = 0.0f;
        b->front_brake = b->rear_brake = 1.0f;
        b->steer = 0.0f;
        b->dab = 1.0f;
        return;
    }
    if (race_tick < race_start_tick + (int)(5.0f / tick_seconds) && ai_start_procedure(b))
        return;
    if (b->ai_mode == 0)
        ai_drive(b);
    else
        ai_recover(b);
}
