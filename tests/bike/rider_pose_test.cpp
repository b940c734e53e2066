// tests/bike/rider_pose_test.cpp: the drawn rider's skeleton, head and lean back at the bars.
#include "bike/bike_build.h"
#include "bike/rider_pose.h"
#include "bike_fixture.h"
#include <cmath>

static const float PI_F = 3.1415927f;

struct skeleton {
    float positions[RIDER_BONES][3];
    float rotations[RIDER_BONES][9];
};

static skeleton pose_of(const bike *b)
{
    skeleton s;
    for (auto &p : s.positions)
        p[0] = p[1] = p[2] = NAN;
    rider_pose_skeleton(b, s.positions, s.rotations);
    return s;
}

static vec3 axis(const skeleton &s, int bone, int k) { return v3(s.rotations[bone] + 3 * k); }

// Every bone's axes are unit, at right angles and right-handed.
static void expect_rotation(const skeleton &s, int bone)
{
    vec3 x = axis(s, bone, 0), y = axis(s, bone, 1), z = axis(s, bone, 2);
    EXPECT_NEAR(length(x), 1.0f, 1e-4f) << bone;
    EXPECT_NEAR(length(y), 1.0f, 1e-4f) << bone;
    EXPECT_NEAR(dot(x, y), 0.0f, 1e-4f) << bone;
    EXPECT_NEAR(length(cross(x, y) - z), 0.0f, 1e-4f) << bone;
}

static float distance(vec3 a, vec3 b) { return length(a - b); }

struct rider_pose_case : ride_world {};

// The bones sit at the rider's joints, keep the limb lengths, and the hands and feet end at the
// grips and pegs, wherever the bike stands and however it leans.
TEST_F(rider_pose_case, bones_follow_the_bike_and_the_limbs_reach_grips_and_pegs)
{
    bike *b = ride_bike();
    const bike_info *in = &b->info;
    for (auto [heading, lean] : {std::pair{0.0f, 0.0f}, std::pair{1.0f, 0.3f}, std::pair{-2.5f, -0.6f}}) {
        bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, heading, lean, 1.0f);
        b->throttle = 1.0f;
        skeleton s = pose_of(b);
        dBodyID rider = b->bodies[BODY_RIDER], steering = b->bodies[BODY_STEERING];
        vec3 sl = body_point(rider, v3(in->left_shoulder)), sr = body_point(rider, v3(in->right_shoulder));
        vec3 hl = body_point(rider, v3(in->left_hip)), hr = body_point(rider, v3(in->right_hip));
        vec3 gl = body_point(steering, v3(in->left_grip)), gr = body_point(steering, v3(in->right_grip));
        vec3 fl, fr;
        rider_foot_targets(b, &fl, nullptr, &fr, nullptr);
        for (int bone = 0; bone < RIDER_BONES; bone++)
            expect_rotation(s, bone);
        EXPECT_NEAR(distance(v3(s.positions[2]), sl), 0.0f, 1e-4f);
        EXPECT_NEAR(distance(v3(s.positions[3]), sr), 0.0f, 1e-4f);
        EXPECT_NEAR(distance(v3(s.positions[6]), hl), 0.0f, 1e-4f);
        EXPECT_NEAR(distance(v3(s.positions[7]), hr), 0.0f, 1e-4f);
        EXPECT_NEAR(distance(v3(s.positions[8]), (hl + hr) * 0.5f), 0.0f, 1e-4f);
        // Upper arms and thighs end at elbows and knees, one bone length away.
        struct { int upper, lower; float upper_length, lower_length; vec3 end; } limbs[] = {
            {2, 0, in->upper_arm, in->forearm, gl}, {3, 1, in->upper_arm, in->forearm, gr},
            {6, 4, in->thigh, in->shin, fl}, {7, 5, in->thigh, in->shin, fr}};
        for (auto &l : limbs) {
            vec3 root = v3(s.positions[l.upper]), middle = v3(s.positions[l.lower]);
            EXPECT_NEAR(distance(root, middle), l.upper_length, 1e-3f) << l.upper;
            if (distance(root, l.end) < 0.95f * (l.upper_length + l.lower_length)) {
                EXPECT_NEAR(distance(middle, l.end), l.lower_length, 1e-3f) << l.lower << " heading " << heading;
            }
        }
        // The hands lie along the forearms' x axes, the feet along the shins' y axes.
        EXPECT_NEAR(distance(v3(s.positions[0]) - axis(s, 0, 0) * in->forearm, gl), 0.0f, 1e-3f);
        EXPECT_NEAR(distance(v3(s.positions[1]) + axis(s, 1, 0) * in->forearm, gr), 0.0f, 1e-3f);
        EXPECT_NEAR(distance(v3(s.positions[4]) - axis(s, 4, 1) * in->shin, fl), 0.0f, 1e-3f);
        EXPECT_NEAR(distance(v3(s.positions[5]) - axis(s, 5, 1) * in->shin, fr), 0.0f, 1e-3f);
        // Riding, the feet are on the pegs; the knees bend forward, the elbows out and back.
        EXPECT_NEAR(distance(fl, body_point(b->bodies[BODY_FRAME], v3(in->left_foot_peg))), 0.0f, 1e-4f);
        vec3 back = body_to_world(b->bodies[BODY_FRAME], {0, 0, 1});
        vec3 right = body_to_world(b->bodies[BODY_FRAME], {1, 0, 0});
        EXPECT_LT(dot(v3(s.positions[4]) - (hl + fl) * 0.5f, back), 0.0f);
        EXPECT_LT(dot(v3(s.positions[0]) - (sl + gl) * 0.5f, right), 0.0f);
        EXPECT_GT(dot(v3(s.positions[1]) - (sr + gr) * 0.5f, right), 0.0f);
    }
    bike_destroy(b);
}

// Bodies thrown every which way, as in a tumble, and some degenerate places: never a NaN.
TEST_F(rider_pose_case, a_tumbling_rider_never_gives_nan)
{
    bike *b = ride_bike();
    unsigned seed = 12345;
    auto next = [&seed]() { seed = seed * 1103515245u + 12345u; return (float)((seed >> 8) & 0xFFFF) / 65536.0f; };
    for (int trial = 0; trial < 200; trial++) {
        for (dBodyID body : b->bodies) {
            dMatrix3 r;
            dRFromAxisAndAngle(r, next() - 0.5f, next() - 0.5f, next() - 0.5f + 1e-3f, next() * 7.0f);
            dBodySetRotation(body, r);
            float spread = trial % 4 == 0 ? 0.0f : 3.0f;  // sometimes all bodies on one point
            dBodySetPosition(body, FIELD_CENTRE + spread * next(), spread * next(), FIELD_CENTRE + spread * next());
            float fast = trial % 3 == 0 ? 0.0f : 200.0f;
            dBodySetLinearVel(body, fast * (next() - 0.5f), fast * (next() - 0.5f), fast * (next() - 0.5f));
        }
        b->crash_timer = trial % 5 == 0 ? 0 : (int)(next() * 512);
        b->dab_timer = trial % 2 ? next() : 0.0f;
        for (auto &foot : b->foot_position)
            for (float &c : foot)
                c = FIELD_CENTRE + 4.0f * next();
        if (trial % 7 == 0)  // the thrown feet on the hips
            for (int k = 0; k < 2; k++)
                v3_store(b->foot_position[k], body_point(b->bodies[BODY_RIDER], v3(b->info.left_hip)));
        skeleton s = pose_of(b);
        for (int bone = 0; bone < RIDER_BONES; bone++) {
            for (float c : s.positions[bone])
                ASSERT_TRUE(std::isfinite(c)) << "trial " << trial << " bone " << bone;
            for (float c : s.rotations[bone])
                ASSERT_TRUE(std::isfinite(c)) << "trial " << trial << " bone " << bone;
        }
        vec3 head;
        float turn[9];
        rider_aim_head(b, &head, turn);
        ASSERT_TRUE(std::isfinite(head.x) && std::isfinite(head.y) && std::isfinite(head.z));
        for (float c : turn)
            ASSERT_TRUE(std::isfinite(c)) << "trial " << trial;
        rider_lean_back_begin(b);
        body_pose leaned;
        rider_body_pose(b, &leaned);
        rider_lean_back_end();
        for (float c : leaned.rotation)
            ASSERT_TRUE(std::isfinite(c));
    }
    bike_destroy(b);
}

// Pitch of the face (the head's -z axis) below the horizontal, in degrees, and its heading.
static float face_pitch(const float *turn, vec3 *ahead)
{
    vec3 face = {-turn[2], -turn[5], -turn[8]};
    *ahead = normalise({face.x, 0.0f, face.z});
    return std::atan2(-face.y, std::sqrt(face.x * face.x + face.z * face.z)) * 180.0f / PI_F;
}

TEST_F(rider_pose_case, the_head_looks_along_the_motion_and_somewhat_down)
{
    bike *b = ride_bike();
    struct { float heading, speed, pitch; } cases[] = {
        {0.0f, 0.0f, 30.7f}, {0.0f, 60.0f, 26.3f}, {1.2f, 60.0f, 26.3f}, {-2.0f, 0.0f, 30.7f}};
    for (auto &c : cases) {
        bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, c.heading, 0.0f, 1.0f);
        dBodyID rider = b->bodies[BODY_RIDER];
        dBodySetRotation(rider, dBodyGetRotation(b->bodies[BODY_FRAME]));  // upright on the bike
        vec3 forward = body_to_world(rider, {0, 0, -1});
        vec3 v = forward * c.speed;
        dBodySetLinearVel(rider, v.x, v.y, v.z);
        vec3 head, ahead;
        float turn[9];
        rider_aim_head(b, &head, turn);
        EXPECT_NEAR(face_pitch(turn, &ahead), c.pitch, 0.15f) << c.heading << " " << c.speed;
        EXPECT_NEAR(dot(ahead, forward), 1.0f, 1e-4f);
        EXPECT_NEAR(distance(head, body_point(rider, v3(b->info.head_point))), 0.0f, 1e-4f);
        // The rotation's columns are the head's axes: orthonormal and right-handed.
        vec3 x = {turn[0], turn[3], turn[6]}, y = {turn[1], turn[4], turn[7]}, z = {turn[2], turn[5], turn[8]};
        EXPECT_NEAR(dot(x, y), 0.0f, 1e-4f);
        EXPECT_NEAR(length(cross(x, y) - z), 0.0f, 1e-4f);
    }
    bike_destroy(b);
}

// The rider pitches back about his left hip as his shoulders near the bars; the simulated body
// is never moved.
TEST_F(rider_pose_case, a_rider_close_to_the_bars_is_drawn_leaning_back)
{
    bike *b = ride_bike();
    bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, 0.7f, 0.2f, 1.0f);
    const bike_info *in = &b->info;
    dBodyID rider = b->bodies[BODY_RIDER], steering = b->bodies[BODY_STEERING];
    vec3 shoulder = body_point(rider, {0.0f, in->left_shoulder[1], in->left_shoulder[2]});
    vec3 grip_point = {0.0f, in->left_grip[1], in->left_grip[2]};
    vec3 away = body_to_world(rider, {0, 0, -1});
    struct { float distance, angle; } cases[] = {
        {1.5f, 0.0f}, {1.3f, 0.0f}, {1.0f, std::atan(0.375f * 0.25f)}, {0.25f, std::atan(0.375f)},
        {0.0f, std::atan(0.375f)}};
    for (auto &c : cases) {
        // The steering body moved so that its grip point lies the distance ahead of the shoulders.
        vec3 at = shoulder + away * c.distance - body_to_world(steering, grip_point);
        dBodySetPosition(steering, at.x, at.y, at.z);
        body_pose before, leaned, after;
        body_pose_get(rider, &before);
        int leans = rider_lean_back_begin(b);
        rider_body_pose(b, &leaned);
        rider_lean_back_end();
        body_pose_get(rider, &after);
        EXPECT_EQ(leans, c.angle > 0.0f) << c.distance;
        EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
        vec3 up0 = body_pose_vector(&before, {0, 1, 0}), up1 = body_pose_vector(&leaned, {0, 1, 0});
        vec3 back0 = body_pose_vector(&before, {0, 0, 1});
        float angle = std::acos(clampf(dot(up0, up1), -1.0f, 1.0f));
        EXPECT_NEAR(angle, c.angle, 1e-3f) << c.distance;
        if (c.angle > 0.0f) {
            EXPECT_GT(dot(up1, back0), 0.0f);  // back, not forward
        }
        EXPECT_NEAR(distance(body_pose_vector(&leaned, {1, 0, 0}), body_pose_vector(&before, {1, 0, 0})), 0.0f, 1e-5f);
        EXPECT_NEAR(distance(body_pose_point(&leaned, v3(in->left_hip)), body_pose_point(&before, v3(in->left_hip))),
                    0.0f, 1e-4f);
        // While the lean holds, the skeleton follows it.
        rider_lean_back_begin(b);
        skeleton s = pose_of(b);
        rider_lean_back_end();
        vec3 leaned_shoulder = body_pose_point(&leaned, v3(in->left_shoulder));
        EXPECT_NEAR(distance(v3(s.positions[2]), leaned_shoulder), 0.0f, 1e-4f);
    }
    bike_destroy(b);
}
