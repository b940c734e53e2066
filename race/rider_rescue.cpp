// race/rider_rescue.cpp: a computer rider that reaches no gate for a long time is put back
// on the course at the gate it passed last (or on its grid place), so that a race always ends.
#include "race/rider_rescue.h"
#include "track/lap_structure.h"
#include "track/racing_lines.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/race_reset.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "bike/body_query.h"
#include "core/helpers.h"
#include "core/vec3.h"
#include "platform/vorn_log.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

static const float ROOM = 5.0f;  // ft from any other bike's frame to a free place

// Per slot: the bike watched, its crossings when last seen changing and that tick, and the
// spot it has not left by RESCUE_STALL_FEET since spot_tick.
struct rescue_watch {
    const bike *b;
    int crossings;
    int tick;
    float x, z;
    int spot_tick;
};
static rescue_watch watch[MAX_RIDERS];
// Per pair p < q: 1 + the tick from which the two have stayed within RESCUE_WEDGE_FEET; 0 apart.
static int close_since[MAX_RIDERS][MAX_RIDERS];
static int rescues;

int race_rescue_count(void) { return rescues; }

void race_rescue_clear(void)
{
    memset(watch, 0, sizeof watch);
    memset(close_since, 0, sizeof close_since);
}

static void watch_start(bike *b)
{
    vec3 at = body_position(b->bodies[BODY_FRAME]);
    watch[b->slot] = {b, b->gate_count, race_tick, at.x, at.z, race_tick};
    for (int q = 0; q < MAX_RIDERS; q++)
        close_since[b->slot][q] = close_since[q][b->slot] = 0;
}

static int place_is_free(const bike *b, float x, float z, float room)
{
    for (int s = 0; s < MAX_RIDERS; s++) {
        const bike *o = bike_slots[s];
        if (!o || o == b)
            continue;
        vec3 p = body_position(o->bodies[BODY_FRAME]);
        if ((p.x - x) * (p.x - x) + (p.z - z) * (p.z - z) < room * room)
            return 0;
    }
    return 1;
}

static const float LINE_HEADING_REACH = 20.0f;  // ft: a line point this near sets the heading

static void gate_heading(const timing_gate *g, float *dx, float *dz)
{
    float l = std::sqrt(g->direction[0] * g->direction[0] + g->direction[2] * g->direction[2]);
    *dx = l > 0.0f ? g->direction[0] / l : 0.0f;
    *dz = l > 0.0f ? g->direction[2] / l : -1.0f;
}

// Before its first gate: on the way from its grid place straight to that gate, as far along
// as the rider got (sent back to the grid, it met the whole start's jam again), at the first
// place there with twice the usual room (the field behind still rides through), stepping
// back towards the grid when the row is full.
static void first_gate_place(const bike *b, const timing_gate *g, float *x, float *z, float *heading)
{
    float gx, gz, dx, dz;
    race_grid_place(b->slot, &gx, &gz, heading);
    *x = gx;
    *z = gz;
    if (!g)
        return;
    gate_heading(g, &dx, &dz);
    float to_gate = (g->position[0] - gx) * dx + (g->position[2] - gz) * dz - ROOM;
    vec3 at = body_position(b->bodies[BODY_FRAME]);
    float along = clampf((at.x - gx) * dx + (at.z - gz) * dz, 0.0f, to_gate > 0.0f ? to_gate : 0.0f);
    float lane = (gx - g->position[0]) * dz - (gz - g->position[2]) * dx;
    for (float back = along; back >= 0.0f; back -= ROOM)
        for (float across = 0.0f; across <= 3.0f * ROOM; across += ROOM)
            for (int side = -1; side <= 1; side += 2) {
                if (std::fabs(lane + side * across) > g->radius - 3.0f)
                    continue;
                float px = gx + back * dx + side * across * dz, pz = gz + back * dz - side * across * dx;
                if (place_is_free(b, px, pz, 2.0f * ROOM)) {
                    *x = px;
                    *z = pz;
                    *heading = std::atan2(-dx, -dz);
                    return;
                }
            }
}

// The heading of the line point nearest (x, z) among the lines of the segment a rider with
// these crossings rides, when one lies within reach.
static int line_heading_near(int crossings, float x, float z, float *heading)
{
    const line_slot *slots = line_segment_slots(line_segment_index(race_segments_passed(crossings)));
    if (!slots)
        return 0;
    float best = LINE_HEADING_REACH * LINE_HEADING_REACH, dx = 0.0f, dz = 0.0f;
    for (int i = 0; i < LINE_SLOTS; i++)
        for (int k = 0; k + 1 < slots[i].point_count; k++) {
            const line_point *p = &slots[i].points[k], *q = &slots[i].points[k + 1];
            float ex = p->x - x, ez = p->z - z, sx = q->x - p->x, sz = q->z - p->z;
            if (ex * ex + ez * ez < best && sx * sx + sz * sz > 0.01f) {
                best = ex * ex + ez * ez;
                dx = sx;
                dz = sz;
            }
        }
    if (dx == 0.0f && dz == 0.0f)
        return 0;
    *heading = std::atan2(-dx, -dz);
    return 1;
}

// The gate of the last crossing, at the first place across it that no bike takes, facing
// along the lines there: the gate's own direction can lie 30 degrees off them, and a rider
// put back facing it drifted 20 ft wide of its line before it turned back across it.
static void rescue_place(const bike *b, float *x, float *z, float *heading)
{
    if (b->gate_count <= 0) {
        first_gate_place(b, lap_gate_of_crossing(0), x, z, heading);
        return;
    }
    const timing_gate *g = lap_gate_of_crossing(b->gate_count - 1);
    if (!g) {
        race_grid_place(b->slot, x, z, heading);
        return;
    }
    float dx, dz;
    gate_heading(g, &dx, &dz);
    *heading = std::atan2(-dx, -dz);
    *x = g->position[0];
    *z = g->position[2];
    float reach = g->radius - 3.0f;
    int found = 0;
    for (float across = 0.0f; across <= reach && !found; across += ROOM) {
        for (int side = -1; side <= 1 && !found; side += 2) {
            float px = g->position[0] + side * across * dz, pz = g->position[2] - side * across * dx;
            if (place_is_free(b, px, pz, ROOM)) {
                *x = px;
                *z = pz;
                found = 1;
            }
            if (across == 0.0f)
                break;
        }
    }
    line_heading_near(b->gate_count, *x, *z, heading);
}

int race_put_back(bike *b, const char *why)
{
    float x, z, heading;
    rescue_place(b, &x, &z, &heading);
    // The reset of the placement clears the rider's race state: keep its crossings.
    int crossings = b->gate_count, ticks = b->gate_ticks.count, personality = b->personality;
    float reaction = b->reaction_time;
    // The ground tests make contact joints; in the tick's group they would act in the next
    // world step with the bike elsewhere, so they go to a group of their own.
    dJointGroupID tick_group = contact_group;
    contact_group = dJointGroupCreate(0);
    int placed = race_place_on_ground(b, x, z, heading);
    dJointGroupDestroy(contact_group);
    contact_group = tick_group;
    for (int k = 0; k < BIKE_BODIES; k++) {
        dBodySetLinearVel(b->bodies[k], 0, 0, 0);
        dBodySetAngularVel(b->bodies[k], 0, 0, 0);
    }
    b->gate_count = crossings;
    b->gate_ticks.count = ticks;
    b->personality = personality;
    b->reaction_time = reaction;
    b->ai_segment = race_segments_passed(crossings);  // the segment it is in picks again
    b->ai_progress_tick = race_tick;
    vorn_log("Rider %d put back on the course at crossing %d (%s)\n", b->slot, crossings, why);
    rescues++;
    if (race_slot_valid(b->slot))
        watch_start(b);
    return placed;
}

// Once the results are final no rider is put back: one done racing without a finish takes no
// more gates, and every 30 s the rule put it back on the course, from its spot too.
static int movable(const bike *b)
{
    return slot_control[b->slot] == CONTROL_ROBOT && !b->finished && !results_final;
}

static float speed_of(const bike *b) { return length(body_velocity(b->bodies[BODY_FRAME])); }

// Of two riders the one behind: fewer crossings, or on equal crossings farther from the gate
// both ride to.
static int is_behind(const bike *a, const bike *o)
{
    if (a->gate_count != o->gate_count)
        return a->gate_count < o->gate_count;
    const timing_gate *g = lap_gate_of_crossing(a->gate_count);
    if (!g)
        return a->slot > o->slot;
    vec3 pa = body_position(a->bodies[BODY_FRAME]), po = body_position(o->bodies[BODY_FRAME]);
    float from_a = std::hypot(pa.x - g->position[0], pa.z - g->position[2]);
    float from_o = std::hypot(po.x - g->position[0], po.z - g->position[2]);
    return from_a > from_o;
}

// The pairs of b with the riders of later slots: a pair wedged together loses the one behind.
static void check_pairs(bike *b)
{
    int p = b->slot;
    vec3 at = body_position(b->bodies[BODY_FRAME]);
    for (int q = p + 1; q < MAX_RIDERS; q++) {
        bike *o = bike_slots[q];
        int &since = close_since[p][q];
        if (!o || (!movable(b) && !movable(o)) || race_rider_parked(p) || race_rider_parked(q) ||
            length(body_position(o->bodies[BODY_FRAME]) - at) >= RESCUE_WEDGE_FEET) {
            since = 0;
            continue;
        }
        if (since == 0)
            since = 1 + race_tick;
        // A thrown rider that keeps close to another for that long, at whatever speed, lies on
        // its bike and is carried along: riding, it stayed on for half a minute.
        int carried = b->crash_timer > 0 || o->crash_timer > 0;
        int slow = speed_of(b) < RESCUE_WEDGE_SPEED && speed_of(o) < RESCUE_WEDGE_SPEED;
        int together = race_tick - (since - 1);
        if (together < RESCUE_WEDGE_TICKS || (!carried && !slow && together < RESCUE_LOCKED_TICKS))
            continue;
        bike *back = is_behind(b, o) ? b : o, *front = back == b ? o : b;
        if (carried && (b->crash_timer > 0) != (o->crash_timer > 0)) {
            back = b->crash_timer > 0 ? b : o;  // the thrown one goes
            front = back == b ? o : b;
        }
        if (!movable(back))
            std::swap(back, front);
        char why[48];
        snprintf(why, sizeof why, "%s rider %d",
                 carried ? "carried by" : slow ? "wedged against" : "locked together with", front->slot);
        race_put_back(back, why);
        since = 0;
        if (back == b)
            return;
        at = body_position(b->bodies[BODY_FRAME]);
    }
}

void race_rescue_check(bike *b)
{
    if (timing_gate_count <= 0 || !race_slot_valid(b->slot))
        return;
    rescue_watch *w = &watch[b->slot];
    if (w->b != b || w->tick > race_tick) {
        watch_start(b);
        return;
    }
    if (w->crossings != b->gate_count) {
        w->crossings = b->gate_count;
        w->tick = w->spot_tick = race_tick;
    }
    vec3 at = body_position(b->bodies[BODY_FRAME]);
    // A thrown rider lies until it may ride on (its clock runs only while it rests, longer
    // while others push it): the stand counts from then. Counted from the throw, riders thrown
    // in rabbithill's whoops were put back while they stood their bikes up.
    if (std::hypot(at.x - w->x, at.z - w->z) >= RESCUE_STALL_FEET || race_tick <= race_start_tick ||
        b->crash_timer > 0) {
        w->x = at.x;
        w->z = at.z;
        w->spot_tick = race_tick;
    }
    if (race_tick <= race_start_tick)
        return;
    check_pairs(b);
    if (w->b != b || !movable(b) || w->tick == race_tick)
        return;
    int since = w->tick > race_start_tick ? w->tick : race_start_tick;
    if (race_tick - since > RESCUE_TICKS)
        race_put_back(b, "no gate for 30 s");
    else if (race_tick - (w->spot_tick > race_start_tick ? w->spot_tick : race_start_tick) > RESCUE_STALL_TICKS &&
             speed_of(b) < RESCUE_STALL_SPEED)
        race_put_back(b, "standing");
}
