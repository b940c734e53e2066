// frontend/cameras.cpp: where the eye is for each view, and how the channels steer the
// cameras of a rider who is not the player's.
#include "frontend/cameras.h"
#include "core/vec3.h"
#include "core/helpers.h"
#include "frontend/controls.h"
#include "gfx/view_state.h"
#include "frontend/scene.h"
#include "frontend/settings.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "race/race.h"
#include "terrain/terrain.h"
#include <cmath>

// Works out an eye position and a 3x3 orientation for the first-person, chase and free views and
// hands both to scene_draw. The place functions and camera_free_orientation compute without
// drawing, while the draw functions also fill camera.velocity, which is set before scene_draw
// runs. The free camera lives in these globals, which camera_free_control advances one tick at a
// time. A chase camera's yaw, distance and height sit in a chase_state that the caller owns and
// camera_chase_control changes.
float free_camera_position[3] = {0, 10, 0};
float free_camera_yaw = 0.0f;
float free_camera_pitch = 0.0f;
float free_camera_yaw_rate = 0.0f;
float free_camera_pitch_rate = 0.0f;
float free_camera_speed = 0.0f;

// The two ends of a line in the rider body's own axes; the height setting picks the point between
// them, 0 giving EYE_LOW and 1 giving EYE_HIGH.
static const float EYE_LOW[3] = {0.0f, 0.5f, -0.4f};
static const float EYE_HIGH[3] = {0.0f, 1.058383f, -1.1933695f};
static const float CHASE_GROUND_CLEARANCE = 5.0f;
static const float FREE_GROUND_CLEARANCE = 2.0f;
static const float GROUND_RADIUS = 10.0f;

void chase_state_default(chase_state *c)
{
    c->yaw = 0.0f;
    c->distance = 10.0f;
    c->height = 5.0f;
}

// Adds or takes off whole turns until the angle lies in -PI..PI, so 3.5 becomes about -2.78. Both
// ends of the range are left as they are.
static float wrap_angle(float a)
{
    while (a > PI)
        a -= 2 * PI;
    while (a < -PI)
        a += 2 * PI;
    return a;
}


static float ground_under(float x, float z)
{
    // With no height map the ground counts as immeasurably low, so the callers' fmaxf keeps the
    // height they already had.
    if (!track_terrain->heights)
        return -1e30f;
    return terrain_height_smoothed(track_terrain, x, z, GROUND_RADIUS);
}

// The matrix is stored row by row, so each vector goes down a column: right fills elements 0, 3
// and 6.
static void set_columns(float o[9], const float right[3], const float up[3], const float back[3])
{
    for (int r = 0; r < 3; r++) {
        o[r * 3 + 0] = right[r];
        o[r * 3 + 1] = up[r];
        o[r * 3 + 2] = back[r];
    }
}

void camera_first_person_place(dBodyID rider_body, float eye[3], float orientation[9])
{
    // A height setting of 0.5 puts the eye at y = 0.5 + 0.5 * 0.558383, about 0.779, in the
    // rider's axes.
    float h = (float)cfg_first_person_height.value;
    dVector3 world;
    dBodyGetRelPointPos(rider_body, EYE_LOW[0] + h * (EYE_HIGH[0] - EYE_LOW[0]),
                        EYE_LOW[1] + h * (EYE_HIGH[1] - EYE_LOW[1]),
                        EYE_LOW[2] + h * (EYE_HIGH[2] - EYE_LOW[2]), world);
    for (int i = 0; i < 3; i++)
        eye[i] = (float)world[i];
    const dReal *r = dBodyGetRotation(rider_body);
    float a = (float)cfg_first_person_angle.value * PI / 180.0f;
    float c = cosf(a), s = sinf(a);
    // ODE pads each rotation row to four numbers, hence row * 4 on the reading side and row * 3 on
    // the writing side. The up and back columns are turned about the rider's x axis: at 90 degrees
    // back becomes the body's y, so positive angles tip the view downwards.
    for (int row = 0; row < 3; row++) {
        float x = (float)r[row * 4], y = (float)r[row * 4 + 1], z = (float)r[row * 4 + 2];
        orientation[row * 3] = x;
        orientation[row * 3 + 1] = y * c - z * s;
        orientation[row * 3 + 2] = y * s + z * c;
    }
}

void scene_draw_first_person(dBodyID rider_body, int slot)
{
    float eye[3], o[9];
    camera_first_person_place(rider_body, eye, o);
    const dReal *v = dBodyGetLinearVel(rider_body);
    for (int i = 0; i < 3; i++)
        camera.velocity[i] = (float)v[i];
    scene_draw(eye, o, slot);
}

// The direction from the aim to the eye of the player's own chase camera.
static void local_chase_direction(dBodyID frame, float dir[3])
{
    const dReal *r = dBodyGetRotation(frame);
    const dReal *lv = dBodyGetLinearVel(frame);
    // Elements 2 and 10 are the x and z parts of the frame's z axis, which points backwards, so
    // the minus signs give the heading flattened to the horizontal.
    float b[3] = {-(float)r[2], 0.0f, -(float)r[10]};
    float v[3] = {(float)lv[0], 0.0f, (float)lv[2]};
    float s = sqrtf(v[0] * v[0] + v[2] * v[2]);
    float d[3];
    if (cfg_rigid_camera.current == 1 || s < 30.0f) {
        // The blend runs from heading to travel: k is 0 up to speed 10, 0.5 at 20 and 1 at 30,
        // where it meets the branch below without a jump. The velocity is not normalised, so at 20
        // travel already weighs 10 against at most 0.5 for the heading. A rigid camera keeps k at
        // 0.
        float k = cfg_rigid_camera.current == 1 ? 0.0f : clampf((s - 10.0f) * 0.05f, 0.0f, 1.0f);
        for (int i = 0; i < 3; i++)
            d[i] = b[i] + k * (v[i] - b[i]);
    } else {
        for (int i = 0; i < 3; i++)
            d[i] = v[i];
    }
    for (int i = 0; i < 3; i++)
        dir[i] = -d[i];
}

void camera_chase_place(const bike *b, int local, const chase_state *c, const float center[3],
                        float eye[3], float orientation[9])
{
    // The eye is first set out horizontally from the aim, then given its height, and the axes are
    // built last from the final eye, so the view still points at the aim after the ground has
    // pushed the eye up. For the local rider c is not read.
    dBodyID frame = bike_get_frame_body(b);
    dVector3 aim;
    dBodyGetRelPointPos(frame, center[0], center[1], center[2], aim);
    float t[3] = {(float)aim[0], (float)aim[1], (float)aim[2]};
    float dir[3], distance = 10.0f, height = 5.0f;
    if (local) {
        local_chase_direction(frame, dir);
    } else {
        distance = c->distance;
        height = c->height;
        dir[0] = sinf(c->yaw);
        dir[1] = 0.0f;
        dir[2] = cosf(c->yaw);
    }
    // A direction with no length, as from a bike standing on end at rest, falls back to +z so that
    // the eye still stands away from the aim.
    if (!normalise(dir)) {
        dir[0] = dir[1] = 0.0f;
        dir[2] = 1.0f;
    }
    for (int i = 0; i < 3; i++)
        eye[i] = t[i] + distance * dir[i];
    float g = ground_under(eye[0], eye[2]);
    // Height replaces the eye's y outright, so distance is measured along the ground. With the aim
    // at 3 and height 5 the eye is at 8, but over ground at 6 it rises to 11.
    eye[1] = fmaxf(t[1] + height, g + CHASE_GROUND_CLEARANCE);
    float back[3] = {eye[0] - t[0], eye[1] - t[1], eye[2] - t[2]};
    normalise(back);
    // This is world up crossed with back, which keeps the horizon level. It vanishes when the eye
    // is straight above the aim, and the x axis then stands in.
    float right[3] = {back[2], 0.0f, -back[0]};
    if (!normalise(right)) {
        right[0] = 1.0f;
        right[2] = 0.0f;
    }
    float up[3];
    cross(back, right, up);
    normalise(up);
    set_columns(orientation, right, up, back);
}

void scene_draw_chase(const bike *b, int local, const chase_state *c, const float center[3])
{
    float eye[3], o[9];
    camera_chase_place(b, local, c, center, eye, o);
    // The scene is drawn with a camera velocity of zero; the frame's own velocity is stored after
    // the draw, for whatever reads camera next.
    for (int i = 0; i < 3; i++)
        camera.velocity[i] = 0.0f;
    scene_draw(eye, o, -1);
    const dReal *v = dBodyGetLinearVel(bike_get_frame_body(b));
    for (int i = 0; i < 3; i++)
        camera.velocity[i] = (float)v[i];
}

static void free_forward(float f[3])
{
    // Yaw 0 looks along +z and yaw PI/2 along +x; positive pitch looks up.
    f[0] = sinf(free_camera_yaw) * cosf(free_camera_pitch);
    f[1] = sinf(free_camera_pitch);
    f[2] = cosf(free_camera_yaw) * cosf(free_camera_pitch);
}

void camera_free_orientation(float orientation[9])
{
    float f[3];
    free_forward(f);
    float back[3] = {-f[0], -f[1], -f[2]};
    // Right is taken from the yaw alone, so it keeps unit length even at a pitch of PI/2, where
    // the forward direction has no horizontal part left. Being perpendicular to back, it also
    // makes up a unit vector without normalising.
    float right[3] = {-cosf(free_camera_yaw), 0.0f, sinf(free_camera_yaw)};
    float up[3];
    cross(back, right, up);
    set_columns(orientation, right, up, back);
}

void scene_draw_free(void)
{
    float o[9];
    camera_free_orientation(o);
    for (int i = 0; i < 3; i++)
        camera.velocity[i] = 0.0f;
    scene_draw(free_camera_position, o, -1);
}

void camera_chase_control(chase_state *c, const float *channels)
{
    // Full steer turns the camera by 1/1024 of a circle per call. Distance also moves by a fixed
    // step per call, with a floor of 0.25 and no ceiling, whereas height is scaled by the tick
    // length.
    c->yaw = wrap_angle(c->yaw + channels[CHANNEL_STEER] * 2 * PI / 1024);
    if (channels[CHANNEL_THROTTLE] > 0.5f)
        c->distance = fmaxf(c->distance - 1.0f / 64, 0.25f);
    if (channels[CHANNEL_FRONT_BRAKE] > 0.5f)
        c->distance += 1.0f / 64;
    c->height += tick_seconds * channels[CHANNEL_SHIFT];
}

// Moves value toward 0 by step without crossing it.
static float toward_zero(float value, float step)
{
    if (value > 0.0f)
        return fmaxf(value - step, 0.0f);
    return fminf(value + step, 0.0f);
}

// Drops the bike's angular rate when it would carry the camera away from the bike: rate 0.5 with
// error -0.2 gives 0, with error 0.2 it stays 0.5.
static float opposed(float rate, float error) { return rate * error < 0.0f ? 0.0f : rate; }

static void tracking_targets(const bike *viewed, int paused, float *yaw_target, float *pitch_target)
{
    const float dt = tick_seconds;
    dBodyID frame = bike_get_frame_body(viewed);
    const dReal *p = dBodyGetPosition(frame), *v = dBodyGetLinearVel(frame);
    float d0[3], d1[3];
    // d0 points from the camera to the bike now and d1 to where it will be a tick later; the angle
    // between them over dt is the turn rate needed to keep up.
    for (int i = 0; i < 3; i++) {
        d0[i] = (float)p[i] - free_camera_position[i];
        d1[i] = (float)p[i] + (float)v[i] * dt - free_camera_position[i];
    }
    float a0 = atan2f(d0[0], d0[2]), a1 = atan2f(d1[0], d1[2]);
    float e0 = atan2f(d0[1], hypotf(d0[0], d0[2])), e1 = atan2f(d1[1], hypotf(d1[0], d1[2]));
    // Wrapping matters when the bike crosses the -PI/PI seam: from 3.1 to -3.1 is a turn of about
    // 0.08, not -6.2. The clamp holds a close pass to one turn per second, and a paused bike adds
    // no rate.
    float rate = paused ? 0.0f : clampf(wrap_angle(a1 - a0) / dt, -2 * PI, 2 * PI);
    float error = wrap_angle(a0 - free_camera_yaw);
    *yaw_target = opposed(rate, error) + clampf(error, -PI / 2, PI / 2);
    rate = paused ? 0.0f : clampf((e1 - e0) / dt, -2 * PI, 2 * PI);
    error = e0 - free_camera_pitch;
    *pitch_target = error * PI / 4 + opposed(rate, error);
}

void camera_free_control(const float *channels, const bike *viewed, int paused)
{
    const float dt = tick_seconds;
    float yaw_target, pitch_target;
    if (channels[CHANNEL_DAB] > 0.125f && viewed) {
        tracking_targets(viewed, paused, &yaw_target, &pitch_target);
    } else {
        yaw_target = channels[CHANNEL_STEER] * 3 * PI / 8;
        pitch_target = channels[CHANNEL_SHIFT] * PI / 4;
    }
    // Taking the target off, shrinking the difference and adding the target back moves the rate
    // towards it by at most PI * dt, without overshoot. With dt 0.01, rate 0 and target 1, the new
    // rate is about 0.031.
    free_camera_yaw_rate = toward_zero(free_camera_yaw_rate - yaw_target, PI * dt) + yaw_target;
    free_camera_pitch_rate = toward_zero(free_camera_pitch_rate - pitch_target, PI * dt) + pitch_target;
    free_camera_yaw = wrap_angle(free_camera_yaw + free_camera_yaw_rate * dt);
    free_camera_pitch = clampf(free_camera_pitch + free_camera_pitch_rate * dt, -PI / 2, PI / 2);
    if (channels[CHANNEL_THROTTLE] > 0.5f)
        free_camera_speed = fminf(free_camera_speed + 80 * dt, 100.0f);
    if (channels[CHANNEL_FRONT_BRAKE] > 0.5f)
        free_camera_speed = fmaxf(free_camera_speed - 80 * dt, -100.0f);
    // Drag follows the throttle and brake steps, so holding the throttle gains a net 20 per second
    // from rest, and top speed settles at 100 less one tick of drag.
    free_camera_speed = toward_zero(free_camera_speed, 60 * dt);
    // A camera at rest is left exactly where it was put; the ground clearance is applied in the
    // ticks that move it.
    if (fabsf(free_camera_speed) > 0.0001f) {
        float f[3];
        free_forward(f);
        for (int i = 0; i < 3; i++)
            free_camera_position[i] += f[i] * free_camera_speed * dt;
        float g = ground_under(free_camera_position[0], free_camera_position[2]);
        free_camera_position[1] = fmaxf(free_camera_position[1], g + FREE_GROUND_CLEARANCE);
    }
}

void free_camera_above(bike *b)
{
    // Only the position is replaced; the view angles, turn rates and speed carry on.
    const dReal *p = dBodyGetPosition(bike_get_frame_body(b));
    free_camera_position[0] = (float)p[0];
    free_camera_position[1] = (float)p[1] + 5.0f;
    free_camera_position[2] = (float)p[2];
}
