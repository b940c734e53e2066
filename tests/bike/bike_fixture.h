// tests/bike/bike_fixture.h: a window for the number plates, the physics world, a flat field
// with one ground type, and a ride loop.
#pragma once
#include "bike/bike_build.h"
#include "bike/bike_ride.h"
#include "bike/physics_world.h"
#include "bike/body_query.h"
#include "core/console.h"
#include "platform/vorn_window.h"
#include "race/race.h"
#include "terrain/terrain.h"
#include "tests/display_fixture.h"
#include "tests/test_env.h"
#include "track/object_grid.h"
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

// Flat ground at height 0: 64 tiles of 8 ft on each side; friction 1 and roll (5, 15) as the
// default tile type.
inline terrain *flat_field(void)
{
    static terrain *t = nullptr;
    if (t)
        return t;
    t = (terrain *)calloc(1, sizeof(terrain));
    t->level_count = 6;
    int n = 1 << t->level_count;
    t->side = 2 * n + 1;
    t->cell_size = 4.0f;
    t->tile_size = 8.0f;
    t->field_size = 2.0f * (float)n * t->cell_size;
    t->heights = (float *)calloc((size_t)(t->side * t->side), sizeof(float));
    t->tile_map = (uint8_t *)calloc((size_t)(n * n), 1);
    t->tile_type_count = 1;
    t->tile_friction[0][0] = 1.0f;
    t->tile_friction_speed[0][0] = 1.0f;
    t->tile_roll[0][0][0] = 5.0f;
    t->tile_roll[0][0][1] = 15.0f;
    t->tile_roll_speed[0][0] = 1.0f;
    return t;
}

// The world, the field and a small window whose context the plate textures need. The window
// stays open for the whole process: the texture cache keeps its ids across tests.
struct ride_world : ::testing::Test {
    terrain *saved_terrain = nullptr;
    void SetUp() override
    {
        saved_terrain = track_terrain;
        SKIP_WITHOUT_DISPLAY();
        test_use_game_data();
        ASSERT_NE(shared_gl_window(), nullptr);
        physics_world_open();
        track_terrain = flat_field();
        object_grid_create();
        race_tick = 0;
    }
    // The field is the fixture's own: the next test's track loads into the game's terrain.
    void TearDown() override { track_terrain = saved_terrain; }
};

constexpr float FIELD_CENTRE = 256.0f;

inline bike *ride_bike(const char *model = "crf250(2009)", float lean = 0.0f)
{
    bike *b = bike_create(model, 0, "7", nullptr, nullptr, nullptr, nullptr);
    bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE + 200.0f, 0.0f, lean, 0.0f);
    return b;
}

// Sets a placed bike rolling straight ahead at speed, its wheels turning and the engine with them.
inline void bike_launch(bike *b, float speed, int gear)
{
    const dReal *r = dBodyGetRotation(b->bodies[BODY_FRAME]);
    vec3 v = vec3{(float)r[2], (float)r[6], (float)r[10]} * -speed;
    for (dBodyID body : b->bodies)
        dBodySetLinearVel(body, v.x, v.y, v.z);
    vec3 axle = body_to_world(b->bodies[BODY_FRAME], {1, 0, 0});
    float front = speed / (b->info.front_ring_radius + b->info.front_tyre_radius);
    float rear = speed / (b->info.rear_ring_radius + b->info.rear_tyre_radius);
    dBodySetAngularVel(b->bodies[BODY_FRONT_WHEEL], -axle.x * front, -axle.y * front, -axle.z * front);
    dBodySetAngularVel(b->bodies[BODY_REAR_WHEEL], -axle.x * rear, -axle.y * rear, -axle.z * rear);
    b->gear = gear;
    b->engine_speed = rear * b->info.primary_ratio * b->info.gear_ratios[gear] * b->final_drive;
    b->crank_angle = (float)dJointGetHingeAngle(b->joints[JOINT_REAR_AXLE]);
}

// Runs the ticks; controls() sets the bike's controls before each tick's physics.
inline void ride(bike *b, float seconds, const std::function<void(bike *)> &controls = nullptr)
{
    int ticks = (int)(seconds * 128.0f);
    for (int i = 0; i < ticks; i++) {
        if (controls)
            controls(b);
        bike_ride_tick(&b, 1);
    }
}
