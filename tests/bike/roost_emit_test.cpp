// tests/bike/roost_emit_test.cpp: how many particles a wheel throws, from where, how fast, and
// with which random words.
#include "bike/collide.h"
#include "bike/roost_emit.h"
#include "bike_fixture.h"
#include "core/random.h"
#include "track/roost.h"
#include "terrain/tile_types.h"
#include <cmath>
#include <vector>

static const float PI_F = 3.1415927f;

struct thrown {
    vec3 position, velocity;
    int dirt;
    const roost_kind *kind;
};

// The particles spawned since the last reset, first spawned first.
static std::vector<thrown> particles_thrown(void)
{
    std::vector<thrown> out;
    for (roost_particle *p = roost_particles_active; p; p = p->next)
        out.insert(out.begin(), {v3(p->position), v3(p->velocity), p->dirt, p->kind});
    return out;
}

// How many words of the generator lie between two of its states.
static int words_between(random_state before, random_state after)
{
    random_state keep = random_generator;
    random_generator = before;
    int n = 0;
    while (memcmp(&random_generator, &after, sizeof after) != 0 && n < 100000) {
        random_next();
        n++;
    }
    random_generator = keep;
    return n;
}

struct bike_roost : ride_world {
    bike *b = nullptr;
    roost_kind *kinds = nullptr;

    void SetUp() override
    {
        ride_world::SetUp();
        if (IsSkipped())
            return;
        kinds = track_terrain->tile_roost[0];
        for (int k = 0; k < MAX_ROOST_KINDS; k++)
            kinds[k].mode = ROOST_NONE;
        roost_kind_default(&kinds[0], ROOST_NORMAL);
        roost_frequency = 1000;
        roost_particles_reset();
        random_seed(5489);
        b = ride_bike();
        on_the_ground();
    }
    void TearDown() override
    {
        if (b)
            bike_destroy(b);
        memset(track_terrain->tile_map, 0, 64 * 64);
        ride_world::TearDown();
    }
    // Lowers the placed bike until both wheels touch, at rest.
    void on_the_ground(void)
    {
        for (int k = 0; k < 100 && !(b->front_wheel.contact_depth > 0.0f && b->rear_wheel.contact_depth > 0.0f); k++) {
            bike_translate(b, 0, -0.02f, 0);
            contacts_again();
        }
        ASSERT_GT(b->front_wheel.contact_depth, 0.0f);
        ASSERT_GT(b->rear_wheel.contact_depth, 0.0f);
    }
    void contacts_again(void)
    {
        dJointGroupEmpty(contact_group);
        bike_collide_terrain(b);
    }
    // Both wheels turning forward at spin rad/s while the bike moves ahead at speed.
    void spin_wheels(float spin, float speed)
    {
        vec3 axle = body_to_world(b->bodies[BODY_FRAME], {1, 0, 0});
        for (dBodyID body : b->bodies) {
            dBodySetLinearVel(body, 0, 0, -speed);
            dBodySetAngularVel(body, 0, 0, 0);
        }
        for (dBodyID body : {b->bodies[BODY_FRONT_WHEEL], b->bodies[BODY_REAR_WHEEL]})
            dBodySetAngularVel(body, -axle.x * spin, -axle.y * spin, -axle.z * spin);
        contacts_again();
    }
    int emit_count(void)
    {
        roost_particles_reset();
        bike_emit_roost(b, 1);
        return (int)particles_thrown().size();
    }
};

TEST_F(bike_roost, the_roost_frequency_sets_the_particles_per_wheel_and_tick)
{
    kinds[0].slip_threshold = 0.0f;  // a wheel at rest throws too
    struct {
        int frequency;
        int low, high;          // per wheel
        float share_of_high;    // of the ticks, within 0.15
    } cases[] = {{1000, 10, 10, 1.0f}, {250, 2, 3, 0.5f}, {100, 1, 1, 1.0f}, {0, 0, 0, 1.0f}};
    for (auto &c : cases) {
        roost_frequency = c.frequency;
        int high = 0;
        for (int t = 0; t < 400; t++) {
            random_state before = random_generator;
            int n = emit_count();
            ASSERT_TRUE(n == 2 * c.low || n == 2 * c.high) << c.frequency << " gave " << n;
            high += n == 2 * c.high;
            if (c.frequency == 0) {
                EXPECT_EQ(words_between(before, random_generator), 1);  // drawn all the same
            }
        }
        EXPECT_NEAR(high / 400.0f, c.share_of_high, 0.15f) << c.frequency;
    }
}

// The order of the random words: one per bike, one per kind reached, four per particle.
TEST_F(bike_roost, a_kind_throws_the_whole_and_by_chance_the_fraction_of_its_count)
{
    kinds[0].slip_threshold = 0.0f;
    kinds[0].count = 2.5f;
    int seen[4] = {};
    for (int t = 0; t < 300; t++) {
        random_state before = random_generator;
        int n = emit_count();
        ASSERT_TRUE(n >= 4 && n <= 6) << n;
        seen[n - 3]++;
        EXPECT_EQ(words_between(before, random_generator), 1 + 2 + 4 * n);
    }
    EXPECT_GT(seen[1], 0);  // 2 + 2
    EXPECT_GT(seen[2], 0);  // 2 + 3 or 3 + 2
    EXPECT_GT(seen[3], 0);  // 3 + 3
    // The bike's count caps the kind's.
    kinds[0].count = 10.0f;
    roost_frequency = 300;
    EXPECT_EQ(emit_count(), 6);
}

TEST_F(bike_roost, a_normal_kind_throws_only_while_the_tyre_slides_past_its_threshold)
{
    // The tyre's rolling radius: from the centre to the contact.
    float radius = length(v3(b->rear_wheel.contact_point) - body_position(b->rear_wheel.body));
    spin_wheels(10.0f / radius, 10.0f);  // rolling cleanly
    EXPECT_LT(length(v3(b->rear_wheel.contact_velocity)), 4.0f);
    random_state before = random_generator;
    EXPECT_EQ(emit_count(), 0);
    EXPECT_EQ(words_between(before, random_generator), 1 + 2);  // the kinds' words only
    spin_wheels((10.0f + 5.0f) / radius, 10.0f);  // the surface slides back at about 5 ft/s
    EXPECT_GT(length(v3(b->rear_wheel.contact_velocity)), 4.0f);
    EXPECT_GT(emit_count(), 0);
}

// The throw starts from the contact turned up the back of the tyre by up to the spread angle.
TEST_F(bike_roost, the_spread_follows_the_wheelspin_within_each_wheels_cap)
{
    roost_frequency = 100;  // one particle per wheel, thrown from the unadvanced point
    kinds[0].randomize = 0.0f;
    struct {
        const char *what;
        float spin, speed;
        float front_spread, rear_spread;
    } cases[] = {
        {"spinning at 32 rad/s", 32.0f, 1.0f, PI_F / 8, PI_F / 2 + 0.25f * (PI_F / 16 - PI_F / 2)},
        {"sliding, wheels locked", 0.0f, 10.0f, PI_F / 64, PI_F / 64},
    };
    for (auto &c : cases) {
        spin_wheels(c.spin, c.speed);
        float largest[2] = {0, 0};
        for (int t = 0; t < 300; t++) {
            roost_particles_reset();
            bike_emit_roost(b, 1);
            std::vector<thrown> p = particles_thrown();
            ASSERT_EQ(p.size(), 2u) << c.what;
            const wheel *wheels[2] = {&b->front_wheel, &b->rear_wheel};
            for (int k = 0; k < 2; k++) {
                vec3 centre = body_position(wheels[k]->body);
                vec3 from = v3(wheels[k]->contact_point) - centre, to = p[k].position - centre;
                float angle = std::acos(clampf(dot(normalise(from), normalise(to)), -1.0f, 1.0f));
                largest[k] = std::fmax(largest[k], angle);
                // Up and backwards from the contact, at the tyre's distance from the centre.
                EXPECT_NEAR(length(to), length(from), 1e-3f);
                if (angle > 0.01f) {
                    EXPECT_GT(p[k].position.z, wheels[k]->contact_point[2]) << c.what;
                    EXPECT_GT(p[k].position.y, wheels[k]->contact_point[1]) << c.what;
                }
                // Thrown at the tyre's own speed there.
                vec3 v = body_point_velocity(wheels[k]->body, p[k].position);
                EXPECT_NEAR(length(p[k].velocity - v), 0.0f, 1e-3f);
            }
        }
        EXPECT_LE(largest[0], c.front_spread + 1e-3f) << c.what;
        EXPECT_GT(largest[0], 0.95f * c.front_spread) << c.what;
        EXPECT_LE(largest[1], c.rear_spread + 1e-3f) << c.what;
        EXPECT_GT(largest[1], 0.95f * c.rear_spread) << c.what;
    }
}

TEST_F(bike_roost, the_dirt_taken_is_the_dig_times_the_depth_up_to_a_tenth_of_a_foot)
{
    kinds[0].slip_threshold = 0.0f;
    kinds[0].dig = 1.0f;
    for (auto [depth, dirt] : {std::pair{0.3f, 102}, std::pair{0.05f, 51}}) {
        b->front_wheel.contact_depth = b->rear_wheel.contact_depth = depth;
        ASSERT_GT(emit_count(), 0);
        for (const thrown &p : particles_thrown()) {
            EXPECT_EQ(p.dirt, dirt) << depth;  // 1/1020 ft units
            EXPECT_EQ(p.kind, &kinds[0]);
        }
    }
}

TEST_F(bike_roost, roost_less_ground_and_wheels_in_the_air_throw_nothing)
{
    kinds[0].slip_threshold = 0.0f;
    roost_kind_default(&track_terrain->tile_roost[1][0], ROOST_NONE);
    memset(track_terrain->tile_map, 1, 64 * 64);
    random_state before = random_generator;
    EXPECT_EQ(emit_count(), 0);
    EXPECT_EQ(words_between(before, random_generator), 1);  // no kind reached
    memset(track_terrain->tile_map, 0, 64 * 64);
    EXPECT_GT(emit_count(), 0);
    b->front_wheel.contact_depth = b->rear_wheel.contact_depth = 0.0f;
    EXPECT_EQ(emit_count(), 0);
}

// A bike posed from a demo was not collided: its wheels are put against the ground here.
TEST_F(bike_roost, a_bike_posed_from_outside_throws_where_its_wheels_touch)
{
    kinds[0].slip_threshold = 0.0f;
    vec3 point = v3(b->rear_wheel.contact_point);
    float depth = b->rear_wheel.contact_depth;
    for (wheel *w : {&b->front_wheel, &b->rear_wheel}) {
        w->contact_depth = 0.0f;
        memset(w->contact_point, 0, sizeof w->contact_point);
    }
    roost_particles_reset();
    bike_emit_roost(b, 0);
    EXPECT_EQ(particles_thrown().size(), 20u);
    EXPECT_NEAR(length(v3(b->rear_wheel.contact_point) - point), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(b->rear_wheel.contact_depth, depth);
    // Lifted clear of the ground, stale contacts are cleared and nothing is thrown.
    bike_translate(b, 0, 5.0f, 0);
    b->front_wheel.contact_depth = b->rear_wheel.contact_depth = 1.0f;
    roost_particles_reset();
    bike_emit_roost(b, 0);
    EXPECT_EQ(particles_thrown().size(), 0u);
    EXPECT_EQ(b->front_wheel.contact_depth, 0.0f);
    EXPECT_EQ(b->rear_wheel.contact_depth, 0.0f);
}

TEST_F(bike_roost, a_splash_throws_while_rolling_slowly_to_alternate_sides)
{
    roost_kind_default(&kinds[0], ROOST_SPLASH);
    kinds[0].slip_threshold = 100.0f;  // no threshold for a splash
    kinds[0].randomize = 0.0f;
    float radius = b->info.rear_ring_radius + b->info.rear_tyre_radius;
    spin_wheels(2.0f / radius, 2.0f);
    for (int tick : {0, 1}) {
        race_tick = tick;
        roost_particles_reset();
        bike_emit_roost(b, 1);
        std::vector<thrown> p = particles_thrown();
        ASSERT_EQ(p.size(), 20u);
        for (int i = 0; i < 10; i++) {
            const thrown &t = p[10 + i];  // the rear wheel's
            // The bike runs along -z: the left is -x; even (i xor tick) goes left.
            float side = ((i ^ tick) & 1) == 0 ? -1.0f : 1.0f;
            EXPECT_GT(t.velocity.x * side, 0.0f) << tick << " " << i;
            EXPECT_NEAR(std::fabs(t.velocity.x), t.velocity.y, 1e-3f);  // 45 degrees up
            EXPECT_LE(length(t.velocity), 2.0f + 1e-3f);
        }
    }
}

// The same seed and the same ride give the same particles, bit for bit.
TEST_F(bike_roost, the_same_seed_throws_the_same_particles)
{
    roost_kind_default(&kinds[1], ROOST_SPLASH);
    kinds[0].count = 3.5f;
    roost_frequency = 250;
    std::vector<thrown> runs[2];
    for (auto &run : runs) {
        bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE + 200.0f, 0.3f, 0.0f, 0.0f);
        on_the_ground();
        spin_wheels(40.0f, 3.0f);
        random_seed(77);
        race_tick = 0;
        roost_particles_reset();
        for (int t = 0; t < 16; t++) {
            contacts_again();
            bike_emit_roost(b, 1);
            dWorldStep(physics_world, tick_seconds);
            race_tick++;
        }
        run = particles_thrown();
    }
    ASSERT_GT(runs[0].size(), 50u);
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); i++) {
        const thrown &x = runs[0][i], &y = runs[1][i];
        ASSERT_EQ(memcmp(&x.position, &y.position, sizeof x.position), 0) << i;
        ASSERT_EQ(memcmp(&x.velocity, &y.velocity, sizeof x.velocity), 0) << i;
        ASSERT_EQ(x.dirt, y.dirt);
        ASSERT_EQ(x.kind, y.kind);
    }
}

// Ground data that leave no spread to interpolate, or a splash with no motion to take sides
// from, still throw finite dirt.
TEST_F(bike_roost, degenerate_kinds_throw_finite_particles)
{
    struct {
        const char *what;
        int mode;
        float slow_speed, fast_speed, spin, speed;
    } cases[] = {{"equal spin speeds", ROOST_NORMAL, 10.0f, 10.0f, 30.0f, 1.0f},
                 {"equal spin speeds, slower", ROOST_NORMAL, 40.0f, 40.0f, 30.0f, 1.0f},
                 {"splash at rest", ROOST_SPLASH, 0.0f, 64.0f, 0.0f, 0.0f}};
    for (auto &c : cases) {
        roost_kind_default(&kinds[0], c.mode);
        kinds[0].slip_threshold = 0.0f;
        kinds[0].slow_speed = c.slow_speed;
        kinds[0].fast_speed = c.fast_speed;
        spin_wheels(c.spin, c.speed);
        roost_particles_reset();
        bike_emit_roost(b, 1);
        std::vector<thrown> p = particles_thrown();
        ASSERT_EQ(p.size(), 20u) << c.what;
        for (const thrown &t : p)
            for (float x : {t.position.x, t.position.y, t.position.z, t.velocity.x, t.velocity.y, t.velocity.z})
                ASSERT_TRUE(std::isfinite(x)) << c.what;
    }
}
