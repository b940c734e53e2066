// bench/ride_robots.cpp: computer riders, the skill of their lines, and lanes for the gate
// drivers of qv-ride's race mode.
#include "bench/ride_robots.h"
#include "ai/ai_helpers.h"
#include "ai/lines_file.h"
#include "bike/personality.h"
#include "bike/physics_world.h"
#include "bike/body_query.h"
#include "core/vec3.h"
#include "core/game_state.h"
#include "race/gate_driver.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/race_reset.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ride_robot_options ride_robots;

static const char *const SKILL_NAMES[3] = {"novice", "amateur", "expert"};

int ride_robots_option(int argc, char **argv, int i)
{
    const char *a = argv[i], *v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!strcmp(a, "--practice")) {
        ai_practice = 1;
        return 1;
    }
    if (!strcmp(a, "--debug")) {
        debug_level = 1;  // the learning and picking notes go to the log
        return 1;
    }
    if (!strcmp(a, "--bikes")) {
        ride_robots.bikes_given = 1;
        return 0;  // qv-ride reads the value
    }
    int ok = 0;
    char *end = nullptr;
    if (!strcmp(a, "--robots")) {
        long n = v ? strtol(v, &end, 10) : -1;
        ok = v && end != v && !*end && n >= 0 && n <= MAX_RIDERS;
        ride_robots.robots = ok ? (int)n : 0;
    } else if (!strcmp(a, "--skill")) {
        for (int s = 0; s < 3; s++)
            if (v && !strcmp(v, SKILL_NAMES[s])) {
                ride_robots.skill = s;
                ok = 1;
            }
    } else if (!strcmp(a, "--lanes")) {
        float w = v ? strtof(v, &end) : -1.0f;
        ok = v && end != v && !*end && std::isfinite(w) && w >= 0.0f && w <= 100.0f;
        ride_robots.lanes = ok ? w : 0.0f;
    } else {
        return 0;
    }
    if (!ok) {
        fprintf(stderr, "qv-ride: bad option '%s'%s%s (--robots 0..40, --skill novice|amateur|expert,"
                        " --lanes 0..100 ft, --practice)\n", a, v ? " with " : "", v ? v : "");
        return -1;
    }
    return 2;
}

static int human_slots(const ride_options *o)
{
    if (ride_robots.robots == 0 || ride_robots.bikes_given)
        return o->bikes;
    return 0;
}

void ride_robots_lineup(int *lineup, const ride_options *o)
{
    int humans = human_slots(o);
    if (humans + ride_robots.robots > MAX_RIDERS)
        fprintf(stderr, "qv-ride: %d slots for %d bikes and %d robots: the last %d robots sit out\n",
                MAX_RIDERS, humans, ride_robots.robots, humans + ride_robots.robots - MAX_RIDERS);
    // The reset builds the first human; the race mode adds the others in slots 1 .. humans - 1.
    for (int p = 0; p < MAX_RIDERS; p++)
        lineup[p] = p < humans ? (p == 0 ? SLOT_HUMAN : SLOT_EMPTY)
                    : p < humans + ride_robots.robots ? SLOT_ROBOT
                                                      : SLOT_EMPTY;
}

static float lanes[MAX_RIDERS];

void ride_robots_assign_lanes(void)
{
    // Ranked by where the drivers stand across the grid, so that no two cross on the way
    // to their lanes: the rightmost gets -W, the leftmost +W (positive is to the left).
    float across[MAX_RIDERS];
    int humans = 0;
    for (int p = 0; p < MAX_RIDERS; p++) {
        lanes[p] = 0.0f;
        if (!bike_slots[p] || slot_control[p] != CONTROL_LOCAL)
            continue;
        vec3 pos = body_position(bike_slots[p]->bodies[BODY_FRAME]);
        vec3 fw = ai_frame_forward(bike_slots[p]);
        across[p] = pos.x * fw.z - pos.z * fw.x;  // along the left of the heading
        humans++;
    }
    if (humans < 2 || ride_robots.lanes <= 0.0f)
        return;
    for (int p = 0; p < MAX_RIDERS; p++) {
        if (!bike_slots[p] || slot_control[p] != CONTROL_LOCAL)
            continue;
        int rank = 0;
        for (int q = 0; q < MAX_RIDERS; q++)
            if (q != p && bike_slots[q] && slot_control[q] == CONTROL_LOCAL &&
                (across[q] < across[p] || (across[q] == across[p] && q < p)))
                rank++;
        lanes[p] = ride_robots.lanes * (2.0f * (float)rank / (float)(humans - 1) - 1.0f);
    }
}

static float lane_of(int slot) { return race_slot_valid(slot) ? lanes[slot] : 0.0f; }

// Moves every gate sideways by the lane (sign -1 moves them back), at most 0.6 of its radius.
static void shift_gates(float lane, float sign)
{
    for (int g = 0; g < timing_gate_count; g++) {
        timing_gate *t = &timing_gates[g];
        float dx = t->direction[0], dz = t->direction[2], l = std::sqrt(dx * dx + dz * dz);
        if (l <= 0.0f)
            continue;
        float limit = 0.6f * t->radius;
        float shift = sign * (lane < -limit ? -limit : lane > limit ? limit : lane);
        t->position[0] += shift * dz / l;
        t->position[2] -= shift * dx / l;
    }
}

void ride_robots_drive(bike *b, float pace) { ride_robots_drive_in_lane(b, pace, lane_of(b->slot)); }

void ride_robots_drive_in_lane(bike *b, float pace, float lane)
{
    if (lane == 0.0f || !timing_gates) {
        gate_driver_tick(b, pace);
        return;
    }
    // The driver aims at gate centres: it sees the gates moved sideways into its lane, and
    // the race judges the crossings at their true places.
    shift_gates(lane, 1.0f);
    gate_driver_tick(b, pace);
    shift_gates(lane, -1.0f);
}

void ride_robots_finish(void)
{
    printf("slot kind laps lap_times\n");
    for (int p = 0; p < MAX_RIDERS; p++) {
        bike *b = bike_slots[p];
        if (!b)
            continue;
        int laps = race_laps_of(bike_gate_count(b));
        printf("%d %s %d", p, slot_control[p] == CONTROL_ROBOT ? personality_of(b->personality)->name
                                                                : "human", laps);
        for (int k = 1; k <= laps; k++)
            printf(" %.3f", bike_lap_time(b, k));
        printf("\n");
    }
    lines_store_loaded();
}
