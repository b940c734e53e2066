// tests/frontend/cameras_test.cpp: where each camera puts the eye and where it looks, the
// free camera's speed limits, the projection's extents and the ghost fade.
#include "frontend/cameras.h"
#include "core/helpers.h"
#include "frontend/controls.h"
#include "gfx/view_state.h"
#include "frontend/scene.h"
#include "frontend/settings.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include <cmath>
#include <gtest/gtest.h>

// Places a camera, reads back the eye point and the 3 by 3 orientation, and compares both with
// positions worked out by hand. The body tests share this fixture: a new, unturned ODE body at
// (10, 20, 30), facing -z, which the bike merely points at and TearDown destroys. The world has to
// be opened before the body can be created in it. Settings and free camera values are globals that
// outlast a test, so tests set what they depend on, and the first two put their settings back.
struct camera_body : testing::Test {
    dBodyID body = nullptr;
    bike b{};
    void SetUp() override
    {
        physics_world_open();
        body = dBodyCreate(physics_world);
        dBodySetPosition(body, 10, 20, 30);
        b.bodies[BODY_FRAME] = body;
    }
    void TearDown() override { dBodyDestroy(body); }
};

// Column c of an orientation stored row by row.
static void column(const float o[9], int c, float out[3])
{
    // Column 2, for example, is o[2], o[5] and o[8]: the axis pointing backwards out of the view.
    for (int r = 0; r < 3; r++)
        out[r] = o[r * 3 + c];
}

static void expect_orthonormal(const float o[9])
{
    // Nine dot products: a column with itself must give 1, with a different column 0.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            float a[3], b[3];
            column(o, i, a);
            column(o, j, b);
            EXPECT_NEAR(a[0] * b[0] + a[1] * b[1] + a[2] * b[2], i == j ? 1.0f : 0.0f, 1e-5f);
        }
}

TEST_F(camera_body, first_person_eye_between_its_two_points_and_pitched_by_the_angle)
{
    // A height of 0.5 is the fraction of the way between the two points, so the offsets expected
    // are plain means: y 0.779 and z -0.797.
    cfg_first_person_height.value = 0.5;
    cfg_first_person_angle.value = 0;
    float eye[3], o[9];
    camera_first_person_place(body, eye, o);
    EXPECT_NEAR(eye[0], 10.0f, 1e-5f);
    EXPECT_NEAR(eye[1], 20.0f + (0.5f + 1.058383f) / 2, 1e-5f);
    EXPECT_NEAR(eye[2], 30.0f + (-0.4f - 1.1933695f) / 2, 1e-5f);
    // At 90 degrees column 2, the back axis, becomes (0, 1, 0), so the view looks straight down
    // and its up axis points along -z.
    cfg_first_person_angle.value = 90;
    camera_first_person_place(body, eye, o);
    float up[3], back[3];
    column(o, 1, up);
    column(o, 2, back);
    // Unturned body: the y and z entries of each row turn by the angle.
    EXPECT_NEAR(o[4], 0.0f, 1e-5f);
    EXPECT_NEAR(o[5], 1.0f, 1e-5f);
    EXPECT_NEAR(o[7], -1.0f, 1e-5f);
    expect_orthonormal(o);
    cfg_first_person_angle.value = 0;
    cfg_first_person_height.value = 0;
}

TEST_F(camera_body, the_local_chase_camera_turns_from_the_facing_to_the_travel_with_speed)
{
    const float center[3] = {0, 0, 0};
    chase_state c;
    chase_state_default(&c);
    cfg_rigid_camera.current = 0;
    struct {
        float speed;  // along +x; the bike faces -z
        float eye_x, eye_z;
    } cases[] = {
        {5, 0, 10},  // slow: behind the facing
        {20, -10 * 10 / sqrtf(100.25f), 10 * 0.5f / sqrtf(100.25f)},  // b + (v - b) / 2
        {40, -10, 0},  // fast: behind the travel
    };
    for (auto &k : cases) {
        // Just the velocity is set and no step is run, so the aim stays at (10, 20, 30). At speed
        // 20 the facing (0, 0, -1) and the velocity (20, 0, 0), not normalised, average to (10, 0,
        // -0.5). Ten feet back along that is about (-9.99, 0.50) in x and z.
        dBodySetLinearVel(body, k.speed, 0, 0);
        float eye[3], o[9];
        camera_chase_place(&b, 1, &c, center, eye, o);
        EXPECT_NEAR(eye[0] - 10, k.eye_x, 1e-3f) << k.speed;
        EXPECT_NEAR(eye[2] - 30, k.eye_z, 1e-3f) << k.speed;
        EXPECT_NEAR(eye[1], 25.0f, 1e-4f) << k.speed;  // 5 ft above the aim without ground
        float back[3];
        column(o, 2, back);
        float d[3] = {eye[0] - 10, eye[1] - 20, eye[2] - 30}, n = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(back[i], d[i] / n, 1e-5f);  // it looks at the aim
        expect_orthonormal(o);
    }
    // The body still moves at 40 along +x from the last case, which put the eye at z offset 0, so
    // an offset of 10 here proves the travel is ignored.
    cfg_rigid_camera.current = 1;
    float eye[3], o[9];
    camera_chase_place(&b, 1, &c, center, eye, o);
    EXPECT_NEAR(eye[2] - 30, 10.0f, 1e-4f);  // rigid: always behind the facing
    cfg_rigid_camera.current = 0;
}

TEST_F(camera_body, the_chase_channels_steer_the_camera_of_another_rider)
{
    chase_state c;
    chase_state_default(&c);
    float ch[CONTROL_CHANNELS] = {};
    ch[CHANNEL_STEER] = 256;  // a quarter turn
    camera_chase_control(&c, ch);
    EXPECT_NEAR(c.yaw, PI / 2, 1e-5f);
    // Steering is cleared so that the thousand calls below change the distance and leave the yaw
    // at a quarter turn.
    ch[CHANNEL_STEER] = 0;
    ch[CHANNEL_THROTTLE] = 1;
    for (int i = 0; i < 1000; i++)
        camera_chase_control(&c, ch);
    EXPECT_FLOAT_EQ(c.distance, 0.25f);
    const float center[3] = {0, 0, 0};
    float eye[3], o[9];
    // The 0 marks a rider who is not the local one, so the yaw and distance of the chase state
    // place the eye instead of the bike's facing.
    camera_chase_place(&b, 0, &c, center, eye, o);
    EXPECT_NEAR(eye[0] - 10, 0.25f, 1e-4f);  // (sin yaw, 0, cos yaw) from the aim
    EXPECT_NEAR(eye[1], 25.0f, 1e-4f);
}

TEST(free_camera, throttle_tops_out_below_100_and_release_stops_within_100_over_60_s)
{
    float ch[CONTROL_CHANNELS] = {};
    free_camera_speed = 0;
    free_camera_yaw = free_camera_pitch = free_camera_yaw_rate = free_camera_pitch_rate = 0;
    ch[CHANNEL_THROTTLE] = 1;
    for (int i = 0; i < 2000; i++)
        camera_free_control(ch, nullptr, 0);
    // The limit is one tick's slowing short of 100: 60 / 128 is 0.46875, giving 99.53125.
    EXPECT_NEAR(free_camera_speed, 100.0f - 60.0f / 128, 1e-3f);
    ch[CHANNEL_THROTTLE] = 0;
    int ticks = 0;
    // The cap on ticks keeps a camera that never stops from hanging the test. Losing 0.46875 a
    // tick from 99.53 takes 213 ticks, within the 214 allowed.
    while (free_camera_speed > 0 && ticks < 1000) {
        camera_free_control(ch, nullptr, 0);
        ticks++;
    }
    EXPECT_LE(ticks, (int)ceilf(100.0f / 60.0f * 128));
    float o[9], f[3];
    free_camera_yaw = 0.5f;
    free_camera_pitch = -0.25f;
    camera_free_orientation(o);
    column(o, 2, f);
    // Column 2 points backwards, so it is negated to get the view direction.
    EXPECT_NEAR(-f[0], sinf(0.5f) * cosf(-0.25f), 1e-5f);
    EXPECT_NEAR(-f[1], sinf(-0.25f), 1e-5f);
    expect_orthonormal(o);
}

TEST(scene, the_field_of_view_is_the_horizontal_angle_of_a_4_3_view)
{
    cfg_fov.value = 110;
    scene_set_projection(1600, 1200);
    // The 4:3 extents are the reference for both other shapes: the half width is tan 55°, about
    // 1.428.
    float hw43 = view_half_width, hh43 = view_half_height;
    EXPECT_NEAR(hw43, tanf(55.0f * PI / 180), 1e-5f);
    scene_set_projection(1920, 1080);
    EXPECT_NEAR(view_half_height, hh43, 1e-5f);  // as high, wider
    EXPECT_GT(view_half_width, hw43);
    // 5:4 is narrower than 4:3, so the width is held and the half height becomes 1.428 * 1024 /
    // 1280, about 1.142.
    scene_set_projection(1280, 1024);
    EXPECT_NEAR(view_half_width, hw43, 1e-5f);  // as wide; the height follows the shape
    EXPECT_NEAR(view_half_height, hw43 * 0.8f, 1e-5f);
}

TEST(scene, ghosts_fade_in_between_half_the_distance_and_the_distance)
{
    EXPECT_FLOAT_EQ(scene_ghost_fade(4, 10), 0.0f);
    // With a distance of 10 the fade runs from 5 to 10, so 7.5 gives (7.5 - 5) / 5 = 0.5, and 4 is
    // clamped to 0.
    EXPECT_FLOAT_EQ(scene_ghost_fade(7.5f, 10), 0.5f);
    EXPECT_FLOAT_EQ(scene_ghost_fade(10, 10), 1.0f);
    EXPECT_FLOAT_EQ(scene_ghost_fade(0, 0), 1.0f);  // no fade distance: opaque
}
