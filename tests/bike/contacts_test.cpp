// tests/bike/contacts_test.cpp: tile grip, sphere contacts and a wheel meeting an object.
#include "bike/contacts.h"
#include "bike/physics_world.h"
#include "bike_fixture.h"
#include "core/collision_shape.h"
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// Checks how contacts are found and what depth, point, normal and force they give, for spheres
// against spheres, a wheel against an object, and spheres or whole shapes against terrain; it also
// checks tile grip. Tests that need bodies share a fixture that makes two fresh bodies of mass 1,
// while the terrain tests work on plain data. The flat field is built once for the process, so
// changes to it outlast a test. The hilly test compares two routes to one answer: a whole shape's
// result against that of its placed spheres taken singly.
TEST(tile_friction, is_interpolated_in_the_sliding_speed_squared)
{
    terrain *t = flat_field();
    // These curves stay in the shared field, but its tile map is all zero, so its ground keeps
    // using type 0 and only a lookup by type number reaches them.
    t->tile_friction[1][0] = 0.9f;
    t->tile_friction_speed[1][0] = 5.0f;
    t->tile_friction[1][1] = 0.5f;
    t->tile_friction_speed[1][1] = 20.0f;
    // Every point is filled, so no zeroed entry marks the end of the curve and the lookup has to
    // stop at the array's size.
    for (int k = 0; k < MAX_CURVE_POINTS; k++) {
        t->tile_friction[2][k] = 1.0f - 0.1f * (float)k;
        t->tile_friction_speed[2][k] = 2.0f + 2.0f * (float)k;
    }
    // At 12.5 the squared speed is 156.25, which is 0.35 of the way from 25 to 400, so grip is 0.9
    // - 0.35 x 0.4 = 0.76. Interpolating in plain speed would give 0.7. Below the first point and
    // past the last one, the end values hold.
    struct { int type; float speed, mu; } cases[] = {
        {0, 0, 1.0f}, {0, 5, 1.0f}, {0, 50, 1.0f},  // one point: the same everywhere
        {1, 2, 0.9f}, {1, 12.5f, 0.76f}, {1, 40, 0.5f},
        {2, 100, 0.3f},                             // past a full curve: its last point
    };
    for (auto &c : cases)
        EXPECT_NEAR(tile_friction_at(t, c.type, c.speed), c.mu, 1e-5f) << c.type << " " << c.speed;
}

// Gives each test two bodies of equal mass. They are left at the origin unless a test moves them,
// since the sphere tests pass sphere positions directly.
struct contacts : ::testing::Test {
    dBodyID one = nullptr, two = nullptr;
    void SetUp() override
    {
        physics_world_open();
        one = dBodyCreate(physics_world);
        two = dBodyCreate(physics_world);
        dMass m;
        dMassSetSphereTotal(&m, 1, 1);
        dBodySetMass(one, &m);
        dBodySetMass(two, &m);
    }
    void TearDown() override
    {
        // The contact joints may be attached to these bodies, so the group is emptied before the
        // bodies go.
        dJointGroupEmpty(contact_group);
        dBodyDestroy(one);
        dBodyDestroy(two);
    }
};

// The damper defaults to zero so that a pushing force depends on the overlap alone.
static shape_sphere sphere(float x, float y, float z, float radius, float spring = 1000, float damper = 0)
{
    return {x, y, z, radius, 1.0f, spring, damper};
}

TEST_F(contacts, overlapping_spheres_meet_halfway_into_the_overlap)
{
    // The surfaces cross between x = 0.5 and x = 1, so the depth is 0.5 and the point lies at
    // 0.75. The normal runs from the first sphere to the second. The far sphere only just touches,
    // with zero overlap, and that is no contact.
    shape_sphere a = sphere(0, 0, 0, 1), b = sphere(1.5f, 0, 0, 1), far = sphere(2, 0, 0, 1);
    contact_record c;
    ASSERT_EQ(sphere_set_contacts(&a, one, &b, two, 0, &c), 1);
    EXPECT_FLOAT_EQ(c.depth, 0.5f);
    EXPECT_FLOAT_EQ(c.point[0], 0.75f);
    EXPECT_FLOAT_EQ(c.normal[0], 1.0f);
    EXPECT_EQ(sphere_set_contacts(&a, one, &far, two, 0, &c), 0);
    EXPECT_EQ(sphere_set_contacts(&a, nullptr, &b, nullptr, 0, nullptr), 1);  // a test only
    // With equal centres the distance is zero, and dividing by it would give a normal that is not
    // finite, so some other direction has to be used.
    shape_sphere same = sphere(0, 0, 0, 1);
    ASSERT_EQ(sphere_set_contacts(&a, one, &same, two, 0, &c), 1);
    EXPECT_TRUE(std::isfinite(c.normal[1]));  // concentric: a direction all the same
}

TEST_F(contacts, force_mode_pushes_at_most_1000_pounds_and_not_a_disabled_body)
{
    shape_sphere a = sphere(0, 0, 0, 1, 10000), b = sphere(1.5f, 0, 0, 1, 10000);
    ASSERT_EQ(sphere_set_contacts(&a, one, &b, two, 1, nullptr), 1);  // 10000 x 0.5 = 5000
    EXPECT_FLOAT_EQ((float)dBodyGetForce(two)[0], 1000.0f);
    EXPECT_FLOAT_EQ((float)dBodyGetForce(one)[0], -1000.0f);
    // Forces add up on a body until a step or a reset clears them, so both are zeroed to measure
    // the next call alone.
    dBodySetForce(one, 0, 0, 0);
    dBodySetForce(two, 0, 0, 0);
    dBodyDisable(two);
    sphere_set_contacts(&a, one, &b, two, 1, nullptr);
    // The enabled body still gets its full push when the other one is disabled.
    EXPECT_EQ(dBodyGetForce(two)[0], 0.0);
    EXPECT_FLOAT_EQ((float)dBodyGetForce(one)[0], -1000.0f);
}

TEST_F(contacts, a_wheel_takes_an_object_contact_only_without_a_ground_contact)
{
    wheel w;
    // A contact depth of zero means that the wheel has no contact yet this tick.
    memset(&w, 0, sizeof w);
    w.body = one;
    w.axle[0] = 1;
    w.ring_radius = 0.8f;
    w.tyre_radius = 0.3f;
    dBodySetPosition(one, 0, 5, 0);
    // A master with one sphere and the copy that is placed from it.
    shape_sphere master_sphere = sphere(0, 0, 0, 0.5f, 2500, 250), placed = master_sphere;
    // The master keeps the spheres in the shape's own frame and has no master itself; the copy has
    // its own sphere array, which receives the placed positions.
    collision_shape master = {"post", 1, &master_sphere, nullptr, 0.5f};
    collision_shape copy = {"post", 1, &placed, &master, 0.5f};
    collision_shape *post = &copy;
    static const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The post touches the tyre from ahead (-z) at the wheel's height.
    ASSERT_EQ(shape_wheel_collide(post, nullptr, {0, 5, -1.5f}, IDENTITY, &w, 0), 1);
    // The ring reaches z = -0.8 and the sphere's centre is at -1.5, so they are 0.7 apart. The
    // tyre and sphere radii add up to 0.8, which leaves a depth of 0.1.
    EXPECT_NEAR(w.contact_depth, 0.1f, 1e-5f);
    EXPECT_NEAR(w.contact_normal[2], -1.0f, 1e-5f);  // from the wheel towards the object
    w.contact_depth = 0.2f;  // this tick's ground contact
    w.contact_normal[2] = 0;
    ASSERT_EQ(shape_wheel_collide(post, nullptr, {0, 5, -1.5f}, IDENTITY, &w, 0), 1);
    // The call still reports the touch, but the depth and normal already stored for the ground
    // stay as they were.
    EXPECT_EQ(w.contact_depth, 0.2f);
    EXPECT_EQ(w.contact_normal[2], 0.0f);
}

TEST(terrain_contacts, a_lost_sphere_finds_no_ground_and_returns_at_once)
{
    terrain *t = flat_field();
    vec3 p, n;
    float depth;
    // A position that is not a number, or is far too large, cannot become a grid index, so the
    // answer is no ground instead of a search.
    EXPECT_EQ(sphere_terrain_deepest(t, {NAN, 0, 10}, 1, &p, &n, &depth), 0);
    EXPECT_EQ(sphere_terrain_deepest(t, {10, 0, 1e30f}, 1, &p, &n, &depth), 0);
    EXPECT_EQ(sphere_terrain_deepest(t, {10, 0.5f, 10}, NAN, &p, &n, &depth), 0);
    ASSERT_EQ(sphere_terrain_deepest(t, {10, 0.5f, 10}, 1e9f, &p, &n, &depth), 1);  // bounded
    ASSERT_EQ(sphere_terrain_deepest(t, {10, 0.5f, 10}, 1, &p, &n, &depth), 1);
    EXPECT_FLOAT_EQ(depth, 0.5f);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    // Beyond the field's edge the ground goes on at the edge height.
    ASSERT_EQ(sphere_terrain_deepest(t, {-100, 0.5f, 900}, 1, &p, &n, &depth), 1);
    // The field spans 0 to 512 on both axes, so x = -100 and z = 900 both lie outside, yet the
    // depth is the same as within.
    EXPECT_FLOAT_EQ(depth, 0.5f);
}

// Shapes turned every way over hilly ground, from sunk to well clear (a ball whose reach is its
// own sphere's, one hung off its origin and a rock of four): each touches exactly when one of its
// placed spheres finds ground under it.
TEST(terrain_contacts, a_shape_touches_hilly_ground_exactly_when_one_of_its_spheres_does)
{
    // Only the fields set below matter here. The grid has 33 x 33 heights 2 apart and so spans 0
    // to 64.
    terrain t;
    memset(&t, 0, sizeof t);
    t.level_count = 4;
    int n = 1 << t.level_count;
    t.side = 2 * n + 1;
    t.cell_size = 2.0f;
    t.field_size = 2.0f * (float)n * t.cell_size;
    std::vector<float> heights((size_t)(t.side * t.side));
    // The fixed seed makes the cases repeat from run to run with the same library.
    std::mt19937 rng(15);
    auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (float &h : heights)
        h = u(0.0f, 3.0f);
    // The terrain only borrows the vector's storage, so the vector must not be resized; later
    // writes to it change the ground directly.
    t.heights = heights.data();
    struct {
        int count;
        shape_sphere spheres[4];
    } shapes[] = {
        {1, {sphere(0, 0, 0, 0.6f)}},
        {1, {sphere(0.9f, -0.9f, 0, 0.4f)}},
        {4, {sphere(1, 0.5f, 1, 0.3f), sphere(-1, 0.5f, 1, 0.8f), sphere(1, -0.5f, -1, 0.5f),
             sphere(-1.5f, 0, -0.5f, 0.4f)}},
    };
    for (auto &shape : shapes) {
        shape_sphere placed[4];
        std::memcpy(placed, shape.spheres, sizeof placed);  // a copy starts as its master
        // The reach is the radius around the shape's origin that encloses all its spheres. For the
        // ball hung off its origin it is about 1.27 + 0.4 = 1.67. Too small a reach could dismiss
        // a shape whose outer sphere still touches.
        float reach = 0.0f;
        for (int k = 0; k < shape.count; k++) {
            const shape_sphere &s = shape.spheres[k];
            reach = std::fmax(reach, std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z) + s.radius);
        }
        collision_shape master = {"rock", shape.count, shape.spheres, nullptr, reach};
        collision_shape copy = {"rock", shape.count, placed, &master, reach};
        int touched = 0, clear = 0;
        for (int c = 0; c < 20000; c++) {
            float a = u(0.0f, 6.2831853f), b = u(-1.5f, 1.5f), ca = std::cos(a), sa = std::sin(a),
                  cb = std::cos(b), sb = std::sin(b);
            // A turn by b about x followed by one by a about z, stored row by row.
            const float m[9] = {ca, -sa * cb, sa * sb, sa, ca * cb, -ca * sb, 0, sb, cb};
            // Over the field and past its edges, where the edge heights go on.
            vec3 position = {u(-4.0f, t.field_size + 4.0f), u(-0.5f, 2.5f) + reach, u(-4.0f, t.field_size + 4.0f)};
            // This call has to come before the loop below: it places the copy's spheres, and the
            // loop reads them as world positions.
            int hit = shape_terrain_collide(&copy, nullptr, position, m, &t);
            int expected = 0;
            for (int k = 0; k < shape.count; k++) {
                vec3 p, nn;
                float depth;
                const shape_sphere &s = placed[k];
                expected |= sphere_terrain_deepest(&t, {s.x, s.y, s.z}, s.radius, &p, &nn, &depth);
            }
            ASSERT_EQ(hit, expected) << shape.count << " spheres, case " << c;
            touched += hit;
            clear += !hit;
        }
        // Agreement would prove little if nearly all cases went one way, so both outcomes must
        // make up over a tenth of the 20000.
        EXPECT_GT(touched, 2000) << shape.count;
        EXPECT_GT(clear, 2000) << shape.count;
    }
    // A ball just resting on a small plateau touches it.
    shape_sphere ball = sphere(0, 0, 0, 0.6f), placed = ball;
    collision_shape master = {"ball", 1, &ball, nullptr, 0.6f};
    collision_shape copy = {"ball", 1, &placed, &master, 0.6f};
    static const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Each plateau raises 3 x 3 heights around a diagonal grid point to 6, twice the highest hill,
    // so nothing else comes near the ball. Starting at 2 and stopping short of the edge keeps all
    // nine indices inside the grid.
    for (int i = 2; i < t.side - 2; i += 4) {
        for (int dj = -1; dj <= 1; dj++)
            for (int di = -1; di <= 1; di++)
                heights[(size_t)((i + dj) * t.side + i + di)] = 6.0f;
        // The ball's centre starts 0.01 below the height at which it would just touch; raising it
        // by 0.02 leaves a gap of 0.01 and no contact.
        vec3 top = {(float)i * t.cell_size, 6.0f + 0.6f - 0.01f, (float)i * t.cell_size};
        EXPECT_EQ(shape_terrain_collide(&copy, nullptr, top, IDENTITY, &t), 1) << i;
        top.y += 0.02f;
        EXPECT_EQ(shape_terrain_collide(&copy, nullptr, top, IDENTITY, &t), 0) << i;
    }
}
