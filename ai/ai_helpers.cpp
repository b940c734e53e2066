// ai/ai_helpers.cpp: geometry and speed routines shared by the auto pilot's driving.
#include "ai/ai_helpers.h"
#include "core/helpers.h"
#include "track/racing_lines.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "race/race.h"
#include <cmath>


static const float FOLLOW_GAP_STANDING = 10.0f;  // ft between frames behind a rider at rest
static const float FOLLOW_GAP_SECONDS = 0.35f;  // and this much more per ft/s of its speed
static const float FOLLOW_TOUCHING = 7.0f;      // ft between frames: nose to tail

static const float FALLEN_LEAN = PI / 6.0f;

static int not_crashed(const bike *b) { return b->crash_timer == 0; }

int ai_fallen_over(float speed, float lean)
{
    return speed < AI_UPRIGHT_SPEED && std::fabs(lean) > FALLEN_LEAN;
}

velocity_frame velocity_frame_of(vec3 v)
{
    float l = length(v);
    if (l <= 0.0f)
        return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    vec3 z = v * (-1.0f / l);
    return {{z.z, 0.0f, -z.x}, {0, 1, 0}, z};
}

int ai_path_length(const bike *b) { return b->followed_path.data ? b->followed_path.count : 0; }

line_point *ai_path_point(const bike *b, int i)
{
    int n = ai_path_length(b);
    if (n <= 0)
        return nullptr;
    i = i < 0 ? 0 : i >= n ? n - 1 : i;
    return (line_point *)b->followed_path.data + i;
}

vec3 ai_frame_forward(const bike *b)
{
    float m[9];
    body_orientation(b->bodies[BODY_FRAME], m);
    return {-m[2], -m[5], -m[8]};
}

int ai_nearest_point_ahead(const bike *b, int from)
{
    int n = ai_path_length(b);
    if (n <= 0)
        return 0;
    from = from < 0 ? 0 : from >= n ? n - 1 : from;
    vec3 pos = body_position(b->bodies[BODY_FRAME]);
    int j = from;
    float best = 0.0f;
    for (int i = from; i < n; i++) {
        const line_point *p = ai_path_point(b, i);
        float dx = p->x - pos.x, dz = p->z - pos.z, d = dx * dx + dz * dz;
        if (i == from || d < best) {
            best = d;
            j = i;
        }
    }
    // On along the path while the rider is already past the point: the aim lies ahead.
    while (j + 1 < n) {
        const line_point *p = ai_path_point(b, j), *q = ai_path_point(b, j + 1);
        if ((p->x - pos.x) * (q->x - p->x) + (p->z - pos.z) * (q->z - p->z) > 0.0f)
            break;
        j++;
    }
    return j;
}

static float along(const line_point *p, vec3 from, vec3 f)
{
    return (p->x - from.x) * f.x + (p->y - from.y) * f.y + (p->z - from.z) * f.z;
}

static const float PATH_STEP_MIN = 0.5f;  // ft: a shorter step gives the path no direction

// The direction of the path from point j to the next, else from the one before; the rider's
// own heading where the path stands still (the waiting on the grid).
static vec3 path_direction(const bike *b, int j, vec3 heading)
{
    int n = ai_path_length(b);
    for (int k = j; k >= j - 1; k--) {
        if (k < 0 || k + 1 >= n)
            continue;
        const line_point *p = ai_path_point(b, k), *q = ai_path_point(b, k + 1);
        vec3 d = {q->x - p->x, q->y - p->y, q->z - p->z};
        float l = length(d);
        if (l >= PATH_STEP_MIN)
            return d * (1.0f / l);
    }
    return heading;
}

// Behind or ahead along the path, not along the rider's heading: a slow rider turned across
// its path would find every point ahead of it to one side, and its progress would jump ahead
// to the aim point, 50 ft on.
float ai_path_progress(const bike *b)
{
    int n = ai_path_length(b);
    if (n <= 0)
        return 0.0f;
    vec3 f = ai_frame_forward(b);
    vec3 pos = body_position(b->bodies[BODY_FRAME]);
    int start = b->followed_point - 1;
    start = start < 0 ? 0 : start >= n ? n - 1 : start;
    int j = start;
    while (j >= 0 && along(ai_path_point(b, j), pos, path_direction(b, j, f)) >= 0.0f)
        j--;
    if (j < 0)
        return 0.0f;
    vec3 t = path_direction(b, j, f);
    float dj = along(ai_path_point(b, j), pos, t);
    if (j + 1 < n) {
        float dn = along(ai_path_point(b, j + 1), pos, t);
        if (dn > 0.0f)
            return (float)(j + 1) + clampf(-dj / (dn - dj), 0.0f, 1.0f);
    }
    return (float)(j + 1);
}

float ai_steer_to_point(const bike *b, vec3 target, float radius, const velocity_frame *axes)
{
    vec3 d = target - body_position(b->bodies[BODY_FRAME]);
    // Double precision: riding straight puts the circle's centre a million feet away.
    double x = dot(d, axes->x), z = -dot(d, axes->z), r = radius;
    if (z <= 0.0)
        return x >= 0.0 ? 10.0f : -10.0f;
    double ex = x - r, ez = z, el = std::sqrt(ex * ex + ez * ez);
    double kx = x, kz = z;
    if (el > 0.0) {
        kx = r + std::fabs(r) * ex / el;
        kz = std::fabs(r) * ez / el;
    }
    double xp = x + 2.0 * (x - kx), zp = z + 2.0 * (z - kz);
    if (std::fabs(xp) < 0.000001)
        xp = xp < 0.0 ? -0.000001 : 0.000001;
    return (float)((xp * xp + zp * zp) / (2.0 * xp));
}

void ai_footprint_corners(vec3 out[4], vec3 centre, const velocity_frame *axes, float x0,
                          float z0, float x1, float z1)
{
    for (int k = 0; k < 4; k++)
        out[k] = centre + axes->x * (k < 2 ? x0 : x1) + axes->z * (k == 0 || k == 3 ? z0 : z1);
}

// The gap kept behind a rider moving at s: a crowd of forty fills a short lap at a fixed
// gap of 20 ft, so the gap shrinks with speed, down to bikes nearly touching at a walk.
static float follow_gap(float s)
{
    return FOLLOW_GAP_STANDING + FOLLOW_GAP_SECONDS * (s > 0.0f ? s : 0.0f);
}

float ai_follow_speed_limit(bike *b, float radius, const velocity_frame *axes, float v,
                            float w, const bike *other)
{
    vec3 own = body_position(b->bodies[BODY_FRAME]);
    vec3 pos = body_position(other->bodies[BODY_FRAME]);
    vec3 vel = body_velocity(other->bodies[BODY_FRAME]);
    float D = length(pos - own);
    vec3 q = pos - (own + axes->x * radius);
    float qq = length_sq(q);
    vec3 u = qq > 0.0f ? vel - q * (dot(vel, q) / qq) : vel;
    float s = dot(u, axes->z) < 0.0f ? length(u) : 0.0f;
    // Its speed round the turn's circle misses one pulling away straight on across the
    // circle: counted as standing it stopped the rider behind dead. Only for one moving
    // away: one crossing towards the follower's path is still a reason to brake.
    vec3 rel = vel - body_velocity(b->bodies[BODY_FRAME]);
    float along = -dot(vel, axes->z);
    if (dot(rel, pos - own) > 0.0f && along > s)
        s = along;
    float g = follow_gap(s);
    if (D >= g && s < w) {
        float k = (v - s) / 5.0f;
        float lost = v * k - 2.5f * k * k;
        float kept = k * s + D;
        float e = lost - kept;
        if (e > -g) {
            for (int i = 0; i < 4; i++)
                b->picked_lines[i] = 0;  // a hindered ride says nothing about its lines
            return w + (s - w) * clampf((e + g) / 3.0f, 0.0f, 1.0f);
        }
        return w;
    }
    if (D < g) {
        // Inside the gap the rider matches the other's speed at the gap and falls back in
        // proportion to how far inside it is. A fixed fraction of the other's speed would
        // slow every rider of a queue more than the one ahead of it, down to a standstill.
        float close = s * clampf((D - FOLLOW_TOUCHING) / (g - FOLLOW_TOUCHING), 0.0f, 1.0f);
        return w < close ? w : close;
    }
    return w;
}

int ai_has_second_gear(const bike *b) { return b->info.gear_ratios[1] > 0.0f; }

void ai_speed_control(bike *b, float v, float w)
{
    int ok = not_crashed(b);
    if (b->rear_wheel.contact_depth > 0.0f) {
        if (v < w - 1.0f) {
            b->throttle = ok ? 1.0f : 0.0f;
            b->front_brake = b->rear_brake = 0.0f;
        } else if (v < w) {
            b->throttle = ok ? w - v : 0.0f;
            b->front_brake = b->rear_brake = 0.0f;
        } else {
            b->throttle = 0.0f;
            b->front_brake = b->rear_brake = clampf(v - w, 0.0f, 1.0f);
        }
        if (b->gear > 0) {
            b->clutch = 1.0f;
        } else {
            float rpm = b->engine_speed * 60.0f / (2.0f * PI);
            float a = b->info.auto_downshift_rpm;
            b->clutch = clampf((rpm - (a - 1000.0f)) / 1000.0f, 0.0f, 1.0f);
        }
        return;
    }
    b->front_brake = b->rear_brake = 0.0f;
    b->clutch = 1.0f;
    dBodyID frame = b->bodies[BODY_FRAME];
    float omega = body_from_world(frame, body_angular_velocity(frame)).x;
    float front_y = body_position(b->front_wheel.body).y;
    float rear_y = body_position(b->rear_wheel.body).y;
    if ((rear_y <= front_y || omega >= 0.0f) && omega >= -PI / 4.0f) {
        b->throttle = 0.0f;
        if (front_y - rear_y > 1.0f && omega >= -PI / 8.0f) {
            b->clutch = 0.0f;
            b->rear_brake = 1.0f;  // the braked rear wheel tips the nose down
        } else {
            b->clutch = 0.125f;
        }
    } else {
        b->throttle = ok ? 1.0f : 0.0f;  // the spinning rear wheel lifts the nose
        b->clutch = 0.125f;
    }
}

float ai_launch_ramp(bike *b, float t)
{
    float p = clampf(4.0f * t, 0.0f, 1.0f);
    if (p < 0.75f) {
        b->aid_flags &= (uint8_t)~AID_AUTO_SHIFT;
        b->gear = ai_has_second_gear(b) ? 1 : 0;
    } else {
        b->aid_flags |= AID_AUTO_SHIFT;
    }
    int ok = not_crashed(b);
    b->throttle = ok ? 1.0f : 0.0f;
    b->dab = ok ? 1.0f - p : 0.0f;
    b->clutch = p;
    b->front_brake = b->rear_brake = b->steer = 0.0f;
    return p;
}
