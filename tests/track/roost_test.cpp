// tests/track/roost_test.cpp
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "track/roost.h"
#include "tests/terrain/terrain_fixture.h"
#include "track/billboards.h"

// A flat field at height 0 with its shading, and the particles' 2000 billboards.
static terrain *roost_field(void)
{
    terrain *t = fixture_terrain(7, 1.0f, [](int, int) { return 0.0f; });
    // Shading takes three bytes for each height sample and shadows one. The even value 100 lets a
    // test find recoloured ground by looking for any other byte.
    size_t bytes = (size_t)t->side * t->side * 3;
    t->shading = (uint8_t *)malloc(bytes);
    std::memset(t->shading, 100, bytes);
    t->shadows = (uint8_t *)calloc((size_t)t->side * t->side, 1);
    // These have to exist before the reset, which touches them: it sets their textures to 0. Each
    // particle then has a billboard of its own to show itself with.
    for (int i = 0; i < ROOST_PARTICLE_COUNT; i++)
        billboard_add(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, nullptr);
    roost_particles_reset();
    return t;
}

// Rates are per second at 128 ticks a second, so drag takes 0.5 / 128 of the speed and grow adds 4
// / 128 to the width in a tick. The fade is per tick: alpha goes from 200 to 198 after one update.
static roost_kind test_kind(void)
{
    roost_kind k = {};
    k.mode = ROOST_NORMAL;
    k.texture = 7;
    k.size = 0.25f;
    k.grow = 4.0f;
    k.drag = 0.5f;
    std::memset(k.colour, 200, 4);
    k.fade[3] = -2;
    return k;
}

// Follows the next links, so it serves the active and the free list alike; an empty list is a null
// head and gives 0.
static int count(const roost_particle *p)
{
    int n = 0;
    for (; p; p = p->next)
        n++;
    return n;
}

// The field starts at height 0 throughout, so the sum is the net amount of dirt added or removed.
// It is kept in double because many small floats are added up.
static double height_sum(const terrain *t)
{
    double s = 0.0;
    for (int k = 0; k < t->side * t->side; k++)
        s += t->heights[k];
    return s;
}

TEST(roost, spawn_takes_a_free_particle_and_its_billboard)
{
    roost_field();
    roost_kind kind = test_kind();
    float pos[3] = {10.0f, 1.0f, 20.0f}, vel[3] = {0.0f, 5.0f, 0.0f};
    // The dirt is the amount times 1020, limited to 255: 0.3 would give 306 and is cut, while 0.1
    // gives 102. The NaN amount further down must come out as 0.
    ASSERT_EQ(roost_spawn(pos, vel, 0.3f, &kind), 1);
    roost_particle *p = roost_particles_active;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->dirt, 255) << "0.25 x 1020";
    // After a reset the free list starts with the first pool entry.
    EXPECT_EQ(p, &roost_particle_pool[0]);
    billboard *b = billboard_at(p->billboard);
    EXPECT_FLOAT_EQ(b->x, 10.0f);
    EXPECT_FLOAT_EQ(b->width, 0.25f);
    EXPECT_EQ(b->texture, 7u);
    EXPECT_EQ(b->tint[0], 200);
    ASSERT_EQ(roost_spawn(pos, vel, 0.1f, &kind), 1);
    EXPECT_EQ(roost_particles_active->dirt, 102);
    EXPECT_EQ(roost_particles_active->next, p) << "new particles go to the head";
    float nan_amount = NAN;
    ASSERT_EQ(roost_spawn(pos, vel, nan_amount, &kind), 1);
    EXPECT_EQ(roost_particles_active->dirt, 0);
}

TEST(roost, a_full_pool_refuses_and_digs_nothing)
{
    terrain *t = roost_field();
    roost_erosion = 1.0f;
    roost_kind kind = test_kind();
    float pos[3] = {30.0f, 1.0f, 30.0f}, vel[3] = {0.0f, 1000.0f, 0.0f};
    for (int i = 0; i < ROOST_PARTICLE_COUNT; i++)
        ASSERT_EQ(roost_spawn(pos, vel, 0.001f, &kind), 1);
    // The copy is taken after the pool is full, since the successful spawns may dig too; only the
    // refused one is being compared.
    std::vector<float> before(t->heights, t->heights + t->side * t->side);
    EXPECT_EQ(roost_spawn(pos, vel, 0.2f, &kind), 0);
    EXPECT_EQ(std::vector<float>(t->heights, t->heights + t->side * t->side), before);
    EXPECT_EQ(count(roost_particles_active), ROOST_PARTICLE_COUNT);
    // The reset also takes back particles still in flight and hides their billboards by clearing
    // the texture.
    roost_particles_reset();
    EXPECT_EQ(count(roost_particles_free), ROOST_PARTICLE_COUNT);
    EXPECT_EQ(roost_particles_active, nullptr);
    EXPECT_EQ(billboard_at(0)->texture, 0u);
}

TEST(roost, particles_fly_fade_grow_and_land_back_in_the_pool)
{
    terrain *t = roost_field();
    roost_erosion = 0.0f;
    roost_kind kind = test_kind();
    float pos[3] = {40.0f, 0.5f, 40.0f}, vel[3] = {12.8f, 8.0f, 0.0f};
    ASSERT_EQ(roost_spawn(pos, vel, 0.2f, &kind), 1);
    // Both pointers are kept for after the landing. The particle then returns to the free list,
    // but its pool entry and billboard stay where they are.
    roost_particle *p = roost_particles_active;
    billboard *b = billboard_at(p->billboard);
    roost_update();
    // The position moves by the speed from before the drag: 12.8 / 128 = 0.1. The vertical speed
    // then loses its drag and a further 0.25 for gravity.
    EXPECT_FLOAT_EQ(p->position[0], 40.1f);
    EXPECT_FLOAT_EQ(p->velocity[0], 12.8f - 12.8f * (0.5f / 128.0f));
    EXPECT_FLOAT_EQ(p->velocity[1], 8.0f - 8.0f * (0.5f / 128.0f) - 0.25f);
    EXPECT_FLOAT_EQ(b->x, p->position[0]);
    EXPECT_FLOAT_EQ(b->width, 0.25f + 4.0f / 128.0f);
    EXPECT_EQ(b->tint[3], 198);
    int ticks = 1;
    // The limit turns a particle that never lands into a failed check instead of an endless loop.
    while (roost_particles_active && ticks < 1000) {
        roost_update();
        ticks++;
    }
    EXPECT_EQ(roost_particles_active, nullptr);
    // The upward speed of 8 loses a little over 0.25 a tick, so it is used up after about 32
    // ticks. The fall back past the start to the ground ends near tick 70.
    EXPECT_GT(ticks, 40);
    EXPECT_LT(ticks, 80);
    EXPECT_EQ(b->texture, 0u) << "hidden on landing";
    EXPECT_EQ(roost_particles_free, p);
    EXPECT_EQ(count(roost_particles_free), ROOST_PARTICLE_COUNT);
    EXPECT_EQ(height_sum(t), 0.0) << "no erosion: the ground stays";
    for (int k = 0; k < t->side * t->side * 3; k++)
        ASSERT_EQ(t->shading[k], 100) << "no erosion: no colour either";
}

TEST(roost, a_rising_particle_is_not_tested_against_the_ground)
{
    roost_field();
    roost_kind kind = test_kind();
    kind.drag = 0.0f;
    float pos[3] = {40.0f, -50.0f, 40.0f}, vel[3] = {0.0f, 64.0f, 0.0f};
    ASSERT_EQ(roost_spawn(pos, vel, 0.1f, &kind), 1);
    // After 100 ticks the speed is 64 - 25 = 39, still upwards, and the particle has climbed about
    // 40 from -50, so it is still under the ground at 0.
    for (int k = 0; k < 100; k++)
        roost_update();
    EXPECT_NE(roost_particles_active, nullptr) << "below the ground but still rising";
}

TEST(roost, erosion_moves_dirt_from_the_start_to_the_landing)
{
    terrain *t = roost_field();
    roost_erosion = 1.0f;
    roost_kind kind = test_kind();
    float pos[3] = {40.0f, 0.5f, 40.0f}, vel[3] = {25.6f, 8.0f, 0.0f};
    ASSERT_EQ(roost_spawn(pos, vel, 0.25f, &kind), 1);
    roost_particle *p = roost_particles_active;
    EXPECT_LT(terrain_height_at(t, 40.0f, 40.0f), -0.01f);
    // The hole is spread over several samples, but together they lose exactly the spawned amount,
    // 0.25, within float rounding.
    EXPECT_NEAR(height_sum(t), -0.25, 1e-4);
    EXPECT_EQ(t->changed, 1);
    while (roost_particles_active)
        roost_update();
    EXPECT_NEAR(height_sum(t), 0.0, 1e-4) << "what was dug is put back";
    // The landed particle is back in the pool, yet its position is still readable and tells where
    // the dirt was put down. It must be clear of the hole at 40.
    EXPECT_GT(p->position[0], 45.0f);
    EXPECT_GT(terrain_height_at(t, p->position[0], p->position[2]), 0.001f);

    // Locked heights: the colour still changes, the ground does not.
    t = roost_field();
    // A spawn on locked ground still succeeds. No update runs after it, so the changed colour
    // comes from the starting point alone.
    t->locked = 1;
    ASSERT_EQ(roost_spawn(pos, vel, 0.25f, &kind), 1);
    EXPECT_EQ(height_sum(t), 0.0);
    EXPECT_EQ(t->changed, 0);
    int recoloured = 0;
    for (int k = 0; k < t->side * t->side * 3; k++)
        recoloured += t->shading[k] != 100;
    EXPECT_GT(recoloured, 0);
}
