// ai/line_stats.cpp: expected times and costs of racing lines, giving up and pruning slots.
#include "ai/line_stats.h"
#include "track/racing_lines.h"
#include "track/timing_gates.h"
#include <cmath>

// Rates learned lines by their ride counters and clears slots in crowded segments. The expected
// time ranks the lines of one segment when a slot must be given up, while the cost weighs the same
// counters by a style. Pruning walks the first lap's segments, clearing a line that crosses others
// and then the one with the worst expected time. The circle and crossing geometry is worked out in
// x and z alone.
int line_slot_expected_time(const line_slot *slot)
{
    int m = slot->completions, k = slot->crashes;
    // The penalty is multiplied by the crashes before the integer division, so the fraction isn't
    // lost: 3 completions and 1 crash add a quarter of it.
    if (m >= 1)
        return slot->sum_total_time / m + LINE_CRASH_PENALTY * k / (m + k);
    // Without a completion the recorded time plus a quarter stands in, and any crash adds the
    // whole penalty.
    return slot->recorded_total_time * 5 / 4 + (k >= 1 ? LINE_CRASH_PENALTY : 0);
}

// Counts the shifts until nothing is left: 0 gives 0, 7 gives 3, 8 gives 4.
static int bit_length(unsigned v)
{
    int n = 0;
    while (v) {
        n++;
        v >>= 1;
    }
    return n;
}

int line_slot_cost(const line_slot *slot, int style)
{
    int m = slot->completions, k = slot->crashes;
    // The tester's cost grows with use, not with ride time: an untried line costs 0, one
    // completion 5000, and 3 completions with 1 crash make 7 tries, so (3 + 4) * 1000 = 7000. A
    // line that nearly always crashes, such as 6 crashes without a completion, costs 100000.
    if (style == COST_STYLE_TESTER) {
        if (m + k > 5 && k > 4 * m)
            return 100000;
        unsigned tries = (unsigned)m + 4u * (unsigned)k;
        return tries == 0 ? 0 : (bit_length(tries) + 4) * 1000;
    }
    // Both tables are indexed by style. Style 2 accepts a single completion but counts crashes
    // fourfold, so 1 crash in 4 rides already brings the whole penalty.
    static const int min_completions[3] = {5, 5, 1};
    static const float crash_weight[3] = {1.0f, 8.0f / 7.0f, 4.0f};
    if (style < 0 || style > 2 || m < min_completions[style])
        return LINE_COST_UNUSABLE;
    double mean = (double)slot->sum_middle_time / m;
    double ratio = (double)k / (m + k) * crash_weight[style];
    // The weight can push the share past 1; the clamp keeps the addition within one penalty.
    ratio = ratio < 0 ? 0 : ratio > 1 ? 1 : ratio;
    return (int)(mean + ratio * LINE_CRASH_PENALTY);
}

static float distance_3d(const line_point *a, const line_point *b)
{
    float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Takes the highest expected time after the discount for lone starts; on equal values the lower
// slot stays.
int line_slot_worst(const line_slot *slots)
{
    int value[LINE_SLOTS];
    int tested = 0;
    for (int i = 0; i < LINE_SLOTS; i++) {
        const line_slot *s = &slots[i];
        value[i] = line_slot_expected_time(s);
        if (s->completions > s->crashes)
            tested++;
        if (s->point_count <= 0)
            continue;
        // A line that starts where no other does spreads the riders: keep it longer.
        int alone = 1;
        for (int j = 0; j < LINE_SLOTS && alone; j++)
            if (j != i && slots[j].point_count > 0 &&
                distance_3d(&s->points[0], &slots[j].points[0]) < 2.0f)
                alone = 0;
        if (alone)
            value[i] = value[i] * 3 / 4;
    }
    int worst = -1;
    for (int i = 0; i < LINE_SLOTS; i++) {
        const line_slot *s = &slots[i];
        if (s->point_count <= 0)
            continue;
        // While 22 or fewer lines have more completions than crashes, those are spared. If they
        // are the only lines present, the result is -1.
        if (tested <= 22 && s->completions > s->crashes)
            continue;
        if (worst < 0 || value[i] > value[worst])
            worst = i;
    }
    return worst;
}

// Tells whether p and q lie on different sides of the endless ground line through a and b. A point
// on the line counts with the positive side, and equal a and b never separate anything.
int line_points_straddle(const line_point *a, const line_point *b, const line_point *p,
                         const line_point *q)
{
    float dx = a->z - b->z, dz = b->x - a->x;
    int sq = dx * (q->x - b->x) + dz * (q->z - b->z) >= 0.0f;
    int sp = dx * (p->x - a->x) + dz * (p->z - a->z) >= 0.0f;
    return sq != sp;
}

static int polylines_cross(const line_slot *i, const line_slot *j)
{
    for (int a = 0; a + 1 < i->point_count; a++)
        for (int p = 0; p + 1 < j->point_count; p++) {
            const line_point *pa = &i->points[a], *pb = &i->points[a + 1];
            const line_point *pp = &j->points[p], *pq = &j->points[p + 1];
            // Each segment must split the other's ends; one test alone would also accept a segment
            // that passes beyond the other's end.
            if (line_points_straddle(pa, pb, pp, pq) && line_points_straddle(pp, pq, pa, pb))
                return 1;
        }
    return 0;
}

// Of two lines that cross equally often, a is taken before b: tried before untried, then
// the smaller mean (or recorded) total time.
static int tie_wins(const line_slot *a, const line_slot *b)
{
    if ((a->completions > 0) != (b->completions > 0))
        return a->completions > 0;
    if (a->completions > 0)
        return (double)a->sum_total_time / a->completions <
               (double)b->sum_total_time / b->completions;
    return a->recorded_total_time < b->recorded_total_time;
}

// Each line's count is the number of other lines it meets, however often they meet; -1 when none
// cross.
static int most_crossed(const line_slot *slots)
{
    int crossings[LINE_SLOTS] = {0};
    for (int j = 0; j < LINE_SLOTS; j++) {
        if (slots[j].point_count < 2)
            continue;
        for (int i = 0; i < LINE_SLOTS; i++)
            if (i != j && slots[i].point_count >= 2 && polylines_cross(&slots[i], &slots[j]))
                crossings[j]++;
    }
    int pick = -1;
    for (int j = 0; j < LINE_SLOTS; j++) {
        if (crossings[j] <= 0)
            continue;
        if (pick < 0 || crossings[j] > crossings[pick] ||
            (crossings[j] == crossings[pick] && tie_wins(&slots[j], &slots[pick])))
            pick = j;
    }
    return pick;
}

void lines_prune(void)
{
    for (int v = 0; v < first_lap_segments; v++) {
        line_slot *slots = line_segment_slots(v);
        if (!slots)
            return;
        int count = 0;
        for (int i = 0; i < LINE_SLOTS; i++)
            count += slots[i].point_count > 0;
        // With 45 slots this runs at most once per segment: 45 becomes 43, 44 becomes 42.
        while (count >= 44) {
            int crossed = most_crossed(slots);
            if (crossed >= 0)
                line_slot_clear(&slots[crossed]);
            // Looked up only after the crossed line is cleared, so the same slot can't be picked
            // twice and lone starts are judged among the remaining lines.
            int worst = line_slot_worst(slots);
            if (worst >= 0)
                line_slot_clear(&slots[worst]);
            count -= 2;
        }
    }
}

// Walks from the midpoint of p1 and p2 along their perpendicular by t until it meets the
// perpendicular bisector of p2 and p3. For (1, 0), (0, 1), (-1, 0) in x and z, t is -0.5 and the
// centre (0, 0).
void line_circle_centre(float out[3], const line_point *p1, const line_point *p2,
                        const line_point *p3)
{
    float mx = (p1->x + p2->x) * 0.5f, mz = (p1->z + p2->z) * 0.5f;
    float nx = p2->z - p1->z, nz = -(p2->x - p1->x);
    float hx = (p3->x - p2->x) * 0.5f, hz = (p3->z - p2->z) * 0.5f;
    float m2x = p2->x + hx, m2z = p2->z + hz;
    float nh = nx * hx + nz * hz;
    float t = std::fabs(nh) <= 0.000001f ? 1000000.0f
                                         : ((hx * m2x + hz * m2z) - (hx * mx + hz * mz)) / nh;
    out[0] = mx + t * nx;
    out[1] = p1->y;
    out[2] = mz + t * nz;
}

float line_ground_distance(const float centre[3], const line_point *p)
{
    float dx = p->x - centre[0], dz = p->z - centre[2];
    return std::sqrt(dx * dx + dz * dz);
}

float line_point_speed(const line_point *p) { return std::fabs(p->speed); }
// Reads the sign bit rather than comparing with 0, so a standstill stored as -0.0 still counts as
// airborne.
int line_point_airborne(const line_point *p) { return std::signbit(p->speed) ? 1 : 0; }
