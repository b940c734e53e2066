// bike/dab_target.cpp: where a pivoting dab aims: the learned racing line, else the next gate.
#include "track/racing_lines.h"
#include "bike/dab.h"
#include "track/lap_structure.h"
#include "track/timing_gates.h"

// Chooses the point a pivoting dab turns towards. dab_line_target uses the followed path when
// personality is not 0, otherwise a point a few steps along the fastest recorded line, and turns
// to gate_target when that gives nothing. Gate and segment numbers can run past one lap, so both
// go through wrap_lap before they index a table. The sequence is tested here along with the count
// because gate_target reads both.
int dab_course_has_gates(void) { return timing_gate_count > 0 && lap_gate_sequence; }

// Crossing or segment n brought into the repeating lap.
static int wrap_lap(int n, int first, int lap)
{
    if (n < first || lap <= 0)
        return n;
    // With first 3 and lap 10, n = 25 gives 3 + 22 % 10 = 5; the numbers below first are passed
    // once and do not repeat.
    return first + (n - first) % lap;
}

static vec3 gate_target(const bike *b)
{
    int g = wrap_lap(b->gate_count, first_lap_gates, lap_gates);
    if (g < 0 || g >= first_lap_gates + lap_gates)
        return body_position(b->bodies[BODY_FRAME]);
    int gate = lap_gate_sequence[g];
    // An entry of 100002 stands for gate 2.
    if (gate > 99999)
        gate -= 100000;
    if (gate < 0 || gate >= timing_gate_count)
        return body_position(b->bodies[BODY_FRAME]);
    return v3(timing_gates[gate].position);
}

// The slot of segment k with points and the best recorded time to its middle boundary.
static const line_slot *best_line(int k)
{
    k = wrap_lap(k, first_lap_segments, lap_segments);
    if (!line_table || k < 0 || k >= line_table_segments)
        return nullptr;
    const line_slot *slots = &line_table[k * LINE_SLOTS], *best = nullptr;
    for (int s = 0; s < LINE_SLOTS; s++)
        if (slots[s].point_count > 0 &&
            (!best || slots[s].recorded_middle_time < best->recorded_middle_time))
            best = &slots[s];
    return best;
}

static vec3 point_of(const line_point *p) { return {p->x, p->y, p->z}; }

vec3 dab_line_target(const bike *b, int depth)
{
    if (b->personality != 0) {
        const growable_array *path = &b->followed_path;
        if (b->followed_point < path->count && path->count > 0) {
            int i = b->followed_point < 0 ? 0 : b->followed_point;
            return point_of((const line_point *)growable_array_at(path, i));
        }
        return gate_target(b);
    }
    int k = race_segments_passed(b->gate_count) + depth;
    const line_slot *line = best_line(k);
    if (!line || line->point_count < 2 || depth > 1)
        return gate_target(b);
    vec3 frame = body_position(b->bodies[BODY_FRAME]);
    int nearest = 0;
    for (int i = 1; i < line->point_count; i++)
        if (length_sq(point_of(&line->points[i]) - frame) <
            length_sq(point_of(&line->points[nearest]) - frame))
            nearest = i;
    // At its last point this segment is used up, so the next one is tried; a depth above 1 ends
    // the recursion at the gate.
    if (nearest == line->point_count - 1)
        return dab_line_target(b, depth + 1);
    int ahead = nearest + 4;
    if (ahead < line->point_count)
        return point_of(&line->points[ahead]);
    const line_slot *next = best_line(k + 1);
    if (!next)
        return point_of(&line->points[line->point_count - 1]);
    // With 10 points and nearest 8, ahead is 12 and over is 2, the third point of the next line; a
    // shorter line gives its last point.
    int over = ahead - line->point_count;
    return point_of(&next->points[over < next->point_count - 1 ? over : next->point_count - 1]);
}
