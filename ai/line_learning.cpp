// ai/line_learning.cpp: recording human rides into lines, and crediting computer riders.
#include "ai/line_learning.h"
#include "ai/ai_helpers.h"
#include "ai/line_stats.h"
#include "track/racing_lines.h"
#include "bike/bike.h"
#include "bike/dynamics.h"
#include "bike/physics_world.h"
#include "core/mem.h"
#include "core/game_state.h"
#include "platform/vorn_log.h"
#include "track/lap_structure.h"
#include "race/race.h"
#include "race/race_progress.h"
#include <cmath>
#include <cstdlib>
#include <cstring>

static int recorded(const bike *b, int n)
{
    return n >= 0 && n < b->gate_ticks.count && bike_gate_tick(b, n) != -1;
}

static int is_boundary(int n) { return n >= 0 && lap_sequence_is_boundary(lap_sequence_position(n)); }

// Looks strictly before n. The callers take -1 as the start of the race, at tick 0.
static int boundary_before(int n)
{
    for (int m = n - 1; m >= 0; m--)
        if (is_boundary(m))
            return m;
    return -1;
}

static void charge_crash(int segment, int id)
{
    line_slot *line = line_find(line_segment_index(segment), id);
    if (line)
        line->crashes++;
}

// Takes the line picked for the segment out of the rider's picks and charges it a crash.
static void charge_pick(bike *b, int segment)
{
    // Picks sit in a ring of four by segment number. Clearing the entry keeps one pick from being
    // charged twice, and an id of 0 charges nothing.
    int id = b->picked_lines[segment % 4];
    b->picked_lines[segment % 4] = 0;
    if (id != 0)
        charge_crash(segment, id);
}

static void forget_picks(bike *b) { memset(b->picked_lines, 0, sizeof b->picked_lines); }

// Two recordings alternate by odd and even segment, so the one just completed stays whole while
// the next is being filled.
static growable_array *recording(bike *b, int segment) { return &b->line_recordings[segment % 2]; }

void line_learn_sample(bike *b)
{
    dBodyID frame = b->bodies[BODY_FRAME];
    vec3 p = body_position(frame);
    float speed = length(body_velocity(frame));
    if (!(b->front_wheel.contact_depth > 0.0f) && !(b->rear_wheel.contact_depth > 0.0f))
        speed = -speed;  // the sign bit marks a sample in the air, even at 0
    line_point sample = {p.x, p.y, p.z, speed, body_lean_angle(frame)};
    growable_array_append(recording(b, race_segments_passed(b->gate_count)), &sample);
}

void line_crash_charge(bike *b)
{
    int s = race_segments_passed(b->gate_count);
    charge_pick(b, s);
    int last = b->gate_count > 0 ? bike_gate_tick(b, b->gate_count - 1) : -1;
    // A crash within a second of the last gate is also put down to that gate's segment. If it is
    // the same segment, its pick is already cleared and is not charged again.
    if ((float)(race_tick - last) * tick_seconds < 1.0f)
        charge_pick(b, race_segments_passed(b->gate_count - 1));
    forget_picks(b);
}

// The rider's frame lies on the path segment it is riding, at the path's speed.
static int on_its_line(const bike *b)
{
    if (ai_path_length(b) <= 0)
        return 0;
    int k = (int)ai_path_progress(b);
    const line_point *pa = ai_path_point(b, k - 1), *pb = ai_path_point(b, k);
    dBodyID frame = b->bodies[BODY_FRAME];
    vec3 pos = body_position(frame);
    vec3 a = {pa->x, pa->y, pa->z}, c = {pb->x, pb->y, pb->z};
    vec3 ab = c - a, ap = pos - a;
    float ll = length_sq(ab);
    // The distance is to the endless line through both points, not to the stretch between them; if
    // they coincide, it is the distance to the point.
    float dist = ll > 0.0f ? length(cross(ab, ap)) / std::sqrt(ll) : length(ap);
    float speed = length(body_velocity(frame));
    // Only riding faster than the path fails this: at 32 ft/s, one of the two points must have a
    // speed of at least 30. A slower rider passes.
    float enough = speed * 15.0f / 16.0f;
    return dist <= 4.0f && (line_point_speed(pa) >= enough || line_point_speed(pb) >= enough);
}

static int all_recorded(const bike *b, int from, int to)
{
    for (int m = from < 0 ? 0 : from; m <= to; m++)
        if (!recorded(b, m))
            return 0;
    return 1;
}

static void credit(bike *b, int n, int W)
{
    if (W <= 0 || !line_table)
        return;
    // Being off the path at a boundary costs the current segment's pick a crash, even if the rider
    // never fell.
    if (!on_its_line(b)) {
        charge_pick(b, W);
        forget_picks(b);
        return;
    }
    int b1 = boundary_before(n), b0 = b1 >= 0 ? boundary_before(b1) : -1;
    // A gate missed up to the previous boundary is charged to the segment it lies in. A gap found
    // only after that boundary gives neither credit nor charge.
    for (int m = b0 + 1; m <= b1; m++)
        if (!recorded(b, m)) {
            charge_pick(b, race_segments_passed(m));
            forget_picks(b);
            return;
        }
    if (!all_recorded(b, b0, n))
        return;
    int t0 = b0 >= 0 ? bike_gate_tick(b, b0) : 0;
    // Both times start at b0, so a line is judged also by how the stretch after it went. With b0
    // at tick 1000, b1 at 1600 and n at 2300, the middle time is 600 and the total 1300.
    int mid = bike_gate_tick(b, b1) - t0, total = bike_gate_tick(b, n) - t0;
    // The line is looked up by id, not by slot, so one replaced since it was picked does not pass
    // its times on to its successor.
    line_slot *line = line_find(line_segment_index(W - 1), b->picked_lines[(W - 1) % 4]);
    if (!line)
        return;
    line->completions++;
    line->best_middle_time = mid < line->best_middle_time ? mid : line->best_middle_time;
    line->best_total_time = total < line->best_total_time ? total : line->best_total_time;
    line->sum_middle_time += mid;
    line->sum_total_time += total;
}

static int same_line(const line_slot *slot, const line_point *points, int count)
{
    if (slot->point_count != count)
        return 0;
    for (int i = 0; i < count; i++) {
        const line_point *a = &slot->points[i], *c = &points[i];
        float dx = a->x - c->x, dy = a->y - c->y, dz = a->z - c->z;
        // Samples match within 1/16 in speed and 1/16 ft in position (1/256 is its square). Lean
        // is not compared.
        if (std::fabs(a->speed - c->speed) > 0.0625f || dx * dx + dy * dy + dz * dz > 1.0f / 256.0f)
            return 0;
    }
    return 1;
}

static float mean_seconds(int sum, int count)
{
    return count > 0 ? (float)sum / (float)count * tick_seconds : 0.0f;
}

static void learn_candidate(bike *b, int W, int mid, int total)
{
    int v = line_segment_index(W - 1);
    line_slot *slots = line_segment_slots(v);
    growable_array *rec = recording(b, W - 1);
    int count = rec->count;
    const line_point *points = (const line_point *)rec->data;
    if (!slots)
        return;
    if (count == 0 || (b->cancelled_recordings & (1 << ((W - 1) % 2)))) {
        if (debug_level)
            vorn_log("auto pilot: %d canceled\n", v);
        return;
    }
    for (int i = 0; i < LINE_SLOTS; i++)
        if (same_line(&slots[i], points, count)) {
            if (debug_level)
                vorn_log("auto pilot: %d rejected (duplicate)\n", v);
            return;
        }
    // An empty slot is used first; the worst line is considered only when all are taken.
    int target = -1;
    for (int i = 0; i < LINE_SLOTS && target < 0; i++)
        if (slots[i].point_count <= 0)
            target = i;
    if (target < 0)
        target = line_slot_worst(slots);
    if (target < 0)
        return;
    line_slot *t = &slots[target];
    // The slot's line must be expected to take at least a quarter longer than the new one to be
    // replaced: against a total of 800, 1000 gives way and 999 stays.
    if (line_slot_expected_time(t) < total * 5 / 4) {
        if (debug_level)
            vorn_log("auto pilot: %d rejected (too slow)\n", v);
        return;
    }
    if (debug_level)
        vorn_log("auto pilot: evicting %d (times: %.2f %.2f tested (%d %d): %.2f %.2f repl: %f %f)\n", v,
                 t->recorded_middle_time * tick_seconds, t->recorded_total_time * tick_seconds,
                 t->completions, t->crashes, mean_seconds(t->sum_middle_time, t->completions),
                 mean_seconds(t->sum_total_time, t->completions), mid * tick_seconds,
                 total * tick_seconds);
    // The slot gets a copy of its own, because the recording's buffer is used again for a later
    // segment.
    line_point *copy = (line_point *)mem_alloc(sizeof(line_point) * count);
    memcpy(copy, points, sizeof(line_point) * count);
    free(t->points);
    t->points = copy;
    t->point_count = count;
    t->recorded_middle_time = mid;
    t->recorded_total_time = total;
    // The old line's record must not count for the new one, and the fresh id keeps riders who
    // picked the old line from crediting or charging it.
    t->completions = 0;
    t->best_middle_time = t->best_total_time = LINE_EMPTY_TIME;
    t->sum_middle_time = t->sum_total_time = 0;
    t->crashes = 0;
    t->line_id = ++line_id_counter;
}

static void learn(bike *b, int n, int offset)
{
    // With any offset both recordings are dropped and nothing is learned at this boundary.
    if (offset != 0) {
        b->line_recordings[0].count = b->line_recordings[1].count = 0;
        return;
    }
    int W = race_segments_passed(n);
    if (W > 0 && line_table) {
        int b1 = boundary_before(n), b0 = b1 >= 0 ? boundary_before(b1) : -1;
        if (all_recorded(b, b0, n)) {
            int t0 = b0 >= 0 ? bike_gate_tick(b, b0) : 0;
            learn_candidate(b, W, bike_gate_tick(b, b1) - t0, bike_gate_tick(b, n) - t0);
        }
    }
    int next = race_segments_passed(n + 1);
    // This comes after the learning, since the next segment may share its buffer with the
    // recording just read. The cancel mark is lifted together with the samples it applied to.
    recording(b, next)->count = 0;
    b->cancelled_recordings &= ~(1 << (next % 2));
}

void line_boundary(bike *b, int n, int offset)
{
    // Computer riders only test existing lines, so their samples are thrown away; new lines come
    // from riders with personality 0.
    if (b->personality != 0) {
        credit(b, n, race_segments_passed(n));
        b->line_recordings[0].count = b->line_recordings[1].count = 0;
        return;
    }
    learn(b, n, offset);
}

void ai_finish_slowdown(bike *b)
{
    int m = ai_path_length(b);
    int k = (int)ai_path_progress(b);
    line_point *p = (line_point *)b->followed_path.data;
    // The factor falls evenly from 1 at the rider towards a quarter: with four points left it is
    // 1, 0.8125, 0.625 and 0.4375. Scaling keeps the sign that marks samples in the air. The path
    // is changed in place, so a second call would slow it further.
    for (int j = k; j < m; j++)
        p[j].speed *= 0.75f * (float)(m - j) / (float)(m - k) + 0.25f;
}
