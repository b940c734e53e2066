// tests/bike/contact_geometry_test.cpp: a tyre or a sphere against one triangle.
#include "bike/contact_geometry.h"
#include <gtest/gtest.h>

// A big flat triangle at height h whose normal points up.
static triangle flat(float h)
{
    return {{{-50, h, -50}, {-50, h, 50}, {50, h, -50}}};
}

static const float R = 0.8f, r = 0.25f;
static const vec3 AXLE = {1, 0, 0};

TEST(wheel_triangle, an_upright_wheel_just_above_the_ground_touches_by_the_gap)
{
    triangle t = flat(0);
    vec3 p, n;
    float d = wheel_triangle_contact(&p, &n, {0, R + 0.1f, 0}, AXLE, R, r, &t);
    EXPECT_NEAR(d, 0.15f, 1e-5f);
    EXPECT_NEAR(n.y, 1.0f, 1e-6f);
    EXPECT_NEAR(p.y, -0.15f, 1e-5f);  // the tyre's lowest surface point
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
}

TEST(wheel_triangle, a_sunk_wheel_reaches_its_sinking_plus_the_tyre)
{
    triangle t = flat(0);
    vec3 p, n;
    EXPECT_NEAR(wheel_triangle_contact(&p, &n, {0, R - 0.1f, 0}, AXLE, R, r, &t), 0.35f, 1e-5f);
    for (float sink : {0.1f, 3.0f}) {
        float d = wheel_triangle_contact(&p, &n, {0, -R - sink, 0}, AXLE, R, r, &t);
        EXPECT_FLOAT_EQ(d, 2.0f * R);
        EXPECT_EQ(n.y, 1.0f);
    }
}

TEST(wheel_triangle, an_edge_through_the_disc_gives_the_fixed_depth)
{
    // A horizontal triangle whose near edge runs along x under the wheel's centre.
    triangle e = {{{-2, 0, 0}, {2, 0, 0}, {-2, 0, -3}}};
    vec3 p, n;
    float d = wheel_triangle_contact(&p, &n, {0, 0.5f, 0.4f}, AXLE, R, r, &e);
    EXPECT_FLOAT_EQ(d, r - 9.5367431640625e-7f);
}

TEST(ring, the_closest_point_from_the_axle_line_is_straight_up)
{
    vec3 q = closest_point_on_ring({1, 2, 3}, AXLE, R, {5, 2, 3});
    EXPECT_FLOAT_EQ(q.x, 1);
    EXPECT_FLOAT_EQ(q.y, 2 + R);
    EXPECT_FLOAT_EQ(q.z, 3);
    vec3 out;
    EXPECT_EQ(ray_plane_intersect(&out, {1, 1, 1}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}), 0);
    EXPECT_EQ(out.x, 1);
}

TEST(sphere_triangle, faces_edges_and_vertices)
{
    triangle t = flat(0);
    vec3 p, n;
    EXPECT_NEAR(sphere_triangle_contact(&p, &n, {0, 0.5f, 0}, 1, &t), 0.5f, 1e-6f);
    EXPECT_NEAR(p.y, -0.5f, 1e-6f);
    // Beyond the vertex (50, 0, -50), out of reach of all three edges' segments.
    float s = 0.5f / std::sqrt(3.0f);
    EXPECT_NEAR(sphere_triangle_contact(&p, &n, {50 + s, s, -50 - s}, 1, &t), 0.5f, 1e-4f);
    // Wholly under the face: still a contact, pushing up.
    EXPECT_GT(sphere_triangle_contact(&p, &n, {0, -5, 0}, 1, &t), 2.0f);
    EXPECT_EQ(n.y, 1.0f);
    // Under the plane but beside the triangle: none.
    EXPECT_LE(sphere_triangle_contact(&p, &n, {0, -5, 80}, 1, &t), 0.0f);
}
