// tests/ai/ai_fixture.h: a lap of gates, a line table, and bare bikes whose bodies stand in
// an otherwise empty physics world.
#pragma once
#include "ai/line_graph.h"
#include "track/racing_lines.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "race/race.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

// Gates 0..first-1 of the first lap and then `lap` repeating ones, every one a boundary.
inline void lap_of_gates(int first, int lap)
{
    timing_gates_free();
    timing_gate *gates = (timing_gate *)calloc((size_t)(first + lap), sizeof(timing_gate));
    int *sequence = (int *)calloc((size_t)(first + lap), sizeof(int));
    timing_gates = gates;
    timing_gate_count = first + lap;
    for (int i = 0; i < first + lap; i++) {
        gates[i] = {{(float)i * 100.0f, 0, 0}, {1, 0, 0}, 20.0f, 0};
        sequence[i] = i;
    }
    lap_gate_sequence = sequence;
    first_lap_gates = first_lap_segments = first;
    lap_gates = lap_segments = lap;
    lines_table_create(first + lap);
}

// A line of count points from (x0, z0) in steps of (dx, dz), at one speed.
inline void line_put(line_slot *slot, float x0, float z0, float dx, float dz, int count,
                     float speed = 30.0f)
{
    line_slot_clear(slot);
    slot->points = (line_point *)malloc(sizeof(line_point) * count);
    for (int i = 0; i < count; i++)
        slot->points[i] = {x0 + dx * (float)i, 0.0f, z0 + dz * (float)i, speed, 0.0f};
    slot->point_count = count;
    slot->recorded_middle_time = 500;
    slot->recorded_total_time = 1000;
    slot->line_id = ++line_id_counter;
}

inline void line_stats(line_slot *slot, int completions, int crashes, int mean_middle)
{
    slot->completions = completions;
    slot->crashes = crashes;
    slot->sum_middle_time = completions * mean_middle;
    slot->sum_total_time = completions * mean_middle * 2;
}

struct bare_world : ::testing::Test {
    std::vector<bike *> bikes;
    void SetUp() override
    {
        // These tests make and free gates and lines of their own: a track that a race test
        // left loaded goes first, so that the next race loads it afresh with its own.
        if (current_track)
            track_unload();
        current_track = nullptr;
        dInitODE();
        physics_world = dWorldCreate();
    }
    void TearDown() override
    {
        for (bike *b : bikes) {
            growable_array_free(&b->followed_path);
            growable_array_free(&b->gate_ticks);
            growable_array_free(&b->line_recordings[0]);
            growable_array_free(&b->line_recordings[1]);
            free(b);
        }
        for (int i = 0; i < MAX_RIDERS; i++)
            bike_slots[i] = nullptr;
        dWorldDestroy(physics_world);
        physics_world = nullptr;
        lines_table_free();
        timing_gates_free();
    }
    // A bike at (x, 0, z) heading along -z (its forward), standing still, upright.
    bike *add_bike(float x, float z, int slot = -1)
    {
        bike *b = (bike *)calloc(1, sizeof(bike));
        for (int i = 0; i < BIKE_BODIES; i++) {
            b->bodies[i] = dBodyCreate(physics_world);
            dBodySetPosition(b->bodies[i], x, 1.0, z);
        }
        b->front_wheel.body = b->bodies[BODY_FRONT_WHEEL];
        b->rear_wheel.body = b->bodies[BODY_REAR_WHEEL];
        dBodySetPosition(b->front_wheel.body, x, 1.0, z - 2.0);
        dBodySetPosition(b->rear_wheel.body, x, 1.0, z + 2.0);
        growable_array_create(&b->followed_path, sizeof(line_point));
        growable_array_create(&b->gate_ticks, sizeof(int));
        growable_array_create(&b->line_recordings[0], sizeof(line_point));
        growable_array_create(&b->line_recordings[1], sizeof(line_point));
        b->total_mass = 10.0f;
        b->ai_lean_limit_tick = -1000000;
        b->slot = slot < 0 ? (int)bikes.size() : slot;
        if (b->slot < MAX_RIDERS)
            bike_slots[b->slot] = b;
        bikes.push_back(b);
        return b;
    }
    void set_velocity(bike *b, float vx, float vz)
    {
        for (int i = 0; i < BIKE_BODIES; i++)
            dBodySetLinearVel(b->bodies[i], vx, 0, vz);
    }
};
