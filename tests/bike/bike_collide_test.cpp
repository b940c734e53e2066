// tests/bike/bike_collide_test.cpp: bikes meeting bikes and objects, and a thrown rider's timer.
#include "bike/collide.h"
#include "bike/dynamics.h"
#include "core/collision_shape.h"
#include "bike_fixture.h"
#include "track/statues.h"

struct bike_collide : ride_world {};

static void frame_speed(bike *b, float speed)
{
    const dReal *r = dBodyGetRotation(b->bodies[BODY_FRAME]);
    dBodySetLinearVel(b->bodies[BODY_FRAME], -r[2] * speed, -r[6] * speed, -r[10] * speed);
}

// Bike b stands ahead of a, facing it (head on) or facing away (a strikes its rear), with
// a's front wheel 0.1 ft into the other bike's nearest wheel.
static void face(bike *a, bike *b, int head_on)
{
    bike_ride_place(a, FIELD_CENTRE, FIELD_CENTRE, 0, 0, 0);
    float overlap = 2.0f * (a->info.front_ring_radius + a->info.front_tyre_radius) - 0.1f;
    if (head_on)
        bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE + 2 * 1.11f - overlap, 3.1415927f, 0, 0);
    else
        bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE + 1.11f - overlap - 6.0f, 0, 0, 0);
}

TEST_F(bike_collide, bumps_set_the_timers_by_which_fronts_met)
{
    bike *a = bike_create("crf250(2009)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    bike *b = bike_create("crf250(2009)", 1, "2", nullptr, nullptr, nullptr, nullptr);
    struct { int head_on; float speed_a, speed_b, timer_a, timer_b; } cases[] = {
        {1, 10, 10, 192, 192},  // fronts together: both
        {1, 10, 0, 192, 0},     // a bike standing still keeps its timer
        {0, 10, 0, 256, 0},     // a's front into b's rear: only a
    };
    race_tick = 77;
    for (auto &c : cases) {
        face(a, b, c.head_on);
        frame_speed(a, c.speed_a);
        frame_speed(b, c.speed_b);
        a->picked_lines[2] = b->picked_lines[0] = 9;
        int m = bike_collide_bike(a, b);
        dJointGroupEmpty(contact_group);
        EXPECT_TRUE(m & (c.head_on ? PART_FRONT_WHEEL : PART_REAR_WHEEL)) << c.head_on;
        EXPECT_EQ(a->bump_timer, c.timer_a) << c.head_on << " " << c.speed_b;
        EXPECT_EQ(b->bump_timer, c.timer_b) << c.head_on << " " << c.speed_b;
        EXPECT_EQ(a->last_bump_tick, 77);
        EXPECT_EQ(b->last_bump_tick, 77);
        EXPECT_EQ(a->picked_lines[2] + b->picked_lines[0], 0);
    }
    // Apart: nothing touches, nothing changes.
    bike_ride_place(b, FIELD_CENTRE + 50, FIELD_CENTRE, 0, 0, 0);
    b->last_bump_tick = -1;
    EXPECT_EQ(bike_collide_bike(a, b), 0);
    EXPECT_EQ(b->last_bump_tick, -1);
    bike_destroy(a);
    bike_destroy(b);
}

TEST_F(bike_collide, a_touched_statue_records_the_tick)
{
    bike *b = bike_create("crf250(2009)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, 0, 0, 0);
    vec3 front = body_position(b->bodies[BODY_FRONT_WHEEL]);
    int near = statue_add(front.x, 0, front.z - 1.3f, 4.0f, "@none.wq", "@none.png", "@generic_frame.shp");
    int far = statue_add(front.x + 30, 0, front.z, 4.0f, "@none.wq", "@none.png", "@generic_frame.shp");
    object_grid_insert(near);
    object_grid_insert(far);
    race_tick = 500;
    statues_collide_bike(b);
    dJointGroupEmpty(contact_group);
    EXPECT_EQ(statue_at(near)->hit_tick, 500);
    EXPECT_EQ(statue_at(far)->hit_tick, 0);
    EXPECT_EQ(b->statue_touch_tick, 500);  // a track object: the bike notes it
    // A starting gate (the statues before the track's own) is no track object.
    int first = first_track_statue;
    first_track_statue = near + 1;
    race_tick = 501;
    statues_collide_bike(b);
    dJointGroupEmpty(contact_group);
    first_track_statue = first;
    EXPECT_EQ(statue_at(near)->hit_tick, 501);
    EXPECT_EQ(b->statue_touch_tick, 500);
    bike_destroy(b);
}

// A bike passing beside a post, level with each of its parts, meets it exactly when a direct
// test of the bike against the post's shape does.
TEST_F(bike_collide, a_statue_beside_a_bike_is_met_exactly_when_a_direct_test_meets_it)
{
    bike *b = bike_create("crf250(2009)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    int post = statue_add(FIELD_CENTRE, 0, FIELD_CENTRE, 4.0f, "@none.wq", "@none.png", "@generic_frame.shp");
    object_grid_insert(post);
    statue *s = statue_at(post);
    for (float along : {-2.5f, -1.2f, 0.0f, 1.3f, 2.6f}) {
        int met = 0, steps = 0;
        for (float across = 0.0f; across <= 4.0f; across += 0.05f, steps++) {
            bike_ride_place(b, FIELD_CENTRE + across, FIELD_CENTRE + along, 0, 0, 0);
            race_tick = 1000 + steps;
            statues_collide_bike(b);
            int hit = s->hit_tick == race_tick;
            int direct = bike_collide_shape(b, s->shape, nullptr, {s->x, s->y, s->z},
                                            statue_collision_turn(s)) != 0;
            dJointGroupEmpty(contact_group);
            EXPECT_EQ(hit, direct) << along << " across " << across;
            met += direct;
        }
        EXPECT_GT(met, 0) << along;
        EXPECT_LT(met, steps) << along;
    }
    bike_destroy(b);
}

TEST_F(bike_collide, a_thrown_rider_counts_down_only_while_nearly_at_rest)
{
    bike *b = ride_bike();
    rider_throw(b);
    struct { float speed; int timer; } cases[] = {{3, CRASH_TICKS}, {3, CRASH_TICKS}, {1, CRASH_TICKS - 1}};
    for (auto &c : cases) {
        dBodySetLinearVel(b->bodies[BODY_RIDER], c.speed, 0, 0);
        bike_dynamics_tick(b, 1);
        dJointGroupEmpty(contact_group);
        EXPECT_EQ(b->crash_timer, c.timer) << c.speed;
    }
    bike_set_throttle(b, 1);
    EXPECT_EQ(b->throttle, 0.0f);
    bike_destroy(b);
}

// The pair passes the broad phase into a bump exactly when the direct part test meets; the
// direct answer.
static int pair_test_agrees(bike *a, bike *b, const ::testing::Message &where)
{
    a->last_bump_tick = b->last_bump_tick = -1;
    int direct = bike_collide_bike(a, b) != 0;
    dJointGroupEmpty(contact_group);
    a->last_bump_tick = b->last_bump_tick = -1;
    bike *list[2] = {a, b};
    bikes_collide_pairs(list, 2);
    dJointGroupEmpty(contact_group);
    int paired = b->last_bump_tick == race_tick;
    EXPECT_EQ(paired, direct) << where;
    return direct;
}

// The broad phase may leave out a pair only when no part test could touch: on both sides of
// the distance at which the wheels meet, the pairs it keeps touch exactly as a direct test does.
TEST_F(bike_collide, the_broad_phase_keeps_every_pair_that_touches)
{
    bike *a = bike_create("crf250(2009)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    bike *b = bike_create("crf250(2009)", 1, "2", nullptr, nullptr, nullptr, nullptr);
    race_tick = 500;
    int touched_direct = 0, touched_both = 0;
    float overlap = 2.0f * (a->info.front_ring_radius + a->info.front_tyre_radius) - 0.1f;
    for (int k = -24; k <= 24; k++) {
        // b slides along the line of the wheels from 1.2 ft one way to 1.2 ft the other of the
        // head-on touch, in steps of 0.05 ft.
        float back = 0.05f * (float)k;
        bike_ride_place(a, FIELD_CENTRE, FIELD_CENTRE, 0, 0, 0);
        bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE + 2 * 1.11f - overlap + back, 3.1415927f, 0, 0);
        int direct = pair_test_agrees(a, b, ::testing::Message() << back);
        touched_direct += direct;
        touched_both += direct && b->last_bump_tick == race_tick;
    }
    EXPECT_GT(touched_direct, 0);      // the sweep did reach touching
    EXPECT_LT(touched_direct, 49);     // and apart
    EXPECT_EQ(touched_both, touched_direct);
    bike_destroy(a);
    bike_destroy(b);
}

TEST_F(bike_collide, a_bike_bound_holds_every_part_in_any_pose)
{
    bike *b = bike_create("crf250(2009)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    struct { float heading, lean, drop; } poses[] = {{0, 0, 0}, {1.0f, 0.6f, 0}, {-2.5f, -1.2f, 3}, {3.0f, 1.5f, 1}};
    for (auto &q : poses) {
        bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, q.heading, q.lean, q.drop);
        bike_bound bound = bike_bound_of(b);
        const collision_shape *shapes[7] = {b->front_wheel_shape, b->rear_wheel_shape, b->frame_shape,
                                            b->steering_shape, b->lower_fork_shape, b->swingarm_shape, b->rider_shape};
        int bodies[7] = {BODY_FRONT_WHEEL, BODY_REAR_WHEEL, BODY_FRAME, BODY_STEERING, BODY_LOWER_FORK,
                         BODY_SWINGARM, BODY_RIDER};
        for (int k = 0; k < 7; k++) {
            ASSERT_NE(shapes[k], nullptr) << k;
            float reach = length(body_position(b->bodies[bodies[k]]) - bound.centre) + collision_shape_radius(shapes[k]);
            EXPECT_LT(reach, bound.radius) << k << " heading " << q.heading;
        }
        for (const wheel *w : {&b->front_wheel, &b->rear_wheel})
            EXPECT_LT(length(body_position(w->body) - bound.centre) + w->ring_radius + w->tyre_radius, bound.radius);
        // The box holds every sphere of every shape as the part tests place it, and each ring
        // with its tyre, with room to spare along each of its axes.
        auto inside_box = [&](vec3 c, float radius) {
            for (int a = 0; a < 3; a++)
                if (!(std::fabs(dot(c - bound.box_centre, bound.axes[a])) + radius < bound.half[a]))
                    return 0;
            return 1;
        };
        for (int k = 0; k < 7; k++) {
            float m[9];
            body_orientation(b->bodies[bodies[k]], m);
            vec3 p = body_position(b->bodies[bodies[k]]);
            const collision_shape *master = shapes[k]->source ? shapes[k]->source : shapes[k];
            for (int i = 0; i < master->count; i++) {
                const shape_sphere *e = &master->spheres[i];
                vec3 c = {m[0] * e->x + m[1] * e->y + m[2] * e->z + p.x, m[3] * e->x + m[4] * e->y + m[5] * e->z + p.y,
                          m[6] * e->x + m[7] * e->y + m[8] * e->z + p.z};
                EXPECT_TRUE(inside_box(c, e->radius)) << k << " sphere " << i << " heading " << q.heading;
            }
        }
        for (const wheel *w : {&b->front_wheel, &b->rear_wheel})
            EXPECT_TRUE(inside_box(body_position(w->body), w->ring_radius + w->tyre_radius)) << q.heading;
        // Upright, the box is not much wider than the handlebar: bikes side by side keep apart.
        if (q.lean == 0) {
            EXPECT_LT(bound.half[0], 1.6f);
        }
    }
    bike_destroy(b);
}

// Side by side, turned and leaning towards each other: on both sides of the distance at which
// they meet, the pairs the boxes keep touch exactly as a direct test does.
TEST_F(bike_collide, the_boxes_keep_every_side_by_side_pair_that_touches)
{
    bike *a = bike_create("crf250(2009)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    bike *b = bike_create("crf250(2009)", 1, "2", nullptr, nullptr, nullptr, nullptr);
    race_tick = 500;
    struct { float heading, lean, behind; } cases[] = {
        {0, 0, 0}, {0, 0, 2.5f}, {3.1415927f, 0, 0}, {0.5f, 0, 0}, {-0.4f, 0.5f, 1.0f}, {0, -0.7f, -1.5f},
    };
    for (auto &c : cases) {
        int touched_direct = 0, steps = 0;
        for (float across = 0.0f; across <= 6.0f; across += 0.05f, steps++) {
            // b's frame stands across and behind a's, whatever its turning did to its place.
            bike_ride_place(a, FIELD_CENTRE, FIELD_CENTRE, 0, 0, 0);
            bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, c.heading, c.lean, 0);
            vec3 d = body_position(a->bodies[BODY_FRAME]) - body_position(b->bodies[BODY_FRAME]);
            bike_translate(b, d.x + across, 0, d.z + c.behind);
            int direct = pair_test_agrees(a, b, ::testing::Message() << c.heading << " " << c.lean << " across " << across);
            touched_direct += direct;
        }
        EXPECT_GT(touched_direct, 0) << c.heading << " " << c.lean;  // the sweep reached touching
        EXPECT_LT(touched_direct, steps) << c.heading << " " << c.lean;  // and apart
    }
    bike_destroy(a);
    bike_destroy(b);
}
