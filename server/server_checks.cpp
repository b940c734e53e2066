// server/server_checks.cpp
#include "server/server_checks.h"
#include "server/server.h"
#include "server/server_log.h"
#include "core/stream.h"
#include "terrain/terrain.h"
#include "track/lap_structure.h"
#include <cmath>
#include <cstdio>
#include <string>

// The front wheel is credited within a gate's radius; the frame a state gives is a few feet
// behind it, and states come every fourth tick.
static const float GATE_SLACK = 12.0f;  // ft
static const float STATE_SLACK = 8.0f;  // ft of rounding and pose between two states
static const uint32_t NEAR_TICKS = 64;  // states this close in time to a crossing can place it
// A rider refused this long has been thrown somewhere by the physics: it goes on from there.
static const uint32_t REANCHOR_TICKS = 2 * SERVER_TICK_RATE;
enum { REFUSED_STATE = 1, REFUSED_CROSSING = 2 };

static float field_size, field_low, field_high;  // the terrain's side and its lowest and highest ground

int server_checks_load(const char *track)
{
    std::string folder = std::string("@") + track;
    stream *s = stream_open((folder + "/terrain.hf").c_str(), "rb");
    if (!s)
        return 0;
    int levels = 0;
    float cell = 0.0f, low = 0.0f, high = 0.0f;
    int ok = stream_scanf(s, "%d %f %f %f ", &levels, &cell, &low, &high) == 4 && levels >= 1 && levels <= 16 &&
             cell > 0.0f && std::isfinite(cell) && std::isfinite(low) && std::isfinite(high);
    stream_close(s);
    char larger[600];
    if (ok && !terrain_levels_fit(levels, track, larger, sizeof larger)) {
        server_log("%s", larger);  // the clients would refuse to load it
        return 0;
    }
    if (!ok)
        return 0;
    field_size = (float)(2 << levels) * cell;
    field_low = low;
    field_high = high > low ? high : low;
    timing_gates_read_lap(folder.c_str());
    return 1;
}

void server_checks_field(float *size, float *low)
{
    *size = field_size;
    *low = field_low;
}

void server_checks_forget(server_client *c)
{
    c->crossings = 0;
    c->gate_known = 0;
    c->spot_count = c->spot_next = 0;
    c->refusing = 0;
    c->anchored = 0;
    c->refusals_logged = 0;
}

static void refused(server_client *c, int kind, const char *what, uint32_t tick, const char *why)
{
    if (c->refusals_logged & kind)
        return;
    c->refusals_logged |= kind;
    server_log_bounded(SERVER_LINES_REFUSAL,
                       "Slot %d (%s): %s at tick %u refused (%s); not relayed, nor more of the kind this race\n",
                       server_slot_of(c), c->name[0] ? c->name : "no name", what, tick, why);
}

static float fixed3(const uint8_t *p) { return (float)(p[0] | p[1] << 8 | p[2] << 16) / (float)0xFFFFFF; }

static float ticks_apart(uint32_t a, uint32_t b) { return (float)(a > b ? a - b : b - a); }

// How far the client's ticks may run ahead of the server's clock.
static uint32_t ahead_allowed(const server_client *c)
{
    return (c->ping < SERVER_ROUND_TRIP_COUNTED ? c->ping : SERVER_ROUND_TRIP_COUNTED) + SERVER_AHEAD_MARGIN;
}

static int ahead_of_clock(const server_client *c, uint32_t tick, uint32_t clock)
{
    return tick > clock + ahead_allowed(c);
}

static float apart(const server_spot &a, const server_spot &b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

static float reach_in(float ticks) { return STATE_SLACK + SERVER_FLYING_SPEED * ticks / SERVER_TICK_RATE; }

// The move from the newest accepted state in the ticks the client claims, and the way ridden
// from every state kept since the rider was last taken from where it was in the server's time
// since that one came: claimed ticks that run faster than the server's clock gain nothing.
static const char *too_fast(const server_client *c, server_spot *s)
{
    if (c->spot_count == 0)
        return nullptr;
    const server_spot &last = c->spots[(c->spot_next + SERVER_SPOTS - 1) % SERVER_SPOTS];
    float step = apart(*s, last);
    s->way = last.way + step;
    if (step > reach_in(ticks_apart(s->tick, last.tick)))
        return "faster than a bike";
    for (int i = 0; i < c->spot_count; i++) {
        const server_spot &o = c->spots[i];
        if (o.heard >= c->anchored && s->way - o.way > reach_in((float)(s->heard - o.heard + SERVER_BUNCHING)))
            return "faster than a bike by the server's clock";
    }
    return nullptr;
}

int server_check_state(server_client *c, uint32_t tick, const uint8_t *frame, uint32_t clock)
{
    server_spot s = {tick, clock, fixed3(frame) * field_size, field_low + fixed3(frame + 3) * field_size,
                     fixed3(frame + 6) * field_size, 0.0};
    if (ahead_of_clock(c, tick, clock)) {
        refused(c, REFUSED_STATE, "a state", tick, "ahead of the server's clock");
        return 0;
    }
    int high = s.y > field_high + SERVER_HEIGHT_MARGIN;
    if (const char *why = high ? "above the field" : too_fast(c, &s)) {
        if (!c->refusing) {
            c->refusing = 1;
            c->refused_from = tick;
            c->refused_heard = clock;
        }
        // Taken from where it is only after long enough by both clocks.
        if (high || tick - c->refused_from < REANCHOR_TICKS || clock - c->refused_heard < REANCHOR_TICKS) {
            refused(c, REFUSED_STATE, "a state", tick, why);
            return 0;
        }
        c->anchored = clock;  // what came before binds it no more
    }
    c->refusing = 0;
    c->spots[c->spot_next] = s;
    c->spot_next = (c->spot_next + 1) % SERVER_SPOTS;
    if (c->spot_count < SERVER_SPOTS)
        c->spot_count++;
    return 1;
}

static int crossing_known(const server_client *c, uint32_t n)
{
    int k = (int)(n % SERVER_GATES_KEPT);
    return (c->gate_known >> k & 1) && c->gate_number[k] == n;
}

static float ground_distance(float x, float z, const float *p)
{
    return std::hypot(x - p[0], z - p[2]);
}

// The rider's states just before and just after the crossing's tick: one of them is near
// the gate, allowing for the way the rider could have gone in the ticks between.
static int states_near(const server_client *c, const timing_gate *g, uint32_t tick)
{
    const server_spot *before = nullptr, *after = nullptr;
    for (int i = 0; i < c->spot_count; i++) {
        const server_spot &s = c->spots[i];
        if (ticks_apart(s.tick, tick) > (float)NEAR_TICKS)
            continue;
        if (s.tick <= tick && (!before || s.tick > before->tick))
            before = &s;
        if (s.tick >= tick && (!after || s.tick < after->tick))
            after = &s;
    }
    for (const server_spot *s : {before, after})
        if (s && ground_distance(s->x, s->z, g->position) <=
                     g->radius + GATE_SLACK + SERVER_FLYING_SPEED * ticks_apart(s->tick, tick) / SERVER_TICK_RATE)
            return 1;
    return 0;
}

static const char *crossing_fault(const server_client *c, uint32_t n, uint32_t tick, uint32_t clock)
{
    // The gates are still up at the drop's own tick.
    if (tick <= server_race.gate_drop)
        return "before the gates drop";
    if (ahead_of_clock(c, tick, clock))
        return "ahead of the server's clock";
    uint32_t count = c->crossings;
    // The client credits up to the third gate ahead at once, and may pick up a missed one
    // of the last three behind.
    if (n > count + 2 || n + 3 < count)
        return "not the next gate";
    if (n < count && crossing_known(c, n))
        return "a gate passed already";
    const timing_gate *g = lap_gate_of_crossing((int)n);
    if (!g)
        return "no such gate";
    for (uint32_t m = n; m-- > 0 && m + SERVER_GATES_KEPT >= n;) {
        if (!crossing_known(c, m))
            continue;
        const timing_gate *p = lap_gate_of_crossing((int)m);
        if (!p)
            break;
        uint32_t since = c->gate_tick[m % SERVER_GATES_KEPT];
        float gap = std::hypot(g->position[0] - p->position[0], g->position[2] - p->position[2]) - g->radius -
                    p->radius - GATE_SLACK;
        uint32_t least = gap > 0.0f ? (uint32_t)(gap / SERVER_TOP_SPEED * SERVER_TICK_RATE) : 0;
        if (tick < since + least)
            return "sooner than a bike gets there";
        break;
    }
    if (!states_near(c, g, tick))
        return "away from the gate";
    return nullptr;
}

int server_check_crossing(server_client *c, uint32_t n, uint32_t tick, uint32_t clock)
{
    if (const char *why = crossing_fault(c, n, tick, clock)) {
        char what[48];
        snprintf(what, sizeof what, "crossing %u", n);
        refused(c, REFUSED_CROSSING, what, tick, why);
        return 0;
    }
    // Crossings after this one are undone (a missed gate picked up), as the clients do.
    for (int k = 0; k < SERVER_GATES_KEPT; k++)
        if ((c->gate_known >> k & 1) && c->gate_number[k] > n)
            c->gate_known &= ~(1 << k);
    int k = (int)(n % SERVER_GATES_KEPT);
    c->gate_number[k] = n;
    c->gate_tick[k] = tick;
    c->gate_known |= 1 << k;
    c->crossings = n + 1;
    return 1;
}
