// race/rider_rescue.cpp: a computer rider that reaches no gate for a long time is put back
// on the course at the gate it passed last (or on its grid place), so that a race always ends.
#include "race/rider_rescue.h"
#include "track/lap_structure.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/race_reset.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "bike/body_query.h"
#include "core/vec3.h"
#include "platform/vorn_log.h"
#include <cmath>

static const float ROOM = 5.0f;  // ft from any other bike's frame to a free place

// Per slot: the bike watched, its crossings when last seen changing, and that tick.
struct rescue_watch {
    const bike *b;
    int crossings;
    int tick;
};
static rescue_watch watch[MAX_RIDERS];
static int rescues;

int race_rescue_count(void) { return rescues; }

static int place_is_free(const bike *b, float x, float z)
{
    for (int s = 0; s < MAX_RIDERS; s++) {
        const bike *o = bike_slots[s];
        if (!o || o == b)
            continue;
        vec3 p = body_position(o->bodies[BODY_FRAME]);
        if ((p.x - x) * (p.x - x) + (p.z - z) * (p.z - z) < ROOM * ROOM)
            return 0;
    }
    return 1;
}

// The gate of the last crossing, at the first place across it that no bike takes.
static void rescue_place(const bike *b, float *x, float *z, float *heading)
{
    const timing_gate *g = b->gate_count > 0 ? lap_gate_of_crossing(b->gate_count - 1) : nullptr;
    if (!g) {
        race_grid_place(b->slot, x, z, heading);
        return;
    }
    float dx = g->direction[0], dz = g->direction[2], l = std::sqrt(dx * dx + dz * dz);
    if (l <= 0.0f)
        dx = 0.0f, dz = -1.0f, l = 1.0f;
    dx /= l, dz /= l;
    *heading = std::atan2(-dx, -dz);
    *x = g->position[0];
    *z = g->position[2];
    float reach = g->radius - 3.0f;
    for (float across = 0.0f; across <= reach; across += ROOM) {
        for (int side = -1; side <= 1; side += 2) {
            float px = g->position[0] + side * across * dz, pz = g->position[2] - side * across * dx;
            if (place_is_free(b, px, pz)) {
                *x = px;
                *z = pz;
                return;
            }
            if (across == 0.0f)
                break;
        }
    }
}

int race_put_back(bike *b)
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
    vorn_log("Rider %d put back on the course at crossing %d\n", b->slot, crossings);
    rescues++;
    return placed;
}

void race_rescue_check(bike *b)
{
    if (timing_gate_count <= 0 || !race_slot_valid(b->slot))
        return;
    rescue_watch *w = &watch[b->slot];
    if (slot_control[b->slot] != CONTROL_ROBOT || b->finished) {
        w->b = nullptr;
        return;
    }
    if (w->b != b || w->crossings != b->gate_count || w->tick > race_tick) {
        *w = {b, b->gate_count, race_tick};
        return;
    }
    int since = w->tick > race_start_tick ? w->tick : race_start_tick;
    if (race_tick - since <= RESCUE_TICKS)
        return;
    race_put_back(b);
    w->tick = race_tick;
}
