// ai/ai_rest.cpp: a computer rider done racing rides on aside of the racing lines and stops at
// a spot of its own. Without one, every finished rider stopped at the end of the line it had
// for the segment after the finish; those lines end near one gate, and the finished field
// stood there in a heap of bikes inside one another, on the line of the riders still racing.
#include "ai/ai_rest.h"
#include "ai/ai_helpers.h"
#include "ai/line_learning.h"
#include "ai/line_stats.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "core/growable_array.h"
#include "core/helpers.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "terrain/terrain.h"
#include "track/racing_lines.h"
#include "track/statues.h"
#include "track/track.h"
#include <cmath>

static const float SPACING = 9.0f;           // ft between the spots of two riders: a bike's length and more
static const float LINE_CLEAR = 8.0f;        // ft beyond the outermost racing line there
static const float OWN_LINE_CLEAR = 10.0f;   // ft from the rider's own line, at least
static const float LANE_GAP = 9.0f;          // ft between the lanes of one side
static const int LANES = 3;
static const float MAX_OFFSET = 45.0f;       // ft aside of the own line, at most
static const float FIRST_STATION = 120.0f;   // ft along the way: room to ease off from race speed
static const float STATION_STEP = 9.0f;
static const int STATIONS = 16;              // in each reach of the way
static const int REACHES = 2;
// Without a spot in the reaches, the stations short of the first down to this: a rider that
// stopped at the end of its path stood on the racing line.
static const float NEAREST_STATION = 36.0f;
static const float EASE_SHARE = 0.7f;        // of the way to the spot in which the rider moves aside
static const float MAX_TURN_COSINE = 0.77f;  // from one step of the way there to the next: 40 degrees
static const float DECELERATION = 10.0f;     // ft/s^2 of gentle braking to the spot
static const float ARRIVE_SPEED = 6.0f;      // ft/s
// Below about 10 ft/s a rider no longer leans into a turn: eased off to a walk along the
// path, it rolled straight on past the bends of the way there and missed its spot by 10 ft.
static const float RIDE_ON_SPEED = 12.0f;    // ft/s on the way, at least
// Frame to frame, a bike's width of room between a rider riding by and one standing, with
// the few feet a rider strays from its path.
static const float WAY_ROOM = 7.0f;
static const float STILL_SPEED = 1.0f;       // ft/s
static const int RETRY_TICKS = 64;           // between the looks of a rider without a spot
static const float PASS_SLACK = 2.0f;        // s between a rider riding by a spot and its own rider's coming
static const float ARRIVE_FEET = 2.0f;
static const float HOLD_REACH = 20.0f;       // ft: past the spot's cross line this near, it stops there
static const float BAND_REACH = 12.0f;       // ft along the way in which a line point counts at a station
static const float BAND_WIDTH = 60.0f;       // ft: lines farther aside are another part of the course
static const float GROUND_STEP = 2.0f;       // ft between the ground samples of the way aside
static const float MAX_RISE = 0.8f;          // ft of height from one sample to the next
static const float STATUE_ROOM = 6.0f;       // ft from any track object
static const float RUN_ON[] = {15.0f, 30.0f, 50.0f, 75.0f};  // ft of path beyond the spot

struct station {
    vec3 at;
    float tx, tz;  // the way's heading on the ground
};

static float ground_distance(vec3 a, vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
static vec3 point_at(const line_point *p) { return {p->x, p->y, p->z}; }

static float ground_height(float x, float z)
{
    return track_terrain && track_terrain->heights ? terrain_height_at(track_terrain, x, z) : 0.0f;
}

// The point s ft along the rider's path from its position (path points after k); 0 past the end.
static int station_at(const bike *b, int k, vec3 from, float s, station *out)
{
    int n = ai_path_length(b);
    float walked = 0.0f;
    vec3 prev = from;
    for (int j = k + 1; j < n; j++) {
        vec3 q = point_at(ai_path_point(b, j));
        float step = ground_distance(prev, q);
        if (walked + step >= s && step > 0.01f) {
            float u = (s - walked) / step;
            out->at = prev + (q - prev) * u;
            out->tx = (q.x - prev.x) / step;
            out->tz = (q.z - prev.z) / step;
            return 1;
        }
        walked += step;
        prev = q;
    }
    return 0;
}

// How far the racing lines of table segment v reach to either side of the station (lo <= 0 <= hi).
static void line_band(int v, const station *st, float *lo, float *hi)
{
    *lo = *hi = 0.0f;
    const line_slot *slots = line_segment_slots(v);
    if (!slots)
        return;
    for (int i = 0; i < LINE_SLOTS; i++)
        for (int j = 0; j < slots[i].point_count; j++) {
            const line_point *q = &slots[i].points[j];
            float dx = q->x - st->at.x, dz = q->z - st->at.z;
            float along = dx * st->tx + dz * st->tz, across = -dx * st->tz + dz * st->tx;
            if (std::fabs(along) < BAND_REACH && std::fabs(across) < BAND_WIDTH) {
                *lo = across < *lo ? across : *lo;
                *hi = across > *hi ? across : *hi;
            }
        }
}

// Where the riders done racing before stand or are going to: the spot of one on its way
// there, the place of one held at its spot, the place or the path's end of one without a spot.
struct taken {
    float at[MAX_RIDERS][2];
    const bike *going[MAX_RIDERS];  // still riding to at[i]; null when it stands there
    int count;
};

static void taken_places(const bike *b, taken *t)
{
    t->count = 0;
    for (int s = 0; s < MAX_RIDERS; s++) {
        const bike *o = bike_slots[s];
        if (!o || o == b || !ai_done_racing(o) || !o->bodies[BODY_FRAME])
            continue;
        float *at = t->at[t->count];
        at[0] = o->rest_spot[0];
        at[1] = o->rest_spot[1];
        if (o->rest_state != 1) {
            // Without a spot a rider still riding stops at the end of its path.
            vec3 p = body_position(o->bodies[BODY_FRAME]);
            const line_point *end = ai_path_point(o, ai_path_length(o) - 1);
            if (o->rest_state == 0 && end && length(body_velocity(o->bodies[BODY_FRAME])) >= STILL_SPEED)
                p = point_at(end);
            at[0] = p.x;
            at[1] = p.z;
        }
        t->going[t->count++] = o->rest_state == 1 ? o : nullptr;
    }
}

static float segment_distance(float x, float z, float ax, float az, float bx, float bz)
{
    float dx = bx - ax, dz = bz - az, dd = dx * dx + dz * dz;
    float u = dd > 0.0f ? clampf(((x - ax) * dx + (z - az) * dz) / dd, 0.0f, 1.0f) : 0.0f;
    return std::hypot(ax + dx * u - x, az + dz * u - z);
}

// How near a step of the way comes to the places taken.
static float step_room(const taken *t, vec3 a, vec3 b)
{
    float room = 1e9f;
    for (int i = 0; i < t->count; i++)
        room = std::fmin(room, segment_distance(t->at[i][0], t->at[i][1], a.x, a.z, b.x, b.z));
    return room;
}

// Whether a spot is clear of the places taken.
static int spot_free(const taken *t, float x, float z)
{
    for (int i = 0; i < t->count; i++)
        if (std::hypot(t->at[i][0] - x, t->at[i][1] - z) < SPACING)
            return 0;
    return 1;
}

// Seconds to ride a step at the path's speed of its end.
static float step_seconds(float feet, const line_point *end)
{
    float speed = line_point_speed(end);
    return feet / (speed > ARRIVE_SPEED ? speed : ARRIVE_SPEED);
}

// How near a spot reached in `seconds` (at the speeds of the way there) lies to the ways of the
// riders still riding to spots farther on that have not passed it well before its rider comes:
// a rider that finished before rides the slow end of its way while one finishing later still
// comes at race speed, and stood at a spot nearer before the first had passed it.
static float room_in_time(const taken *t, float x, float z, float seconds)
{
    float room = 1e9f;
    for (int i = 0; i < t->count; i++) {
        const bike *o = t->going[i];
        if (!o)
            continue;
        int to_spot = ai_path_length(o) - (int)(sizeof RUN_ON / sizeof RUN_ON[0]) - 1;
        vec3 a = body_position(o->bodies[BODY_FRAME]);
        float ridden = 0.0f;
        for (int j = (int)ai_path_progress(o) + 1; j <= to_spot; j++) {
            const line_point *q = ai_path_point(o, j);
            ridden += step_seconds(ground_distance(a, point_at(q)), q);
            if (ridden + PASS_SLACK > seconds)
                room = std::fmin(room, segment_distance(x, z, a.x, a.z, q->x, q->z));
            a = point_at(q);
        }
    }
    return room;
}

// Whether the ground from the station to the spot is ridden at a walk: no step, no object.
static int way_aside_clear(const station *st, float x, float z)
{
    float dx = x - st->at.x, dz = z - st->at.z, d = std::hypot(dx, dz);
    int steps = (int)(d / GROUND_STEP) + 1;
    float h = ground_height(st->at.x, st->at.z);
    for (int i = 1; i <= steps; i++) {
        float u = (float)i / (float)steps;
        float g = ground_height(st->at.x + dx * u, st->at.z + dz * u);
        if (std::fabs(g - h) > MAX_RISE)
            return 0;
        h = g;
    }
    for (int i = first_track_statue; i < statues.count; i++) {
        const statue *s = statue_at(i);
        if (s && std::hypot(s->x - x, s->z - z) < STATUE_ROOM)
            return 0;
    }
    return 1;
}

// The lateral offset of lane `lane` on side `side` (+1 towards (-tz, tx), -1 the other way) at
// the station, or 0 when it lies too far out.
static float lane_offset(int v, const station *st, int side, int lane)
{
    float lo, hi;
    line_band(v, st, &lo, &hi);
    float edge = side > 0 ? hi : -lo;
    float o = (edge + LINE_CLEAR > OWN_LINE_CLEAR ? edge + LINE_CLEAR : OWN_LINE_CLEAR) + LANE_GAP * (float)lane;
    return o > MAX_OFFSET ? 0.0f : o * (float)side;
}

// Whether a step of length `step` turns more than the way may from the heading (hx, hz) of the
// step before (none yet: 0, 0).
static int turns_sharply(float hx, float hz, float sx, float sz, float step)
{
    return (hx != 0.0f || hz != 0.0f) && hx * sx + hz * sz < MAX_TURN_COSINE * step;
}

// The path from k on eased aside by `offset` over the first `ease` ft of the way to the spot
// s ft along, slowing to a walk there; *seconds: the time it takes at those speeds, *room: the
// nearest it comes to a place taken. With `write` 0 it only says whether that way rides
// smoothly: eased to the inside of a turn tighter than the offset, the way doubles back on
// itself, and the rider, turning at a walk, lost it.
static int ease_aside(bike *b, int k, vec3 from, float s, vec3 spot, const station *st, float offset,
                      float ease, const taken *places, int write, float *seconds, float *room)
{
    line_point *p = (line_point *)b->followed_path.data;
    int n = ai_path_length(b);
    float walked = 0.0f;
    vec3 prev_orig = from, prev = from;
    float hx = 0.0f, hz = 0.0f;  // the heading of the last step of the eased way
    int last = k;
    vec3 timed = from;
    *seconds = 0.0f;
    *room = 1e9f;
    for (int j = k + 1; j < n; j++) {
        line_point q = p[j];
        vec3 orig = point_at(&q);
        walked += ground_distance(prev_orig, orig);
        if (walked >= s - ARRIVE_FEET)
            break;
        vec3 next = j + 1 < n ? point_at(&p[j + 1]) : orig;
        float tx = next.x - prev_orig.x, tz = next.z - prev_orig.z, t = std::hypot(tx, tz);
        float u = clampf(walked / ease, 0.0f, 1.0f), w = u * u * (3.0f - 2.0f * u);
        if (t > 0.01f) {
            q.x += -tz / t * offset * w;
            q.z += tx / t * offset * w;
            q.y += ground_height(q.x, q.z) - ground_height(orig.x, orig.z);
        }
        // A point not short of the spot along the way there is left out.
        if ((q.x - spot.x) * st->tx + (q.z - spot.z) * st->tz > -ARRIVE_FEET)
            break;
        float sx = q.x - prev.x, sz = q.z - prev.z, step = std::hypot(sx, sz);
        if (step > 0.5f) {
            if (turns_sharply(hx, hz, sx, sz, step))
                return 0;
            *room = std::fmin(*room, step_room(places, prev, point_at(&q)));
            hx = sx / step;
            hz = sz / step;
            prev = point_at(&q);
        }
        float cap = std::sqrt(ARRIVE_SPEED * ARRIVE_SPEED + 2.0f * DECELERATION * (s - walked));
        float speed = line_point_speed(&q);
        speed = speed > RIDE_ON_SPEED ? speed : RIDE_ON_SPEED;
        q.speed = std::copysign(speed < cap ? speed : cap, q.speed);
        *seconds += step_seconds(ground_distance(timed, point_at(&q)), &q);
        timed = point_at(&q);
        if (write)
            p[j] = q;
        prev_orig = orig;
        last = j;
    }
    float sx = spot.x - prev.x, sz = spot.z - prev.z;
    if (turns_sharply(hx, hz, sx, sz, std::hypot(sx, sz)))
        return 0;
    *room = std::fmin(*room, step_room(places, prev, spot));
    *seconds += ground_distance(timed, spot) / RIDE_ON_SPEED;
    if (!write)
        return 1;
    b->followed_path.count = last + 1;
    line_point rest = {spot.x, spot.y, spot.z, ARRIVE_SPEED, 0.0f};
    growable_array_append(&b->followed_path, &rest);
    for (float e : RUN_ON) {
        line_point beyond = {spot.x + st->tx * e, spot.y, spot.z + st->tz * e, 0.0f, 0.0f};
        growable_array_append(&b->followed_path, &beyond);
    }
    b->rest_spot[0] = spot.x;
    b->rest_spot[1] = spot.z;
    b->rest_heading[0] = st->tx;
    b->rest_heading[1] = st->tz;
    b->rest_state = 1;
    return 1;
}

// A spot of the table and the way there, as tried.
struct rest_try {
    float s;
    int lane, side, ease;  // ease: which of the ways aside
    float room;            // the nearest its way or the spot comes to another rider's place or way
};

// Takes the spot of lane `lane`, on the left side or else the right, s ft along the way: 1
// when one of them is free, on even ground, reached smoothly and with `need` ft of room from
// the places taken and from the ways of the riders riding to spots farther on that have not
// passed it in time. The way eases aside over most of the way there, else over the way to the
// first station, so that it runs out at its lane past the spots of the lanes inside it. A
// spot free but short of room is kept in *best when it has more than the one there.
static int rest_at(bike *b, int k, vec3 from, int v, float s, int lane, const taken *t, float need,
                   rest_try *best)
{
    station st;
    if (!station_at(b, k, from, s, &st))
        return 0;
    float eases[] = {EASE_SHARE * s, std::fmin(EASE_SHARE * s, FIRST_STATION - STATION_STEP)};
    for (int side = 1; side >= -1; side -= 2) {
        float o = lane_offset(v, &st, side, lane);
        if (o == 0.0f)
            continue;
        float x = st.at.x - st.tz * o, z = st.at.z + st.tx * o;
        vec3 spot = {x, st.at.y + ground_height(x, z) - ground_height(st.at.x, st.at.z), z};
        if (!spot_free(t, x, z) || !way_aside_clear(&st, x, z))
            continue;
        for (int e = 0; e < 2; e++) {
            float seconds, room;
            if (!ease_aside(b, k, from, s, spot, &st, o, eases[e], t, 0, &seconds, &room))
                continue;
            room = std::fmin(room, room_in_time(t, x, z, seconds));
            if (room >= need)
                return ease_aside(b, k, from, s, spot, &st, o, eases[e], t, 1, &seconds, &room);
            if (room > best->room)
                *best = {s, lane, side, e, room};
        }
    }
    return 0;
}

// The spot kept as the one with the most room.
static void rest_at_try(bike *b, int k, vec3 from, int v, const taken *t, const rest_try *best)
{
    station st;
    if (!station_at(b, k, from, best->s, &st))
        return;
    float o = lane_offset(v, &st, best->side, best->lane);
    float x = st.at.x - st.tz * o, z = st.at.z + st.tx * o;
    vec3 spot = {x, st.at.y + ground_height(x, z) - ground_height(st.at.x, st.at.z), z};
    float ease = best->ease == 0 ? EASE_SHARE * best->s : std::fmin(EASE_SHARE * best->s, FIRST_STATION - STATION_STEP);
    float seconds, room;
    ease_aside(b, k, from, best->s, spot, &st, o, ease, t, 1, &seconds, &room);
}

int ai_done_racing(const bike *b) { return b->finished || results_final; }

void ai_rest_begin(bike *b)
{
    ai_finish_slowdown(b);
    ai_rest_plan(b);
}

void ai_rest_plan(bike *b)
{
    b->rest_state = 0;
    b->rest_sought = 1;
    if (!b->bodies[BODY_FRAME] || ai_path_length(b) < 2 || b->ai_segment < 1)
        return;
    int k = (int)ai_path_progress(b);
    vec3 from = body_position(b->bodies[BODY_FRAME]);
    int v = line_segment_index(b->ai_segment - 1);
    taken t;
    taken_places(b, &t);
    // The farthest spots first, the nearest lane of both sides before the next lane out:
    // riders finishing later stop short of those before them and ride past none. With the
    // first reach full, the next; then the stations short of the first, and the lane out to
    // the farthest aside.
    rest_try best = {0.0f, 0, 0, 0, -1.0f};
    for (int reach = 0; reach < REACHES; reach++)
        for (int i = STATIONS - 1; i >= 0; i--)
            for (int lane = 0; lane < LANES; lane++)
                if (rest_at(b, k, from, v, FIRST_STATION + STATION_STEP * (float)(i + reach * STATIONS), lane, &t,
                            WAY_ROOM, &best))
                    return;
    for (float s = FIRST_STATION - STATION_STEP; s >= NEAREST_STATION; s -= STATION_STEP)
        for (int lane = 0; lane < LANES; lane++)
            if (rest_at(b, k, from, v, s, lane, &t, WAY_ROOM, &best))
                return;
    for (int i = REACHES * STATIONS - 1; i >= 0; i--)
        if (rest_at(b, k, from, v, FIRST_STATION + STATION_STEP * (float)i, LANES, &t, WAY_ROOM, &best))
            return;
    for (float s = FIRST_STATION - STATION_STEP; s >= NEAREST_STATION; s -= STATION_STEP)
        if (rest_at(b, k, from, v, s, LANES, &t, WAY_ROOM, &best))
            return;
    // None with room: the rider rides on along its path and looks again (ai_rest_retry) as the
    // riders before it ride on, and with the way on too short for the table it takes the free
    // spot with the most room. Kept to its path, it stopped at its end, on the racing line,
    // where every rider after it came by.
    station st;
    if (best.room >= 0.0f && !station_at(b, k, from, FIRST_STATION, &st))
        rest_at_try(b, k, from, v, &t, &best);
}

void ai_rest_retry(bike *b)
{
    if (b->rest_state == 0 && (race_tick + b->slot) % RETRY_TICKS == 0)
        ai_rest_plan(b);
}

int ai_rest_hold(bike *b)
{
    if (b->rest_state == 0)
        return 0;
    if (b->rest_state == 1) {
        vec3 p = body_position(b->bodies[BODY_FRAME]);
        float dx = p.x - b->rest_spot[0], dz = p.z - b->rest_spot[1];
        float d = std::hypot(dx, dz), along = dx * b->rest_heading[0] + dz * b->rest_heading[1];
        if (d >= ARRIVE_FEET && (along < 0.0f || d >= HOLD_REACH))
            return 0;
        b->rest_state = 2;
    }
    b->throttle = b->clutch = b->steer = 0.0f;
    b->front_brake = b->rear_brake = 1.0f;
    b->dab = b->crash_timer == 0 ? 1.0f : 0.0f;
    b->ai_smoothed_throttle = 0.0f;
    return 1;
}
