// ai/ai_pick.cpp: line picking by personality, the shared 3-second discount, and splicing.
#include "ai/ai_pick.h"
#include "ai/ai_helpers.h"
#include "ai/line_graph.h"
#include "ai/line_stats.h"
#include "bike/personality.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "core/game_state.h"
#include "platform/vorn_log.h"
#include "race/race.h"
#include "race/race_progress.h"
#include <cmath>

static const int PICK_SEGMENTS = 8;
static const float SHARE_DISTANCE = 3.0f;  // ft between line ends that share a pick
static const int KEEP_BEHIND = 30;         // path points kept behind the aim point
static const float GRID_SCORE_SHARE = 0.1f; // of the score, in the first pick on the grid

int ai_lead_ticks(const bike *b)
{
    if (standings_count < 2 || standings[0].slot != b->slot)
        return 0;
    const bike *second = race_slot_valid(standings[1].slot) ? bike_slots[standings[1].slot] : nullptr;
    if (!second)
        return 0;
    int n = standings[1].crossings - 1;
    int t1 = bike_gate_tick(b, n), t2 = bike_gate_tick(second, n);
    return t1 >= 1 && t2 >= 1 && t2 > t1 ? t2 - t1 : 0;
}

void ai_line_scores(float score[], int v, int style)
{
    static unsigned char choices[(PICK_SEGMENTS - 1) * LINE_CHOICE_STEP];
    static line_costs costs;
    line_graph_build(choices, costs, v, PICK_SEGMENTS, style);
    int least[LINE_SLOTS];
    int all = LINE_CHAIN_NONE;
    for (int i = 0; i < LINE_SLOTS; i++) {
        least[i] = costs[i][0];
        for (int e = 1; e < LINE_SLOTS; e++)
            if (costs[i][e] < least[i])
                least[i] = costs[i][e];
        if (i == 0 || least[i] < all)
            all = least[i];
    }
    for (int i = 0; i < LINE_SLOTS; i++)
        score[i] = least[i] <= 0 ? 1.0f : (float)all / (float)least[i];
    const line_slot *slots = line_segment_slots(v);
    int *chain = best_line_chain(style);
    if (chain && slots) {
        float w = clampf(((float)race_tick * tick_seconds - 40.0f) * 0.05f, 0.0f, 1.0f);
        for (int i = 0; i < LINE_SLOTS; i++)
            if (slots[i].line_id != 0 && slots[i].line_id == chain[v])
                score[i] += (1.0f - score[i]) * w;
    }
    if (v == 0)
        for (int i = 0; i < LINE_SLOTS; i++)
            score[i] = score[i] * 0.2f + 0.8f;
}

static float distance_3d(const line_point *a, vec3 b)
{
    float dx = a->x - b.x, dy = a->y - b.y, dz = a->z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

static float distance_points(const line_point *a, const line_point *b)
{
    return distance_3d(a, {b->x, b->y, b->z});
}

// The race's first pick, on the grid; a rider put back before its first gate stands on the
// way to it and picks as every rider put back does.
static int on_the_grid(const bike *b) { return b->gate_count == 0 && race_tick <= race_start_tick; }

static float ai_line_match(const bike *b, const line_slot *line)
{
    if (line->point_count <= 0)
        return 0.0f;
    int n = ai_path_length(b);
    if (n < 3) {
        vec3 at = body_position(b->bodies[BODY_FRAME]);
        float d = distance_3d(&line->points[0], at);
        // A rider put back on the course stands at a gate (or on its way to the first), far
        // from every line's start: the distance to the start would leave the score to decide,
        // and the same line, one that failed it, would be picked each time. It takes a line
        // that passes where it stands.
        if (!on_the_grid(b))
            for (int i = 1; i < line->point_count - 1; i++) {
                float e = distance_3d(&line->points[i], at);
                d = e < d ? e : d;
            }
        float c = clampf((100.0f - d) / 96.0f, 0.0f, 1.0f);
        return 10.0f * c * c * c;
    }
    if (line->point_count < 2)
        return 0.0f;
    const line_point *last = ai_path_point(b, n - 1);
    float centre[3];
    line_circle_centre(centre, ai_path_point(b, n - 3), ai_path_point(b, n - 2), last);
    float r0 = line_ground_distance(centre, last);
    float s0 = line_point_speed(last);
    float r1 = line_ground_distance(centre, &line->points[0]);
    float r2 = line_ground_distance(centre, &line->points[1]);
    float a = clampf((15.0f - (s0 - line_point_speed(&line->points[0]))) / 5.0f, 0.0f, 1.0f);
    float bb = clampf((5.0f - std::fabs(r0 - r1)) / 3.5f, 0.0f, 1.0f);
    float c2 = clampf((3.0f - std::fabs(r2 - r1)) / 2.0f, 0.0f, 1.0f);
    float k = bb * c2;
    return a * k * k * k;
}

static line_point *path_data(bike *b) { return (line_point *)b->followed_path.data; }

static void path_drop_front(bike *b, int count)
{
    growable_array *a = &b->followed_path;
    if (count >= a->count) {
        a->count = 0;
        return;
    }
    line_point *p = path_data(b);
    for (int i = count; i < a->count; i++)
        p[i - count] = p[i];
    a->count -= count;
}

static void ai_splice_line(bike *b, const line_slot *line, int first_pick)
{
    growable_array *path = &b->followed_path;
    if (!path->data)
        growable_array_create(path, sizeof(line_point));
    if (b->followed_point > KEEP_BEHIND) {
        path_drop_front(b, b->followed_point - KEEP_BEHIND);
        b->followed_point = KEEP_BEHIND;
    }
    if (path->count == 0)
        for (int i = 0; i < 5; i++)
            growable_array_append(path, &line->points[0]);
    int N = path->count;
    int m0 = N - 5 > b->followed_point ? N - 5 : b->followed_point;
    for (int i = 0; i < line->point_count; i++)
        if (!growable_array_append(path, &line->points[i]))
            break;
    int len = path->count;
    line_point *p = path_data(b);
    int steps = N - m0;
    if (m0 < len && N < len && steps > 0 && !line_point_airborne(&p[m0]) && !line_point_airborne(&p[N])) {
        // A cubic Hermite curve joins the path's end to the new line's start.
        vec3 A = {p[m0].x, p[m0].y, p[m0].z}, B = {p[N].x, p[N].y, p[N].z};
        vec3 TA;
        if (m0 == 0) {
            A = body_position(b->bodies[BODY_FRAME]);
            TA = ai_frame_forward(b) * ((float)N * 7.5f);
        } else {
            TA = (A - vec3{p[m0 - 1].x, p[m0 - 1].y, p[m0 - 1].z}) * (float)steps;
        }
        const line_point *after = &p[N + 1 < len ? N + 1 : len - 1];
        vec3 TB = (vec3{after->x, after->y, after->z} - B) * (float)steps;
        float sa = p[m0].speed, sb = p[N].speed, la = p[m0].lean, lb = p[N].lean;
        vec3 c2 = (B - A) * 3.0f - TA * 2.0f - TB, c3 = (A - B) * 2.0f + TA + TB;
        for (int j = m0 + 1; j < N; j++) {
            float t = (float)(j - m0) / (float)steps;
            vec3 q = A + TA * t + c2 * (t * t) + c3 * (t * t * t);
            p[j].x = q.x;
            p[j].y = q.y;
            p[j].z = q.z;
            float blend = sa + (sb - sa) * t;
            p[j].speed = p[j].speed < blend ? p[j].speed : blend;
            p[j].lean = la + (lb - la) * t;
        }
    }
    if (first_pick) {
        int k = 1;
        while (k < len - 1 && distance_points(&p[k], &p[0]) <= 10.0f)
            k++;
        b->followed_point = k;
        // Cannot count as lost before 33 s (or 3 s from now, for a rider put back on the grid).
        b->ai_progress_tick = race_tick > 3840 ? race_tick : 3840;
    }
}

int ai_pick_line(bike *b)
{
    int s = b->ai_segment;
    int v = line_segment_index(s);
    line_slot *slots = line_segment_slots(v);
    if (!slots)
        return -1;
    int style = personality_style(b->personality, ai_lead_ticks(b));
    float score[LINE_SLOTS];
    ai_line_scores(score, v, style);
    int pick = -1;
    float best = 0.0f, match_of_pick = 0.0f;
    // Without a path the match is the distance to the line's start, which outweighs every
    // score: the riders of a grid would all take the few lines that start near them. There
    // a line picked within the last 3 s keeps only half its match, so neighbours spread.
    int by_distance = ai_path_length(b) < 3;
    // On the grid the nearest start decides and the score only breaks ties: a neighbouring
    // gate's start matches a mere 0.16 less than the rider's own, less than the scores
    // spread, and neighbours that took each other's lines would cross in front of the gates.
    int first = s == 0 && on_the_grid(b), grid = by_distance && first;
    float score_share = grid ? GRID_SCORE_SHARE : 1.0f;
    for (int i = 0; i < LINE_SLOTS; i++) {
        if (slots[i].point_count <= 0)
            continue;  // an empty slot is nothing to ride
        float match = ai_line_match(b, &slots[i]);
        float since = (float)(race_tick - slots[i].tick_last_picked) * tick_seconds;
        float fresh = clampf(since / 3.0f, 0.0f, 1.0f);
        float total = score[i] * fresh * score_share + match * (by_distance ? 0.5f + 0.5f * fresh : 1.0f);
        if (total > best) {
            best = total;
            pick = i;
            match_of_pick = match;
        }
    }
    if (pick < 0)
        for (int i = 0; i < LINE_SLOTS && pick < 0; i++)
            if (slots[i].point_count > 0)
                pick = i;
    if (pick < 0)
        return -1;
    line_slot *line = &slots[pick];
    if (debug_level)
        vorn_log("auto pilot: picking %d score = %f match = %f last_picked = %f\n", pick,
                 score[pick], match_of_pick,
                 (float)(race_tick - line->tick_last_picked) * tick_seconds);
    // The lines of a row of gates all end in the first turn: sharing their ends' penalty
    // would mark a rider's own line as taken by its neighbour's pick.
    const line_point *end = &line->points[line->point_count - 1];
    for (int i = 0; i < LINE_SLOTS && !grid; i++)
        if (i != pick && slots[i].point_count > 0 &&
            distance_points(&slots[i].points[slots[i].point_count - 1], end) < SHARE_DISTANCE)
            slots[i].tick_last_picked = race_tick;
    line->tick_last_picked = race_tick;
    b->picked_lines[s % 4] = line->line_id;
    b->ai_segment = s + 1;
    int was_empty = ai_path_length(b) == 0;
    ai_splice_line(b, line, first);
    if (was_empty && !first) {
        // A rider put back on the course within the segment: it joins the line where it
        // stands, not back at the line's start.
        b->followed_point = ai_nearest_point_ahead(b, ai_path_length(b) - line->point_count);
    }
    return pick;
}
