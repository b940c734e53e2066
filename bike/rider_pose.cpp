// bike/rider_pose.cpp
#include "bike/rider_pose.h"
#include "core/helpers.h"
#include "bike/dynamics.h"
#include "terrain/terrain.h"


// The rider body as posed: its simulated pose, or the leaned-back one while a draw holds it.
static const bike *leaned_bike;
// Meaningful only while leaned_bike is set; one bike can hold a lean at a time.
static body_pose leaned_pose;

void body_pose_get(dBodyID body, body_pose *out)
{
    out->position = body_position(body);
    body_orientation(body, out->rotation);
}

vec3 body_pose_vector(const body_pose *p, vec3 v)
{
    const float *r = p->rotation;
    return {r[0] * v.x + r[1] * v.y + r[2] * v.z, r[3] * v.x + r[4] * v.y + r[5] * v.z,
            r[6] * v.x + r[7] * v.y + r[8] * v.z};
}

vec3 body_pose_point(const body_pose *p, vec3 v) { return p->position + body_pose_vector(p, v); }

void rider_body_pose(const bike *b, body_pose *out)
{
    if (leaned_bike == b)
        *out = leaned_pose;
    else
        body_pose_get(b->bodies[BODY_RIDER], out);
}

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
    dBodyID frame = b->bodies[BODY_FRAME];
    body_pose rider;
    rider_body_pose(b, &rider);
    vec3 pl = v3(i->left_foot_peg), pr = v3(i->right_foot_peg);
    float wl = 0.0f, wr = 0.0f;
    if (b->crash_timer > 0) {
        // Feet lifted, spread and back while the rider is off the bike.
        float k = (float)(b->crash_timer < 1 ? 1 : b->crash_timer > 128 ? 128 : b->crash_timer) / 128.0f;
        // Timer 64 gives k = 0.5: no spread, the full 1.75 of lift and two thirds of the back
        // shift. The offsets are along the frame's axes, so they turn with the bike.
        float side = clampf(2.0f * (k - 0.5f), 0.0f, 1.0f) * 0.5f;
        float lift = clampf(2.0f * k, 0.0f, 1.0f) * 1.75f;
        float back = clampf(4.0f * k / 3.0f, 0.0f, 1.0f);
        pl = pl + vec3{-side, lift, back};
        pr = pr + vec3{side, lift, back};
    }
    vec3 fl = body_point(frame, pl), fr = body_point(frame, pr);
    // From 128 on the stored crash positions replace the feet completely, so the dab is skipped.
    if (b->dab_timer != 0.0f && b->crash_timer <= 127) {
        vec3 hl = body_pose_point(&rider, v3(i->left_hip));
        vec3 hr = body_pose_point(&rider, v3(i->right_hip));
        vec3 h = hr - hl;
        vec3 f = -frame_back(b);
        float m = 1.0f - b->dab_timer;
        float lean = body_lean_angle(frame);
        float s = clampf(dot(body_velocity(frame), f) / DAB_BASE_SPEED, 0.0f, 1.0f);
        float q = clampf(std::fabs(lean) * 4.0f / PI, 0.0f, 1.0f);
        // At a standstill and full lean the foot lands 0.625 behind the hip; from DAB_BASE_SPEED
        // on it lands 2.5 ahead.
        vec3 o = f * ((s * 1.25f - 0.25f) * q * 2.5f);  // ahead of the hip when rolling and leaning
        // Negative lean is to the right, so this is the left foot; within 0.1 of upright both feet
        // go down.
        if (lean > -0.1f) {
            vec3 p = hl + h * (q / 2.0f - 0.5f) + o;
            p.y = ground_at(p) + 0.125f;
            // In this branch the clamp comes out as 1, so the weight equals dab_timer: 0.25 moves
            // the foot a quarter of the way to the ground point.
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
        // Timer 96 gives g = 0.5 and 128 gives 1; from 64 down g stays at 1/128.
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

// Treats the limb as a triangle: a is how far along the root-target line the joint lies, h how far
// it stands off that line towards the pole. Two bones of 1 with a target 2 away use a reach of
// 1.9, so a = 0.95 and h is about 0.31. Just the joint is returned; the caller's target is not
// pulled in when it is out of reach.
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
    // Equal bones and a target on the root leave reach at 0, which would divide by zero below.
    if (reach < 1e-4f)
        reach = 1e-4f;
    float a = (reach * reach + l1 * l1 - l2 * l2) / (2.0f * reach);
    float h = std::sqrt(std::fmax(l1 * l1 - a * a, 0.0f));
    vec3 p = pole - root;
    // What remains is the pole's offset at right angles to the limb, the direction to bend in.
    p = p - u * dot(p, u);
    if (length_sq(p) <= 0.0f) {
        // The pole on the limb's line: bend away from the axis u is most unlike.
        p = std::fabs(u.x) < 0.9f ? cross(u, {1.0f, 0.0f, 0.0f}) : cross(u, {0.0f, 1.0f, 0.0f});
    }
    return root + u * a + normalise(p) * h;
}

// The axes go in as rows, whereas a body_pose holds them as columns.
static void bone_store(float positions[][3], float rotations[][9], int bone, vec3 at, vec3 x, vec3 y,
                       vec3 z)
{
    v3_store(positions[bone], at);
    v3_store(rotations[bone], x);
    v3_store(rotations[bone] + 3, y);
    v3_store(rotations[bone] + 6, z);
}

// Bones in world coordinates; a rotation's r0..r2 is the bone's x axis, r3..r5 its y, r6..r8 its z.
static void rider_pose_arms(const bike *b, float positions[][3], float rotations[][9])
{
    const bike_info *i = &b->info;
    body_pose r;
    rider_body_pose(b, &r);
    dBodyID steering = b->bodies[BODY_STEERING];
    vec3 ls = v3(i->left_shoulder), rs = v3(i->right_shoulder);
    vec3 spine = body_pose_vector(&r, {0.0f, ls.y - i->left_hip[1], ls.z - i->left_hip[2]});
    vec3 sl = body_pose_point(&r, ls), sr = body_pose_point(&r, rs);
    vec3 gl = body_point(steering, v3(i->left_grip)), gr = body_point(steering, v3(i->right_grip));
    float higher = sr.y - sl.y;
    vec3 bars = gr - gl;

    // The elbow aims out, down and back from the shoulder; when the right shoulder is the higher
    // one, the left pole drops further, by 1.5 times the difference.
    vec3 pole = body_pose_point(&r, {ls.x - 0.5f, ls.y - (std::fmax(higher, 0.0f) * 1.5f + 1.0f),
                                     ls.z + 2.0f}) - bars;
    vec3 el = limb_solve_two_bone(sl, i->upper_arm, gl, i->forearm, pole);
    // On the left x runs from hand to shoulder, on the right from shoulder to hand, so with the
    // arms out both point to the rider's right.
    vec3 x = normalise(sl - el), z = normalise(cross(x, spine));
    bone_store(positions, rotations, 2, sl, x, cross(z, x), z);
    x = normalise(el - gl);
    // The sign of bars differs between the arms because x does; for forearms reaching forward y
    // then points up on both.
    vec3 y = normalise(cross(-bars, x));
    bone_store(positions, rotations, 0, el, x, y, cross(x, y));

    // With the throttle open the right elbow drops.
    pole = body_pose_point(&r, {rs.x + 0.5f,
                                rs.y - (b->throttle * 0.125f + std::fmax(-higher, 0.0f) * 1.5f + 0.9f),
                                rs.z + 2.0f}) + bars;
    vec3 er = limb_solve_two_bone(sr, i->upper_arm, gr, i->forearm, pole);
    x = normalise(er - sr);
    z = normalise(cross(x, spine));
    bone_store(positions, rotations, 3, sr, x, cross(z, x), z);
    x = normalise(gr - er);
    y = normalise(cross(bars, x));
    bone_store(positions, rotations, 1, er, x, y, cross(x, y));
}

// One leg: the thigh bone at the hip, the shin bone at the knee.
static void pose_leg(const body_pose *r, const bike_info *i, vec3 hip_point, float pole_side, vec3 foot,
                     float weight, vec3 hips, float positions[][3], float rotations[][9], int thigh_bone,
                     int shin_bone)
{
    vec3 hip = body_pose_point(r, hip_point);
    // Knees point forward.
    vec3 pole = body_pose_point(r, {hip_point.x + pole_side, hip_point.y, hip_point.z - 2.0f});
    vec3 knee = limb_solve_two_bone(hip, i->thigh, foot, i->shin, pole);
    vec3 y = normalise(hip - knee), z = normalise(cross(hips, y));
    bone_store(positions, rotations, thigh_bone, hip, cross(y, z), y, z);
    vec3 n = cross(hip - knee, foot - knee);
    // n is the axis the knee really bends about. Weight 0 keeps the hip line and 1 turns the shin
    // fully to n; an almost straight leg has no clear n and keeps the hip line.
    vec3 side = length_sq(n) >= 0.001f ? hips + (n - hips) * weight : hips;
    y = normalise(knee - foot);
    z = normalise(cross(side, y));
    bone_store(positions, rotations, shin_bone, knee, cross(y, z), y, z);
}

static void rider_pose_legs(const bike *b, float positions[][3], float rotations[][9])
{
    const bike_info *i = &b->info;
    body_pose r;
    rider_body_pose(b, &r);
    vec3 hips = body_pose_point(&r, v3(i->right_hip)) - body_pose_point(&r, v3(i->left_hip));
    vec3 fl, fr;
    float wl, wr;
    rider_foot_targets(b, &fl, &wl, &fr, &wr);
    pose_leg(&r, i, v3(i->left_hip), -0.5f, fl, wl, hips, positions, rotations, 6, 4);
    pose_leg(&r, i, v3(i->right_hip), 0.5f, fr, wr, hips, positions, rotations, 7, 5);
}

static void rider_pose_torso(const bike *b, float positions[][3], float rotations[][9])
{
    const bike_info *i = &b->info;
    body_pose r;
    rider_body_pose(b, &r);
    vec3 at = body_pose_point(&r, {0.0f, i->left_hip[1], i->left_hip[2]});
    vec3 x = body_pose_vector(&r, {1.0f, 0.0f, 0.0f});
    vec3 y = normalise(body_pose_point(&r, {0.0f, i->left_shoulder[1], i->left_shoulder[2]}) - at);
    bone_store(positions, rotations, 8, at, x, y, cross(x, y));
}

// The three parts fill bones 0 to 3, 4 to 7 and 8, so both arrays need room for nine. None reads
// what another wrote, which leaves their order free.
void rider_pose_skeleton(const bike *b, float positions[][3], float rotations[][9])
{
    rider_pose_arms(b, positions, rotations);
    rider_pose_legs(b, positions, rotations);
    rider_pose_torso(b, positions, rotations);
}

// Builds a gaze from the rider's motion, limits it and the head's up direction around the torso's
// axes, then makes a rotation of them. Since z points back, look is the reverse of the gaze.
void rider_aim_head(const bike *b, vec3 *position, float rotation[9])
{
    body_pose r;
    rider_body_pose(b, &r);
    vec3 yb = body_pose_vector(&r, {0.0f, 1.0f, 0.0f}), zb = body_pose_vector(&r, {0.0f, 0.0f, 1.0f});
    vec3 v = body_velocity(b->bodies[BODY_RIDER]);
    float back = dot(v, zb);
    // Motion towards the rider's back is removed, so rolling backwards does not turn the head
    // round.
    if (back >= 0.0f)
        v = v - zb * back;
    vec3 d = zb - v;
    float dd = length_sq(d);
    // Below a length of 32 the velocity is scaled down, to half at 16; the factor reaches 1 at 32,
    // so the gaze does not jump there.
    if (dd < 1024.0f) {
        // Slow motion counts less.
        vec3 e = zb - v * (std::sqrt(dd) / 32.0f);
        d.x = e.x;
        d.z = e.z;
    }
    float k = std::sqrt(d.x * d.x + d.z * d.z);
    // A rising back axis means a lowered gaze: the slope falls from 0.6 near k = 0 to 0.25 from 60
    // up, so a faster rider looks further ahead.
    float e = std::fmax((60.0f - k) * k * 0.35f / 60.0f, 0.0f) + 0.25f * k;
    vec3 look = normalise({d.x, e, d.z});
    const float INV = 0.5547002f;  // 1 / sqrt(3.25)
    vec3 a = (yb * 1.5f - zb) * INV, bb = (yb * 1.5f + zb) * INV;
    // The head stays within reach of the neck's rest direction.
    vec3 up = {0.0f, 1.0f, 0.0f};
    float reach = length(up - a);
    if (reach > 0.5f)
        up = a + (up - a) * (0.5f / reach);
    // Triples the part along a, so that the limit around bb is tighter in that direction; the last
    // step takes it back to a third, and an m within the limit becomes look again.
    vec3 m = look + a * (2.0f * dot(look, a));
    reach = length(m - bb);
    if (reach > 0.75f)
        m = bb + (m - bb) * (0.75f / reach);
    m = m - a * ((2.0f / 3.0f) * dot(m, a));
    vec3 x = normalise(cross(up, m)), y = normalise(cross(m, x)), z = normalise(m);
    *position = body_pose_point(&r, v3(b->info.head_point));
    float cols[3][3] = {{x.x, x.y, x.z}, {y.x, y.y, y.z}, {z.x, z.y, z.z}};
    for (int row = 0; row < 3; row++)
        for (int col = 0; col < 3; col++)
            rotation[row * 3 + col] = cols[col][row];
}

int rider_lean_back_begin(const bike *b)
{
    const bike_info *i = &b->info;
    body_pose r;
    // Reads the simulated body, not rider_body_pose, so a lean still held is not added to again.
    body_pose_get(b->bodies[BODY_RIDER], &r);
    vec3 shoulder = body_pose_point(&r, {0.0f, i->left_shoulder[1], i->left_shoulder[2]});
    vec3 grip = body_point(b->bodies[BODY_STEERING], {0.0f, i->left_grip[1], i->left_grip[2]});
    // A distance of 1.25 or more between shoulders and bars gives 0, and 0.25 or less gives 1.
    float w = clampf(1.25f - length(shoulder - grip), 0.0f, 1.0f);
    // Cleared before the test, so a rider too far from the bars also ends an earlier lean.
    leaned_bike = nullptr;
    if (!(w > 0.0f))
        return 0;
    // Pitched back by up to atan 0.375 about the left hip, the x axis kept.
    vec3 hip = body_pose_point(&r, v3(i->left_hip));
    vec3 x = body_pose_vector(&r, {1.0f, 0.0f, 0.0f});
    vec3 y = body_pose_vector(&r, {0.0f, 1.0f, 0.0f}), z = body_pose_vector(&r, {0.0f, 0.0f, 1.0f});
    y = normalise(y + z * (0.375f * w));
    z = cross(x, y);
    y = cross(z, x);
    vec3 axes[3] = {x, y, z};
    for (int col = 0; col < 3; col++) {
        r.rotation[col] = axes[col].x;
        r.rotation[3 + col] = axes[col].y;
        r.rotation[6 + col] = axes[col].z;
    }
    // Moves the body so that the left hip stays where it was; this needs the new rotation already
    // in r.
    r.position = hip - body_pose_vector(&r, v3(i->left_hip));
    leaned_pose = r;
    leaned_bike = b;
    return 1;
}

void rider_lean_back_end(void) { leaned_bike = nullptr; }
