// ai/line_graph.cpp: connections between the lines of consecutive segments, and chains.
#include "ai/line_graph.h"
#include "ai/line_stats.h"
#include "core/mem.h"
#include "core/game_state.h"
#include "platform/vorn_log.h"
#include "track/timing_gates.h"
#include <cmath>
#include <cstdlib>
#include <cstring>

static const float JOIN_TOLERANCE = 2.5f;  // ft off the circle the next line may start
static const float JOIN_SPEED_DROP = 15.0f;

// Carries the end of line i on along the circle through its last three points and asks whether
// line j starts near that circle and follows it.
static int joins(const line_slot *i, const line_slot *j)
{
    if (i->point_count < 3 || j->point_count < 2)
        return 0;
    const line_point *last = &i->points[i->point_count - 1];
    float centre[3];
    line_circle_centre(centre, &i->points[i->point_count - 3], &i->points[i->point_count - 2], last);
    float r = line_ground_distance(centre, last);
    // The next line may start at most 15 slower than this one ends: after 50, a start at 35 joins
    // and one at 34 does not. A faster start is accepted.
    if (line_point_speed(&j->points[0]) + JOIN_SPEED_DROP < line_point_speed(last))
        return 0;
    float dx = j->points[0].x - centre[0], dz = j->points[0].z - centre[2];
    float d = dx * dx + dz * dz;
    // Without the floor at 0, a tight circle would get a negative inner radius whose square is
    // positive, and starts near the centre would be turned away.
    float inner = r - JOIN_TOLERANCE > 0.0f ? r - JOIN_TOLERANCE : 0.0f;
    float outer = r + JOIN_TOLERANCE;
    if (d < inner * inner || d > outer * outer)
        return 0;
    // The next line's first step may change its distance from the centre by 2 ft at most, so a
    // line that starts on the ring but cuts across it does not join.
    float r1 = line_ground_distance(centre, &j->points[0]);
    float r2 = line_ground_distance(centre, &j->points[1]);
    return std::fabs(r1 - r2) <= 2.0f;
}

void line_connections(unsigned char conn[LINE_SLOTS][LINE_SLOTS], int v)
{
    memset(conn, 0, LINE_CHOICE_STEP);
    const line_slot *here = line_segment_slots(v);
    // The last segment of the lap leads back to the first segment of the lap, not to the first
    // lap's: with 3 and 5 segments, 7 is followed by 3.
    int next_v = v + 1 < first_lap_segments + lap_segments ? v + 1 : first_lap_segments;
    const line_slot *next = line_segment_slots(next_v);
    if (!here || !next)
        return;
    for (int i = 0; i < LINE_SLOTS; i++)
        for (int j = 0; j < LINE_SLOTS; j++)
            conn[i][j] = (unsigned char)joins(&here[i], &next[j]);
}

// Works forward one segment at a time, keeping for each pair of start line and line reached only
// the cheapest way there. The static buffers make it unfit for nested or parallel calls.
void line_graph_build(unsigned char *choices, line_costs costs, int a, int count, int style)
{
    static unsigned char conn[LINE_SLOTS][LINE_SLOTS];
    static line_costs next;
    int cost[LINE_SLOTS];
    for (int n = a; n < a + count; n++) {
        int v = line_segment_index(n);
        line_connections(conn, v);
        const line_slot *slots = line_segment_slots(v);
        for (int j = 0; j < LINE_SLOTS; j++)
            cost[j] = slots ? line_slot_cost(&slots[j], style) : LINE_COST_UNUSABLE;
        if (n == a) {
            for (int s = 0; s < LINE_SLOTS; s++)
                for (int j = 0; j < LINE_SLOTS; j++)
                    costs[s][j] = conn[s][j] ? cost[s] : LINE_CHAIN_NONE;
            continue;
        }
        // The first segment needs no table, as its line is s itself; segment n therefore uses
        // table n - a - 1, and walk_back must read by the same layout.
        unsigned char *choice = choices + (size_t)(n - a - 1) * LINE_CHOICE_STEP;
        for (int s = 0; s < LINE_SLOTS; s++)
            for (int i = 0; i < LINE_SLOTS; i++) {
                int best = LINE_CHAIN_NONE, pick = LINE_CHOICE_NONE;
                for (int j = 0; j < LINE_SLOTS; j++) {
                    if (!conn[j][i])
                        continue;
                    int c = cost[j] + costs[s][j];
                    // The first joined line is taken whatever it costs, so a chain broken earlier
                    // can carry a cost above LINE_CHAIN_NONE. Later ones must be cheaper: 300 +
                    // 500 loses to 200 + 550, and a tie keeps the lower slot.
                    if (pick == LINE_CHOICE_NONE || c < best) {
                        best = c;
                        pick = j;
                    }
                }
                next[s][i] = best;
                choice[s * LINE_SLOTS + i] = (unsigned char)pick;
            }
        // The new row is built apart because each entry still reads the old costs of the whole
        // row. The size is taken from next, since costs is a pointer here.
        memcpy(costs, next, sizeof next);
    }
}

static int chain_id(int v, int slot)
{
    const line_slot *slots = line_segment_slots(v);
    // A line completed fewer than five times still takes part in the graph, but leaves a 0 in the
    // finished chain.
    if (!slots || slot < 0 || slot >= LINE_SLOTS || slots[slot].completions < 5)
        return 0;
    return slots[slot].line_id;
}

// Fills the ids of segments a .. a + count - 1 from the chain that starts with line s and
// ends in line e of the segment after them.
static void walk_back(int *out, const unsigned char *choices, int a, int count, int s, int e)
{
    int cur = e;
    for (int step = count - 1; step >= 1; step--) {
        // With four segments, steps 3, 2 and 1 read tables 2, 1 and 0. Once no line leads on, the
        // marker stays and the remaining steps give 0.
        if (cur != LINE_CHOICE_NONE)
            cur = choices[(size_t)(step - 1) * LINE_CHOICE_STEP + s * LINE_SLOTS + cur];
        out[a + step] = cur == LINE_CHOICE_NONE ? 0 : chain_id(line_segment_index(a + step), cur);
    }
    out[a] = chain_id(line_segment_index(a), s);
}

static void line_chain_best(int *out, int style)
{
    static line_costs costs;
    int segments = first_lap_segments + lap_segments;
    if (!line_table || segments <= 0 || segments != line_table_segments)
        return;
    memset(out, 0, sizeof(int) * segments);
    // One buffer serves both builds below, so it is sized for the longer of the two.
    int longest = first_lap_segments > lap_segments ? first_lap_segments : lap_segments;
    unsigned char *choices = (unsigned char *)mem_alloc((size_t)longest * LINE_CHOICE_STEP);
    int x = 0;
    if (lap_segments > 0) {
        line_graph_build(choices, costs, first_lap_segments, lap_segments, style);
        // Only the diagonal counts: a lap that ends on the line it began with can be repeated lap
        // after lap.
        for (int i = 1; i < LINE_SLOTS; i++)
            if (costs[i][i] < costs[x][x])
                x = i;
        // The ids must be read out before the first lap's build overwrites the choices.
        walk_back(out, choices, first_lap_segments, lap_segments, x, x);
        if (debug_level)
            vorn_log("Normal lap: %f\n", costs[x][x] * (1.0 / 128.0));
    }
    if (first_lap_segments > 0) {
        line_graph_build(choices, costs, 0, first_lap_segments, style);
        int m = 0;
        // The first lap may start on any line but must end on x, where the repeated lap begins.
        // That is why the lap is solved first.
        for (int i = 1; i < LINE_SLOTS; i++)
            if (costs[i][x] < costs[m][x])
                m = i;
        walk_back(out, choices, 0, first_lap_segments, m, x);
        if (debug_level)
            vorn_log("First lap: %f\n", costs[m][x] * (1.0 / 128.0));
    }
    free(choices);
}

void lines_analyze(void)
{
    if (!line_table || first_lap_segments + lap_segments <= 0)
        return;
    for (int style = 0; style < LINE_COST_STYLES; style++)
        line_chain_best(best_line_chain(style), style);
}
