// server/server_checks.cpp
#include "server/server_checks.h"
#include "server/server.h"
#include "server/server_log.h"
#include "core/stream.h"
#include "terrain/terrain.h"
#include "track/lap_structure.h"
#include "track/timing_gates.h"
#include <cstring>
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
static const float GRAVITY = 32.174f;  // ft/s^2
// A bike from a standstill gains at most this much speed a second: 22 ft/s^2 on the flat
// (bench/top_speed.sh), and a downhill start.
static const float TOP_ACCELERATION = 32.0f;  // ft/s^2
// The frame body stands a few feet from its grid place, lifted clear of the ground.
static const float GRID_SLACK = 16.0f;  // ft
// A client's ticks over this much of the server's time must make at least half of it: a
// stall of the game and a stalled line together stay above that.
static const uint32_t RATE_SPAN = 6 * SERVER_TICK_RATE;
// Two frame bodies whose centres are this close at the same tick are one inside the other
// (the frame's box is 0.83 ft across at its narrowest).
static const float INSIDE = 0.4f;  // ft
// Another rider's frames are looked for this far back.
static const uint32_t REPEAT_TICKS = 2 * SERVER_TICK_RATE;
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
    c->inside_of = 0;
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

static uint32_t round_trip_counted(const server_client *c)
{
    return c->ping < SERVER_ROUND_TRIP_COUNTED ? c->ping : SERVER_ROUND_TRIP_COUNTED;
}

static int ahead_of_clock(const server_client *c, uint32_t tick, uint32_t clock)
{
    return tick > clock + round_trip_counted(c) + SERVER_AHEAD_MARGIN;
}

// Where the client's clock can be by its states: they are never resent, so one that trails
// the server's by more than the round trip and a stall is a clock run slow.
static int behind_clock(const server_client *c, uint32_t tick, uint32_t clock)
{
    return (uint64_t)tick + round_trip_counted(c) + SERVER_BEHIND_MARGIN < clock;
}

static const server_spot &newest_spot(const server_client *c)
{
    return c->spots[(c->spot_next + SERVER_SPOTS - 1) % SERVER_SPOTS];
}

// Over the kept states of the last seconds, the client's ticks make less than half the
// server's.
static int slow_clock(const server_client *c, uint32_t tick, uint32_t clock)
{
    for (int i = 0; i < c->spot_count; i++) {
        const server_spot &o = c->spots[i];
        if (clock - o.heard >= RATE_SPAN && 2 * (uint64_t)(tick - o.tick) < clock - o.heard)
            return 1;
    }
    return 0;
}

static float apart(const server_spot &a, const server_spot &b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

static float reach_in(float ticks) { return STATE_SLACK + SERVER_FLYING_SPEED * ticks / SERVER_TICK_RATE; }

// The fastest the rider may have gone across the ground lately: the bike's top speed, and
// what a fall from the highest kept state to the lowest gives (at most, with nothing lost).
static float fastest(const server_client *c, float y)
{
    float high = y, low = y;
    for (int i = 0; i < c->spot_count; i++) {
        high = c->spots[i].y > high ? c->spots[i].y : high;
        low = c->spots[i].y < low ? c->spots[i].y : low;
    }
    return std::sqrt(SERVER_TOP_SPEED * SERVER_TOP_SPEED + 2.0f * GRAVITY * (high - low));
}

// The farthest a bike gets from a standstill in the seconds.
static float reach_from_rest(float seconds, float speed)
{
    float flat_out = speed / TOP_ACCELERATION;
    if (seconds <= flat_out)
        return 0.5f * TOP_ACCELERATION * seconds * seconds;
    return 0.5f * speed * flat_out + speed * (seconds - flat_out);
}

static float seconds_to_reach(float distance, float speed)
{
    float flat_out = speed / TOP_ACCELERATION, accelerating = 0.5f * speed * flat_out;
    if (distance <= accelerating)
        return std::sqrt(2.0f * distance / TOP_ACCELERATION);
    return flat_out + (distance - accelerating) / speed;
}

static float seconds_since_drop(uint32_t tick)
{
    return tick > server_race.gate_drop ? (float)(tick - server_race.gate_drop) / SERVER_TICK_RATE : 0.0f;
}

static void grid_place(const server_client *c, float *x, float *z)
{
    float heading = 0.0f;
    start_grid_place(c->start_position, field_size, x, z, &heading);
}

// The first state of a race: on the grid, or as far from it as the bike has ridden since
// the drop.
static int off_the_grid(const server_client *c, const server_spot &s)
{
    float x = 0.0f, z = 0.0f;
    grid_place(c, &x, &z);
    return std::hypot(s.x - x, s.z - z) > GRID_SLACK + reach_from_rest(seconds_since_drop(s.tick), fastest(c, s.y));
}

// The state repeats a frame of another rider, or puts this one inside another at the same
// tick as its state before did (honest riders touch, but a frame is never inside another).
static const char *on_another(server_client *c, const server_spot &s)
{
    int me = server_slot_of(c), inside = 0;
    for (int j = 0; j < SERVER_SLOTS; j++) {
        const server_client &o = server_clients[j];
        if (j == me || o.state != SERVER_CLIENT_RACING || o.race_id != c->race_id)
            continue;
        for (int k = 1; k <= o.spot_count; k++) {
            const server_spot &p = o.spots[(o.spot_next + SERVER_SPOTS - k) % SERVER_SPOTS];
            if (p.tick + REPEAT_TICKS < s.tick)
                break;
            if (memcmp(p.pose, s.pose, sizeof s.pose) == 0)
                return "another rider's frame";
            if (p.tick == s.tick && apart(p, s) < INSIDE)
                inside = j + 1;
        }
    }
    int again = inside && c->inside_of == inside;
    c->inside_of = inside;
    return again ? "inside another rider" : nullptr;
}

// The move from the newest accepted state in the ticks the client claims, and the way ridden
// across the ground from every state kept since the rider was last taken from where it was,
// in the ticks claimed and in the server's time since that one came: no faster than a bike.
static const char *too_fast(const server_client *c, server_spot *s, int *thrown)
{
    *thrown = 0;
    if (c->spot_count == 0)
        return nullptr;
    const server_spot &last = newest_spot(c);
    s->way = last.way + std::hypot(s->x - last.x, s->z - last.z);
    if (apart(*s, last) > reach_in(ticks_apart(s->tick, last.tick))) {
        *thrown = 1;
        return "faster than a bike";
    }
    float speed = fastest(c, s->y);
    // Until the rider is taken from where it is, its way began at the grid from a standstill.
    if (!c->anchored && s->way > GRID_SLACK + reach_from_rest(seconds_since_drop(s->tick), speed))
        return "faster than a bike from the grid";
    for (int i = 0; i < c->spot_count; i++) {
        const server_spot &o = c->spots[i];
        if (o.heard < c->anchored)
            continue;
        uint32_t claimed = s->tick - o.tick, heard = s->heard - o.heard + SERVER_BUNCHING;
        float ticks = (float)(claimed < heard ? claimed : heard);
        if (s->way - o.way > STATE_SLACK + speed * ticks / SERVER_TICK_RATE)
            return claimed < heard ? "faster than a bike" : "faster than a bike by the server's clock";
    }
    return nullptr;
}

static int refuse_state(server_client *c, uint32_t tick, const char *why)
{
    refused(c, REFUSED_STATE, "a state", tick, why);
    return 0;
}

int server_check_state(server_client *c, uint32_t tick, const uint8_t *frame, uint32_t clock)
{
    server_spot s = {tick, clock, fixed3(frame) * field_size, field_low + fixed3(frame + 3) * field_size,
                     fixed3(frame + 6) * field_size, 0.0, {}};
    memcpy(s.pose, frame, sizeof s.pose);
    if (ahead_of_clock(c, tick, clock))
        return refuse_state(c, tick, "ahead of the server's clock");
    if (behind_clock(c, tick, clock))
        return refuse_state(c, tick, "behind the server's clock");
    if (slow_clock(c, tick, clock))
        return refuse_state(c, tick, "slower than the server's clock");
    if (s.y > field_high + SERVER_HEIGHT_MARGIN)
        return refuse_state(c, tick, "above the field");
    if (c->spot_count == 0 && off_the_grid(c, s))
        return refuse_state(c, tick, "away from its place on the grid");
    if (const char *why = on_another(c, s))
        return refuse_state(c, tick, why);
    int thrown = 0;
    if (const char *why = too_fast(c, &s, &thrown)) {
        if (!c->refusing) {
            c->refusing = 1;
            c->refused_from = tick;
            c->refused_heard = clock;
        }
        // A jump away is taken from where it is only after long enough by both clocks; a
        // rider that goes too fast stays refused until its way fits again.
        if (!thrown || tick - c->refused_from < REANCHOR_TICKS || clock - c->refused_heard < REANCHOR_TICKS)
            return refuse_state(c, tick, why);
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

// How far the point lies past the gate's line, across the ground: the wheel is through
// at 0 or more.
static float beyond(const timing_gate *g, float x, float z)
{
    float dx = g->direction[0], dz = g->direction[2], d = std::hypot(dx, dz);
    return d > 0.0f ? ((x - g->position[0]) * dx + (z - g->position[2]) * dz) / d : 0.0f;
}

// The rider's states just before and just after the crossing's tick: one of them is near
// the gate and through it, allowing for the way the rider could have gone in the ticks between.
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
    float speed = fastest(c, g->position[1]);
    for (const server_spot *s : {before, after}) {
        if (!s)
            continue;
        float slack = GATE_SLACK + speed * ticks_apart(s->tick, tick) / SERVER_TICK_RATE;
        if (ground_distance(s->x, s->z, g->position) <= g->radius + slack && beyond(g, s->x, s->z) >= -slack)
            return 1;
    }
    return 0;
}

static const char *crossing_fault(const server_client *c, uint32_t n, uint32_t tick, uint32_t clock)
{
    // The gates are still up at the drop's own tick.
    if (tick <= server_race.gate_drop)
        return "before the gates drop";
    if (ahead_of_clock(c, tick, clock))
        return "ahead of the server's clock";
    // Resent crossings come late, but no later than the client's queue explains.
    if (behind_clock(c, tick + SERVER_RESEND_ALLOWANCE, clock))
        return "long after its tick by the server's clock";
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
        uint32_t least = gap > 0.0f ? (uint32_t)(gap / fastest(c, g->position[1]) * SERVER_TICK_RATE) : 0;
        if (tick < since + least)
            return "sooner than a bike gets there";
        break;
    }
    if (count == 0) {
        // The first from the grid: to the gate's line and within its radius, from a standstill.
        float x = 0.0f, z = 0.0f;
        grid_place(c, &x, &z);
        float to_line = -beyond(g, x, z), to_disc = ground_distance(x, z, g->position) - g->radius;
        float way = (to_line > to_disc ? to_line : to_disc) - GATE_SLACK;
        if (way > 0.0f && seconds_since_drop(tick) < seconds_to_reach(way, fastest(c, g->position[1])))
            return "sooner than a bike gets there from the grid";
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
