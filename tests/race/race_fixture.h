// tests/race/race_fixture.h: a four-gate lap and riders made of their crossings only.
#pragma once
#include "race/race.h"
#include "race/race_progress.h"
#include "bike/bike.h"
#include "track/timing_gates.h"
#include <cstdlib>
#include <cstring>
#include <vector>

inline timing_gate *fixture_gates(void)
{
    static timing_gate gates[4];
    return gates;
}

// The fixture riders made so far, one per slot.
inline bike **fixture_made(void)
{
    static bike *made[MAX_RIDERS];
    return made;
}

// Gates 1, 2, 3, then 0 on the finish line; gate 2 ends no line segment.
inline void fixture_four_gate_lap(void)
{
    timing_gate *gates = fixture_gates();
    static int sequence[8] = {1, 100002, 3, 0, 1, 100002, 3, 0};
    for (int i = 0; i < 4; i++) {
        float angle = (float)i * 1.5707963f;
        gates[i] = {{100.0f + 50.0f * std::sin(angle), 0.0f, 100.0f + 50.0f * std::cos(angle)},
                    {std::cos(angle), 0.0f, -std::sin(angle)}, 12.0f, 0};
    }
    timing_gates = gates;
    timing_gate_count = 4;
    lap_gate_sequence = sequence;
    first_lap_gates = 4;
    lap_gates = 4;
    first_lap_segments = 3;
    lap_segments = 3;
    for (int i = 0; i < MAX_RIDERS; i++)
        bike_slots[i] = nullptr;
    race_tick = 0;
    race_start_tick = 0;
    race_time_limit = 0;
    race_laps = 3;
    race_last_lap = 3;
    race_halfway_lap = 2;
    race_progress_clear();
}

inline int secs(double s) { return (int)(s * 128.0); }

// A rider in the slot with crossings at the given seconds (negative: skipped).
inline bike *fixture_rider(int slot, const std::vector<double> &seconds, const char *number = "7",
                           const char *model = "crf250(2009)")
{
    bike *b = (bike *)calloc(1, sizeof(bike));
    growable_array_create(&b->gate_ticks, 4);
    b->info.name = model;
    strncpy(b->number, number, 7);
    b->slot = slot;
    for (size_t i = 0; i < seconds.size(); i++)
        bike_set_gate_tick(b, (int)i, seconds[i] < 0 ? -1 : secs(seconds[i]));
    b->gate_count = (int)seconds.size();
    // The fixture rider made for this slot before is freed once no slot holds it (the lap
    // fixtures empty the slots without freeing what they held).
    bike **made = fixture_made();
    bike *old = made[slot];
    bike_slots[slot] = b;
    made[slot] = b;
    int held = 0;
    for (bike *other : bike_slots)
        held |= old && other == old;
    if (old && !held) {
        growable_array_free(&old->gate_ticks);
        free(old);
    }
    return b;
}

// Crossings every step seconds from the first, n of them.
inline std::vector<double> fixture_even(int n, double first, double step)
{
    std::vector<double> v;
    for (int i = 0; i < n; i++)
        v.push_back(first + step * i);
    return v;
}

// After each test: the fixture riders leave their slots and are freed, and the fixture's lap
// is no longer the race's, so a later test's race neither destroys them nor frees the lap.
inline void fixture_race_undo(void)
{
    bike **made = fixture_made();
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
        for (bike *&held : bike_slots)
            if (made[slot] && held == made[slot])
                held = nullptr;
        if (made[slot]) {
            growable_array_free(&made[slot]->gate_ticks);
            free(made[slot]);
        }
        made[slot] = nullptr;
    }
    if (timing_gates == fixture_gates()) {
        timing_gates = nullptr;
        timing_gate_count = 0;
        lap_gate_sequence = nullptr;
        first_lap_gates = lap_gates = first_lap_segments = lap_segments = 0;
    }
}
