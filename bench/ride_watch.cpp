// bench/ride_watch.cpp: what a race of qv-ride looked like (--watch): throws, stalls, riders
// locked together, the longest wait for a gate, the leader's time and when the race ended.
#include "bench/ride_watch.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "bike/body_query.h"
#include "bike/dynamics.h"
#include "core/vec3.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/rider_rescue.h"
#include "track/lap_structure.h"
#include <cmath>
#include <cstdio>
#include <cstring>

// Gathers figures on a race from the live bike slots and prints them as short lines. The start
// call clears the counts and notes which bike sits in each slot, so it must come before the first
// tick. Each race tick then feeds the trace, the passes between finished riders, the throws, waits
// and stalls of those still racing, and the time pairs spend close together. Once the race is
// over, the trace and passes can go on alone. Everything is kept in file statics, so one race is
// watched at a time.
static const int SAMPLE_TICKS = 128;        // positions once a second
static const int STALL_SAMPLES = 20;        // 20 s ...
static const float STALL_FEET = 15.0f;      // ... with less than 15 ft of movement
static const float CLOSE_FEET = 3.0f;       // a pair this close ...
static const int LOCKED_TICKS = 5 * 128;    // ... for 5 s or more counts
// A finished rider riding by one at rest (held at its spot, or stopped without one) within a
// bike's width of room of it.
static const float PASS_FEET = 5.0f;
// A rider between 1 and 3 ft/s counts as neither moving nor resting, so it takes no part in a
// pass.
static const float MOVING_SPEED = 3.0f;     // ft/s
static const float RESTING_SPEED = 1.0f;

struct rider_watch {
    const bike *b;
    int was_thrown;
    int throws, stalls;
    // A ring: sample n goes to place n % 20, so the place about to be overwritten holds the
    // position from 20 samples ago.
    vec3 samples[STALL_SAMPLES];
    int sampled;          // samples since the last stall (or the drop)
    int last_crossings, last_crossing_tick, longest_gap;
};

static rider_watch riders[MAX_RIDERS];
static int close_since[MAX_RIDERS][MAX_RIDERS];  // tick the pair came within 3 ft, -1 apart
static int locked_pairs, longest_close;
static unsigned char passing[MAX_RIDERS][MAX_RIDERS];  // [moving][resting] within PASS_FEET now
static int passes;
static float closest_pass;
static FILE *trace;

void ride_watch_start(void)
{
    for (int p = 0; p < MAX_RIDERS; p++) {
        riders[p] = {};
        // The pointer marks the rider: if the slot later holds another bike, the race counts leave
        // it out.
        riders[p].b = bike_slots[p];
        for (int q = 0; q < MAX_RIDERS; q++)
            close_since[p][q] = -1;
    }
    locked_pairs = longest_close = 0;
    memset(passing, 0, sizeof passing);
    passes = 0;
    closest_pass = -1.0f;
}

static float frame_speed(const bike *b) { return length(body_velocity(b->bodies[BODY_FRAME])); }

// Finished riders moving past finished riders at rest.
static void watch_passes(void)
{
    for (int p = 0; p < MAX_RIDERS; p++) {
        const bike *a = bike_slots[p];
        int moving = a && a == riders[p].b && a->finished && frame_speed(a) >= MOVING_SPEED;
        for (int q = 0; q < MAX_RIDERS; q++) {
            const bike *o = bike_slots[q];
            int near = 0;
            // A rider still on the way to its spot (rest_state 1) is not at rest, however slow it
            // is at the moment.
            if (moving && q != p && o && o == riders[q].b && o->finished && o->rest_state != 1 &&
                frame_speed(o) < RESTING_SPEED) {
                float d = length(body_position(a->bodies[BODY_FRAME]) - body_position(o->bodies[BODY_FRAME]));
                // Taken before the 5 ft test, so the closest approach can be more than 5 ft while
                // no pass is counted.
                closest_pass = closest_pass < 0.0f || d < closest_pass ? d : closest_pass;
                near = d < PASS_FEET;
            }
            // Counts just the tick on which the pair becomes near. If they part and come near
            // again, that is another pass.
            passes += near && !passing[p][q];
            passing[p][q] = (unsigned char)near;
        }
    }
}

static int racing(int p)
{
    const bike *b = bike_slots[p];
    return b && b == riders[p].b && !b->finished && race_tick > race_start_tick;
}

static void watch_rider(int p)
{
    rider_watch *w = &riders[p];
    const bike *b = w->b;
    // The timer is at its full value when the rider is thrown. was_thrown keeps a value held for
    // several ticks from counting more than once.
    int thrown = b->crash_timer == CRASH_TICKS;
    w->throws += thrown && !w->was_thrown;
    w->was_thrown = thrown;
    // A last tick of 0 means the rider has not been watched yet, so its first wait starts at its
    // first racing tick. With crossings at ticks 1000 and 1640 the longest gap is 639, as the
    // crossing tick itself starts the next wait at 0.
    if (b->gate_count != w->last_crossings || w->last_crossing_tick == 0) {
        w->last_crossings = b->gate_count;
        w->last_crossing_tick = race_tick;
    }
    int gap = race_tick - w->last_crossing_tick;
    w->longest_gap = gap > w->longest_gap ? gap : w->longest_gap;
    if ((race_tick - race_start_tick) % SAMPLE_TICKS != 0)
        return;
    vec3 now = body_position(b->bodies[BODY_FRAME]);
    // Needs 20 samples since the drop or the last stall. At sampled = 20 the place is 20 % 20 = 0,
    // the oldest sample, which must be read before the new one is stored over it. The distance is
    // a straight line, so a rider that circles back also counts as stalled.
    if (w->sampled >= STALL_SAMPLES) {
        vec3 then = w->samples[w->sampled % STALL_SAMPLES];
        if (length(now - then) < STALL_FEET) {
            w->stalls++;
            w->sampled = 0;  // the next stall is another 20 s
        }
    }
    // After a stall this is place 0, so the present position is the first sample of the next 20 s.
    w->samples[w->sampled % STALL_SAMPLES] = now;
    w->sampled++;
}

int ride_watch_trace(const char *path)
{
    trace = fopen(path, "w");
    return trace != nullptr;
}

static void trace_tick(void)
{
    // The race tick itself is tested, but the printed tick counts from the drop: with a start at
    // 1000, race tick 1024 is written as 24.
    if (!trace || race_tick % 32 != 0)
        return;
    for (int p = 0; p < MAX_RIDERS; p++) {
        const bike *b = bike_slots[p];
        if (!b)
            continue;
        vec3 at = body_position(b->bodies[BODY_FRAME]);
        fprintf(trace, "%d %d %.1f %.1f %.1f %d %d %d %d %.2f\n", race_tick - race_start_tick, p, at.x,
                at.z, length(body_velocity(b->bodies[BODY_FRAME])), b->gate_count, b->crash_timer,
                b->ai_mode, race_rescue_count(), body_lean_angle(b->bodies[BODY_FRAME]));
    }
}

void ride_watch_tick(void)
{
    trace_tick();
    watch_passes();
    for (int p = 0; p < MAX_RIDERS; p++)
        if (racing(p))
            watch_rider(p);
    for (int p = 0; p < MAX_RIDERS; p++)
        for (int q = p + 1; q < MAX_RIDERS; q++) {
            int &since = close_since[p][q];
            // racing() comes first because it also rules out empty slots, whose bodies must not be
            // read.
            int close = racing(p) && racing(q) &&
                        length(body_position(bike_slots[p]->bodies[BODY_FRAME]) -
                               body_position(bike_slots[q]->bodies[BODY_FRAME])) < CLOSE_FEET;
            if (close && since < 0)
                since = race_tick;
            // A finish or a changed bike ends the closeness as well as distance does. Close from
            // tick 1000 and apart at 1640 lasts 640 ticks, just enough to count as locked.
            if (since >= 0 && (!close || !racing(p) || !racing(q))) {
                int lasted = race_tick - since;
                locked_pairs += lasted >= LOCKED_TICKS;
                longest_close = lasted > longest_close ? lasted : longest_close;
                since = -1;
            }
        }
}

void ride_watch_print(void)
{
    ride_watch_tick();  // a pair still close when the race stops ends here
    for (int p = 0; p < MAX_RIDERS; p++)
        for (int q = p + 1; q < MAX_RIDERS; q++)
            if (close_since[p][q] >= 0) {
                // Pairs still racing and close stay open after that last tick, so their time up to
                // now is added here. Their start is not cleared, so a second print would add them
                // again.
                int lasted = race_tick - close_since[p][q];
                locked_pairs += lasted >= LOCKED_TICKS;
                longest_close = lasted > longest_close ? lasted : longest_close;
            }
    int riders_count = 0, completed = 0, throws = 0, stalls = 0, gap = 0, skipped = 0;
    int skipped_at[MAX_TIMING_GATES] = {};
    float leader = 0.0f;
    for (int p = 0; p < MAX_RIDERS; p++) {
        const bike *b = bike_slots[p];
        if (!b || b != riders[p].b)
            continue;
        riders_count++;
        // Goes by the laps ridden and not by the finished flag.
        completed += race_laps_of(b->gate_count) >= race_laps;
        throws += riders[p].throws;
        stalls += riders[p].stalls;
        gap = riders[p].longest_gap > gap ? riders[p].longest_gap : gap;
        for (int n = 0; n < b->gate_count; n++)
            if (bike_gate_tick(b, n) < 0) {
                skipped++;
                // The remainder takes off what GATE_NOT_BOUNDARY adds to an entry and leaves the
                // gate's index. An index out of range is booked under gate 0, so the counts per
                // gate still add up to the total.
                int gate = lap_sequence_entry(lap_sequence_position(n)) % GATE_NOT_BOUNDARY;
                skipped_at[gate >= 0 && gate < MAX_TIMING_GATES ? gate : 0]++;
            }
    }
    // The leader's time stays 0.0 unless the first in the standings has ridden the full distance.
    if (standings_count > 0 && bike_slots[standings[0].slot] &&
        race_laps_of(standings[0].crossings) >= race_laps)
        leader = (float)(standings[0].newest_tick - race_start_tick) * tick_seconds;
    // The last rider to finish, and the lap it was riding when the leader took the flag.
    int last_tick = 0;
    float last_lap = 0.0f, first_lap_longest = 0.0f;
    for (int p = 0; p < MAX_RIDERS; p++) {
        const bike *b = bike_slots[p];
        // At least one crossing is needed, since gate_count - 1 is used as an index below.
        if (!b || b != riders[p].b || b->gate_count <= 0)
            continue;
        float first = bike_lap_time(b, 1);
        first_lap_longest = first > first_lap_longest ? first : first_lap_longest;
        int newest = bike_gate_tick(b, b->gate_count - 1);
        // The longest first lap takes in unfinished riders too, but the last lap comes from the
        // finished rider with the newest crossing.
        if (b->finished && newest > last_tick) {
            last_tick = newest;
            last_lap = bike_lap_time(b, -1);
        }
    }
    printf("watch completed %d/%d throws %d stalls %d locked_pairs %d longest_close %.1f "
           "leader %.1f end %.1f over %d longest_gap %.1f put_back %d last_lap %.1f "
           "first_lap_longest %.1f skipped %d\n",
           completed, riders_count, throws, stalls, locked_pairs, longest_close * tick_seconds,
           leader, (float)(race_tick - race_start_tick) * tick_seconds, results_final,
           gap * tick_seconds, race_rescue_count(), last_lap, first_lap_longest, skipped);
    // Where the gates were skipped: "skipped_at" and "gate:count" for each gate skipped.
    printf("skipped_at");
    for (int g = 0; g < MAX_TIMING_GATES; g++)
        if (skipped_at[g])
            printf(" %d:%d", g, skipped_at[g]);
    printf("\n");
}

void ride_watch_trace_tick(void)
{
    trace_tick();
    watch_passes();
}

void ride_watch_end(void)
{
    if (trace)
        fclose(trace);
    // Turns the tracing off, so later ticks do not write to a closed file and a second call does
    // nothing.
    trace = nullptr;
}

void ride_watch_print_rest(void)
{
    vec3 at[MAX_RIDERS];
    float fastest = 0.0f, miss = 0.0f;
    int n = 0, spotless = 0;
    for (int p = 0; p < MAX_RIDERS; p++) {
        const bike *b = bike_slots[p];
        if (!b || !b->finished)
            continue;
        // Finished riders are packed from 0 up, so an index into at is not a slot.
        at[n] = body_position(b->bodies[BODY_FRAME]);
        // Distance over the ground: the second number of rest_spot is z, and height is left out.
        // It counts just for riders that have a spot.
        float off = std::hypot(at[n].x - b->rest_spot[0], at[n].z - b->rest_spot[1]);
        spotless += b->rest_state == 0;
        miss = b->rest_state != 0 && off > miss ? off : miss;
        n++;
        float v = length(body_velocity(b->bodies[BODY_FRAME]));
        fastest = v > fastest ? v : fastest;
    }
    float closest = 0.0f;
    int pairs = 0, most = n > 0 ? 1 : 0;
    for (int i = 0; i < n; i++) {
        int near = 1;
        for (int j = 0; j < n; j++) {
            if (j == i)
                continue;
            // Each rider is held against all the others for its own crowd, but a pair is counted
            // once, at j > i. Three riders in a row, 2 ft apart, give 2 pairs and a crowd of 3
            // around the middle one.
            float d = length(at[i] - at[j]);
            near += d < CLOSE_FEET;
            if (j > i) {
                pairs += d < CLOSE_FEET;
                // The first pair sets the distance outright, since the starting 0.0 would beat any
                // real one. With fewer than two riders it stays 0.0.
                closest = (i == 0 && j == 1) || d < closest ? d : closest;
            }
        }
        most = near > most ? near : most;
    }
    printf("rest finished %d closest %.1f pairs_within_3ft %d fastest %.1f centre_most %d spotless %d "
           "miss %.1f passes %d closest_pass %.1f\n", n, closest, pairs, fastest, most, spotless, miss, passes,
           closest_pass);
}
