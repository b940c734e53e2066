// bike/dab.cpp
#include "bike/dab.h"
#include "core/helpers.h"
#include "bike/contacts.h"
#include "bike/dynamics.h"
#include "bike/physics_world.h"
#include "track/lap_structure.h"
#include "terrain/terrain.h"


// Steadies a slow bike as if the rider had a foot down, and moves the feet of a thrown rider. In
// bike_dab_stabilise a stopped, leaning bike may be turned by dab_pivot; otherwise upright_assist
// pushes the frame back, by an amount that depends on bike_lean_allowance and the steering.
// bike_dab_stabilise and crashed_feet_tick share dab_timer: the first raises it and the second
// lowers it.
float bike_lean_allowance(const bike *b, float d, int power)
{
    float md2 = b->max_dab_speed * b->max_dab_speed, lim = b->roll_limit_angle;
    const float base2 = DAB_BASE_SPEED * DAB_BASE_SPEED;
    if (d <= 0.0f)
        return 0.0f;
    if (d >= md2)
        return TWO_PI;
    if (d <= base2) {
        // A higher power brings the allowance near the limit sooner: at a tenth of md2, q is 0.9,
        // so power 4 gives 0.34 of lim and power 32 gives 0.97.
        float q = 1.0f - clampf(d / md2, 0.0f, 1.0f), p = 1.0f;
        for (int k = 0; k < power; k++)
            p *= q;
        return lim * (1.0f - p);
    }
    return lim + clampf((d - base2) / (md2 - base2), 0.0f, 1.0f) * (TWO_PI - lim);
}

static int finished_flag(bike *b) { return b->finished; }
static bike_finished_query finished_query = finished_flag;

void bike_set_finished_query(bike_finished_query q) { finished_query = q ? q : finished_flag; }

static int touches(const wheel *w) { return w->contact_depth > 0.0f; }

// Lifts the stopped bike on the foot and turns it towards where the rider goes next.
// 1 when the pivot took the whole tick.
static int dab_pivot(bike *b)
{
    // Storing the answer keeps bike_dab_stabilise from trying the pivot again while finished stays
    // set.
    if (finished_query(b)) {
        b->finished = 1;
        return 0;
    }
    if (!(b->aid_flags & AID_AUTO_DAB) || b->back_up > 0.125f)
        return 0;
    dBodyID frame = b->bodies[BODY_FRAME];
    vec3 d = dab_line_target(b, 0) - body_position(frame);
    vec3 back = frame_back(b);
    float bx = back.x, bz = back.z, bb = bx * bx + bz * bz;
    // With the nose almost straight up or down there is no heading to turn from, and the divisions
    // below would blow up.
    if (bb <= 1.0f / 1024.0f)
        return 0;
    float l = std::sqrt(bb);
    bx /= l;
    bz /= l;
    float r = d.x * bx + d.z * bz;   // positive: the target lies behind
    float k = d.x * bz - d.z * bx;   // sideways offset
    float omega = b->bump_timer < 0.0f ? PI : PI / 2.0f;
    float turn = k >= 0.0f ? -omega : omega;
    float full = 320.0f * b->total_mass;
    // A target behind, or more than about 14 degrees to the side, gets the full motor force. One
    // 10 ahead and 1 aside gives 1 / 2.5, so 40 percent, and upright_assist still runs.
    if (r >= 0.0f || std::fabs(k) >= -r / 4.0f) {
        body_world_motor(frame, {0.0f, 1.0f, 0.0f}, turn, full);
        wheel *wheels[2] = {&b->front_wheel, &b->rear_wheel};
        for (wheel *w : wheels)
            if (touches(w))
                dBodyAddForce(w->body, 0, 32.0f * b->total_mass, 0);
        return 1;
    }
    body_world_motor(frame, {0.0f, 1.0f, 0.0f}, turn, std::fabs(k / (r / 4.0f)) * full);
    return 0;
}

// Works as a switch on the roll rate: it pushes while the frame rolls upright more slowly than the
// wanted rate h. A push along +x at height 4 turns the frame negatively about z, so g has the
// opposite sign to h.
static void upright_assist(bike *b, float d, float lean)
{
    dBodyID frame = b->bodies[BODY_FRAME];
    float rho = body_from_world(frame, body_angular_velocity(frame)).z;
    float abs_lean = std::fabs(lean);
    float h = lean >= 0.0f ? -PI / 8.0f : PI / 8.0f;
    if ((b->aid_flags & AID_AUTO_DAB) && b->bump_timer < 0.0f)
        h *= 3.0f;
    if (abs_lean < PI / 16.0f)
        h *= abs_lean * 16.0f / PI;
    float g = h > 0.0f && rho < h ? -400.0f : h < 0.0f && rho > h ? 400.0f : 0.0f;
    if (abs_lean < PI / 32.0f)
        g *= abs_lean * 32.0f / PI;
    float allowance = 1.25f * bike_lean_allowance(b, d, 32);
    float l = clampf(((h >= 0.0f ? -b->steer : b->steer) - 0.5f) * 2.0f, 0.0f, 1.0f);
    float m = clampf((abs_lean - allowance) / 0.25f, 0.0f, 1.0f);
    // Full strength needs a lean 0.25 rad past the allowance or full steering to the matching
    // side; m = 0.5 with l = 0.5 gives 0.75.
    g *= m + l * (1.0f - m);
    if (g == 0.0f)
        return;
    if (body_to_world(frame, {0.0f, 1.0f, 0.0f}).y >= 0.707f) {
        dBodyAddForceAtRelPos(frame, 0, std::fabs(g) / 8.0f, 0, 0, 4, 0);
        dBodyAddRelForceAtRelPos(frame, g, 0, 0, 0, 4, 0);
    } else {
        dBodyAddForceAtRelPos(frame, 0, std::fabs(g), 0, 0, 4, 0);
    }
}

void bike_dab_stabilise(bike *b)
{
    if (b->crash_timer > 0) {
        b->dab_timer = std::fmin(b->dab_timer + 8.0f * tick_seconds, 1.0f);
        return;
    }
    // low_speed_aids may have raised dab earlier in this tick; bike_dynamics_tick puts the old
    // value back after this call.
    if (b->dab == 0.0f)
        return;
    dBodyID frame = b->bodies[BODY_FRAME];
    if (!touches(&b->front_wheel)) {
        vec3 point, normal;
        float depth;
        if (!sphere_terrain_deepest(track_terrain, body_position(b->bodies[BODY_RIDER]),
                                    b->info.rider_centre[1] + 1.0f, &point, &normal, &depth))
            return;  // the foot cannot reach the ground
    }
    float d = length_sq(body_velocity(frame));
    float m = b->max_dab_speed;
    if (b->bump_timer <= -512.0f && m < 75.0f)
        m = 75.0f;
    if (d > m * m)
        return;
    float lean = body_lean_angle(frame);
    // Above the base speed the foot helps only with both wheels down and a lean of at least 3 PI /
    // 16, about 34 degrees.
    if (d > DAB_BASE_SPEED * DAB_BASE_SPEED &&
        !(touches(&b->front_wheel) && touches(&b->rear_wheel) && std::fabs(lean) >= 0.5890486225480862f))
        return;
    b->dab_timer = std::fmin(b->dab_timer + 8.0f * tick_seconds, 1.0f);
    if ((b->aid_flags & AID_ARCADE) || b->bump_timer > 0.0f)
        return;
    // dab_pivot is tested last because it adds forces and can set finished. Without gates its
    // target could be the frame itself, and r = 0 would start a full turn towards nothing.
    if (d < WALK_SPEED * WALK_SPEED && std::fabs(lean) > PI / 8.0f &&
        std::fabs(lean) < 1.0995574287564276f && dab_course_has_gates() && b->gate_count > 0 &&
        b->finished == 0 && dab_pivot(b))
        return;
    upright_assist(b, d, lean);
}

static void foot_keep_reach(dBodyID rider, vec3 hip, float reach, float *foot, float *velocity)
{
    vec3 d = v3(foot) - hip;
    float l = length(d);
    if (l < reach || l <= 0.0f)
        return;
    vec3 u = d * (1.0f / l);
    v3_store(foot, hip + u * reach);
    vec3 v = v3(velocity);
    // Swaps the foot's speed along the leg for the hip's, so a stretched leg is towed along;
    // motion across the leg stays.
    v = v - u * dot(v, u) + u * dot(body_point_velocity(rider, hip), u);
    v3_store(velocity, v);
}

static void foot_keep_outside_plane(dBodyID rider, vec3 plane_point, vec3 normal, float *foot, float *velocity)
{
    vec3 f = v3(foot);
    float r = dot(normal, f - plane_point);
    if (r >= 0.0f)
        return;
    f = f - normal * r;
    v3_store(foot, f);
    vec3 v = v3(velocity);
    v = v - normal * dot(v, normal) + normal * dot(body_point_velocity(rider, f), normal);
    v3_store(velocity, v);
}

void crashed_feet_tick(bike *b)
{
    // Runs outside a crash too, so against the 8 per second added by bike_dab_stabilise the timer
    // gains 4, and it sinks once that stops.
    b->dab_timer = std::fmax(b->dab_timer - 4.0f * tick_seconds, 0.0f);
    if (b->crash_timer <= 0)
        return;
    const bike_info *i = &b->info;
    dBodyID rider = b->bodies[BODY_RIDER];
    for (int k = 0; k < 2; k++)
        for (int c = 0; c < 3; c++)
            b->foot_position[k][c] += b->foot_velocity[k][c] * tick_seconds;
    vec3 hips[2] = {body_point(rider, v3(i->left_hip)), body_point(rider, v3(i->right_hip))};
    float reach = i->thigh + i->shin;
    vec3 down = body_to_world(rider, {0.0f, -1.0f, 0.0f});
    vec3 plane_point = hips[0] + down;
    for (int k = 0; k < 2; k++) {
        float *foot = b->foot_position[k], *velocity = b->foot_velocity[k];
        velocity[1] -= 32.0f * tick_seconds;
        if (track_terrain && track_terrain->heights) {
            float h = terrain_height_at(track_terrain, foot[0], foot[2]);
            if (foot[1] < h + 0.25f) {
                foot[1] = h + 0.25f;
                velocity[0] = velocity[1] = velocity[2] = 0.0f;
            }
        }
        for (int c = 0; c < 3; c++)
            velocity[c] *= 0.9375f;
        foot_keep_reach(rider, hips[k], reach, foot, velocity);
        // Comes last, so the plane wins where it disagrees with the leg length or the ground.
        foot_keep_outside_plane(rider, plane_point, down, foot, velocity);
    }
}
