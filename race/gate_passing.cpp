// race/gate_passing.cpp: finding the gate a rider has just ridden through, and what follows.
#include "race/gate_passing.h"
#include "track/lap_structure.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "bike/body_query.h"

static const float STALL_SPEED = 5.0f;  // ft/s

static int crossing_recorded(const bike *b, int n)
{
    return n < b->gate_ticks.count && bike_gate_tick(b, n) != -1;
}

static int through_gate(const bike *b, int n)
{
    const timing_gate *g = lap_gate_of_crossing(n);
    if (!g)
        return 0;
    vec3 p = body_position(b->front_wheel.body);
    float dx = p.x - g->position[0], dz = p.z - g->position[2];
    if (dx * dx + dz * dz > g->radius * g->radius)
        return 0;
    return g->direction[0] * dx + g->direction[2] * dz >= 0.0f;
}

// The crossing the rider makes this tick, or -1; *offset is its distance from the next gate.
// A rider may be credited with up to the third gate ahead, and may pick up a missed gate of
// the lap, but never skips the gate that ends a lap.
static int find_crossing(const bike *b, int *offset)
{
    static const int offsets[] = {-3, -2, 0, 1, 2};
    int unrecorded = 0;
    for (int i : offsets) {
        int n = b->gate_count + i;
        if (n < 0)
            continue;
        if (!crossing_recorded(b, n))
            unrecorded = 1;
        if (through_gate(b, n)) {
            if (i < 0 && !unrecorded)
                continue;
            *offset = i;
            return n;
        }
        if (lap_crossing_completes_lap(n) && !crossing_recorded(b, n))
            return -1;
    }
    return -1;
}

static int leader_crossings(void)
{
    return standings_count > 0 ? standings[0].crossings : 0;
}

static void check_finish(bike *b)
{
    if (!lap_crossing_completes_lap(b->gate_count - 1) || b->finished)
        return;
    int L = race_last_lap;
    int needed = L > 0 ? first_lap_gates + lap_gates * (L - 1) - 1 : 0;
    if (leader_crossings() > needed || race_laps_of(b->gate_count) >= L) {
        b->finished = 1;
        if (b->personality != 0)
            race_up.ai_finish_slowdown(b);
    }
}

void rider_progress_tick(bike *b)
{
    // Final results are final: a rider who did not finish (stuck, or the player who sat the
    // race out) and rides on after them takes no more gates until the next race.
    if (timing_gate_count <= 0 || b->finished || results_final)
        return;
    if (b->personality == 0 && race_tick_mod(32) == 0)
        race_up.line_sample(b);
    // A ride that touched a track object went through it, or along it: no line to learn.
    if (b->personality == 0 && b->statue_touch_tick == race_tick)
        b->cancelled_recordings |= 1 << (race_segments_passed(b->gate_count) % 2);
    if (b->crashed == 0 && (float)race_tick * tick_seconds > (float)race_start_tick * tick_seconds + 2.0f &&
        length(body_velocity(b->bodies[BODY_FRAME])) < STALL_SPEED)
        b->crashed = 1;
    if (b->crashed == 1) {
        b->crashed = 2;
        if (b->personality != 0)
            race_up.line_crash_charge(b);
    }
    int offset = 0;
    int n = find_crossing(b, &offset);
    if (n < 0)
        return;
    if (b->crashed != 0)
        b->cancelled_recordings |= 1 << (race_segments_passed(b->gate_count) % 2);
    b->gate_count = n;
    bike_set_gate_tick(b, n, race_tick);  // when refused the crossing still counts
    if (lap_sequence_is_boundary(lap_sequence_position(n)))
        race_up.line_boundary(b, n, offset);
    b->gate_count = n + 1;
    check_finish(b);
    race_update_standings();
    b->crashed = 0;
}
