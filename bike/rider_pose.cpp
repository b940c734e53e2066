// bike/rider_pose.cpp
#include "bike/rider_pose.h"
#include "bike/dynamics.h"
#include "terrain/terrain.h"

static const float PI_F = 3.1415927f;

static float ground_at(vec3 p)
{
    if (!track_terrain || !track_terrain->heights)
        return p.y;
    return terrain_height_at(track_terrain, p.x, p.z);
}

void rider_foot_targets(const bike *b, vec3 *left, float *left_weight, vec3 *right,
                        float *right_weight)
{
    const bike_info *i = &b->info;
    dBodyID frame = b->bodies[BODY_FRAME], rider = b->bodies[BODY_RIDER];
    vec3 pl = v3(i->left_foot_peg), pr = v3(i->right_foot_peg);
    float wl = 0.0f, wr = 0.0f;
    if (b->crash_timer > 0) {
        // Feet lifted, spread and back while the rider is off the bike.
        float k = (float)(b->crash_timer < 1 ? 1 : b->crash_timer > 128 ? 128 : b->crash_timer) / 128.0f;
        float side = clampf(2.0f * (k - 0.5f), 0.0f, 1.0f) * 0.5f;
        float lift = clampf(2.0f * k, 0.0f, 1.0f) * 1.75f;
        float back = clampf(4.0f * k / 3.0f, 0.0f, 1.0f);
        pl = pl + vec3{-side, lift, back};
        pr = pr + vec3{side, lift, back};
    }
    vec3 fl = body_point(frame, pl), fr = body_point(frame, pr);
    if (b->dab_timer != 0.0f && b->crash_timer <= 127) {
        vec3 hl = body_point(rider, v3(i->left_hip)), hr = body_point(rider, v3(i->right_hip));
        vec3 h = hr - hl;
        vec3 f = -frame_back(b);
        float m = 1.0f - b->dab_timer;
        float lean = body_lean_angle(frame);
        float s = clampf(dot(body_velocity(frame), f) / DAB_BASE_SPEED, 0.0f, 1.0f);
        float q = clampf(std::fabs(lean) * 4.0f / PI_F, 0.0f, 1.0f);
        vec3 o = f * ((s * 1.25f - 0.25f) * q * 2.5f);  // ahead of the hip when rolling and leaning
        if (lean > -0.1f) {
            vec3 p = hl + h * (q / 2.0f - 0.5f) + o;
            p.y = ground_at(p) + 0.125f;
            wl = 1.0f - clampf((lean + 0.5f) * 2.5f, 0.0f, 1.0f) * m;
            fl = fl + (p - fl) * wl;
        }
        if (lean < 0.1f) {
            vec3 p = hr + h * (0.5f - q / 2.0f) + o;
            p.y = ground_at(p) + 0.125f;
            wr = 1.0f - clampf((0.5f - lean) * 2.5f, 0.0f, 1.0f) * m;
            fr = fr + (p - fr) * wr;
        }
    }
    if (b->crash_timer > 0) {
        int c = 2 * b->crash_timer - 128;
        float g = (float)(c < 1 ? 1 : c > 128 ? 128 : c) / 128.0f;
        fl = fl + (v3(b->foot_position[0]) - fl) * g;
        fr = fr + (v3(b->foot_position[1]) - fr) * g;
        wl = wr = 1.0f;
    }
    *left = fl;
    *right = fr;
    if (left_weight)
        *left_weight = wl;
    if (right_weight)
        *right_weight = wr;
}

vec3 limb_solve_two_bone(vec3 root, float l1, vec3 target, float l2, vec3 pole)
{
    vec3 d = target - root;
    float dist = length(d);
    vec3 u = dist > 0.0f ? d * (1.0f / dist) : vec3{0.0f, -1.0f, 0.0f};
    // Neither fully straight nor folded past what the two lengths allow: no NaN bones when
    // a tumbling rider's target comes too close.
    float reach = std::fmin(dist, 0.95f * (l1 + l2));
    float fold = std::fabs(l1 - l2);
    if (reach < fold)
        reach = fold;
    if (reach < 1e-4f)
        reach = 1e-4f;
    float a = (reach * reach + l1 * l1 - l2 * l2) / (2.0f * reach);
    float h = std::sqrt(std::fmax(l1 * l1 - a * a, 0.0f));
    vec3 p = pole - root;
    p = p - u * dot(p, u);
    if (length_sq(p) <= 0.0f) {
        // The pole on the limb's line: bend away from the axis u is most unlike.
        p = std::fabs(u.x) < 0.9f ? cross(u, {1.0f, 0.0f, 0.0f}) : cross(u, {0.0f, 1.0f, 0.0f});
    }
    return root + u * a + normalise(p) * h;
}
