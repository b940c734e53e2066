// tests/bike/contact_geometry_test.cpp: a tyre or a sphere against one triangle.
#include "bike/contact_geometry.h"
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <utility>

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

// Wheels of the model table's sizes, leaning and turned every way, over triangles of the
// ground's sizes near their tyres, also far from the origin: handed a floor, the test must give
// every triangle deeper than it exactly as without one, and may give the others any depth not
// above it.
TEST(wheel_triangle, a_floor_leaves_every_triangle_deeper_than_it_as_it_was)
{
    std::mt19937 rng(15);
    auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const float radii[][2] = {{0.8333333f, 0.33333334f}, {0.75f, 0.33333334f}, {0.8f, 0.25f}};
    const float origins[] = {0.0f, 1000.0f, 6000.0f, 9000.0f};
    int cases = 0, kept = 0, shortened = 0, wrong = 0;
    for (int c = 0; c < 20000; c++) {
        float ring = radii[c % 3][0], tyre = radii[c % 3][1], o = origins[c % 4];
        float lean = u(-1.2f, 1.2f), heading = u(0.0f, 6.2831853f), scale = u(0.5f, 2.0f);
        vec3 axle = vec3{std::cos(heading) * std::cos(lean), std::sin(lean), std::sin(heading) * std::cos(lean)} * scale;
        vec3 centre = {o + u(-0.5f, 0.5f), ring + tyre + u(-0.6f, 0.3f), o + u(-0.5f, 0.5f)};
        triangle t;
        for (auto &v : t.t)
            v = {o + u(-3.0f, 3.0f), u(-0.6f, 0.6f), o + u(-3.0f, 3.0f)};
        if (cross(t.t[1] - t.t[0], t.t[2] - t.t[0]).y < 0.0f)
            std::swap(t.t[1], t.t[2]);
        vec3 p, n;
        float d = wheel_triangle_contact(&p, &n, centre, axle, ring, tyre, &t);
        for (float floor : {0.0f, 0.02f, 0.1f, 0.25f, d - 0.02f, d - 1e-4f, d, d + 0.02f}) {
            if (!(floor >= 0.0f))
                continue;
            cases++;
            vec3 pf = {-1, -1, -1}, nf = {-1, -1, -1};
            float df = wheel_triangle_contact_above(&pf, &nf, centre, axle, ring, tyre, &t, floor);
            int bad;
            if (d > 0.0f && d > floor) {
                kept++;
                bad = df != d || std::memcmp(&pf, &p, sizeof p) != 0 || std::memcmp(&nf, &n, sizeof n) != 0;
            } else {
                bad = df > 0.0f && df > floor;
                shortened += df != d;
            }
            if (bad && wrong++ == 0)
                ADD_FAILURE() << "case " << c << " floor " << floor << ": depth " << d << " became " << df;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(kept, cases / 10);       // the table reaches deeper triangles
    EXPECT_GT(shortened, cases / 10);  // and the floor spares work on the others
}
