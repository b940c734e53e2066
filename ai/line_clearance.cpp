// ai/line_clearance.cpp: a learned line can run through tuff blocks (a gate driver that was
// pushed along them, an older file); a computer rider put on it rides into them each time.
#include "ai/line_clearance.h"
#include "track/racing_lines.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "core/collision_shape.h"
#include "core/helpers.h"
#include "core/game_state.h"
#include "platform/vorn_log.h"
#include <cmath>

// Squared ground-plane distance from (x, z) to the stretch from a to b.
static float stretch_distance_sq(const line_point *a, const line_point *b, float x, float z)
{
    // Projects the point onto the stretch and clamps the foot to its two ends, so a point beyond
    // an end is measured to that end. A stretch of zero length gives t = 0 and the distance to a.
    float dx = b->x - a->x, dz = b->z - a->z;
    float len = dx * dx + dz * dz;
    float t = len > 0.0f ? ((x - a->x) * dx + (z - a->z) * dz) / len : 0.0f;
    t = clampf(t, 0.0f, 1.0f);
    float ex = a->x + dx * t - x, ez = a->z + dz * t - z;
    return ex * ex + ez * ez;
}

static int stretch_meets_statue(const line_point *a, const line_point *b, const statue *s)
{
    // The radius of the whole shape rules out far objects before the costlier test of each sphere
    // below.
    float reach = collision_shape_radius(s->shape) + LINE_CLEARANCE;
    if (stretch_distance_sq(a, b, s->x, s->z) >= reach * reach)
        return 0;
    const float *m = statue_collision_turn(s);
    // The spheres are read from the source shape where there is one, but counted by the statue's
    // own shape, so the source must hold at least that many.
    const collision_shape *shape = s->shape->source ? s->shape->source : s->shape;
    for (int i = 0; i < s->shape->count; i++) {
        const shape_sphere *q = &shape->spheres[i];
        // Only the first and third rows of the turn are used: the test is in the ground plane, and
        // a sphere's height above the line makes no difference.
        float x = m[0] * q->x + m[1] * q->y + m[2] * q->z + s->x;
        float z = m[6] * q->x + m[7] * q->y + m[8] * q->z + s->z;
        float r = q->radius + LINE_CLEARANCE;
        if (stretch_distance_sq(a, b, x, z) < r * r)
            return 1;
    }
    return 0;
}

int line_meets_object(const line_slot *line)
{
    for (int i = first_track_statue; i < statues.count; i++) {
        const statue *s = statue_at(i);
        if (!s || !s->shape)
            continue;
        for (int k = 0; k + 1 < line->point_count; k++)
            if (stretch_meets_statue(&line->points[k], &line->points[k + 1], s))
                return 1;
    }
    return 0;
}

int line_grazes_gate(const line_slot *line)
{
    for (int g = 0; g < timing_gate_count; g++) {
        const timing_gate *t = &timing_gates[g];
        float dx = t->direction[0], dz = t->direction[2];
        for (int k = 0; k + 1 < line->point_count; k++) {
            const line_point *a = &line->points[k], *b = &line->points[k + 1];
            // Signed distances before and past the gate's plane. A sample exactly on the plane
            // ends a crossing and cannot start another, so one pass is found once.
            float sa = dx * (a->x - t->position[0]) + dz * (a->z - t->position[2]);
            float sb = dx * (b->x - t->position[0]) + dz * (b->z - t->position[2]);
            if (!(sa < 0.0f && sb >= 0.0f))
                continue;
            // With sa = -3 and sb = 1, u is 0.75, three quarters of the way from a to b. The sign
            // test above keeps the divisor from being zero.
            float u = sa / (sa - sb);
            float cx = a->x + (b->x - a->x) * u - t->position[0];
            float cz = a->z + (b->z - a->z) * u - t->position[2];
            float d = std::sqrt(cx * cx + cz * cz);
            // For a radius of 20 ft the band runs from 16 to 30 ft off the gate's middle.
            if (d > t->radius - GATE_EDGE_ROOM && d < t->radius + GATE_EDGE_REACH)
                return 1;
        }
    }
    return 0;
}

int lines_drop_blocked(void)
{
    int dropped = 0;
    for (int v = 0; v < line_table_segments; v++) {
        line_slot *slots = line_segment_slots(v);
        for (int i = 0; slots && i < LINE_SLOTS; i++)
            if (slots[i].point_count > 1 && (line_meets_object(&slots[i]) || line_grazes_gate(&slots[i]))) {
                if (debug_level)
                    vorn_log("auto pilot: line %d of segment %d runs through an object or by a gate's end\n", i, v);
                line_slot_clear(&slots[i]);
                dropped++;
            }
    }
    return dropped;
}
