// bike/roost_emit.cpp
#include "bike/roost_emit.h"
#include "core/helpers.h"
#include "bike/contacts.h"
#include "bike/physics_world.h"
#include "bike/body_query.h"
#include "core/random.h"
#include "core/game_state.h"
#include "track/roost.h"

int roost_frequency = 250;

static const float FRONT_SPREAD_CAP = 0.3926991f;  // pi / 8
static const float REAR_SPREAD_CAP = TWO_PI;
static const float MIN_SPREAD = 0.049087387f;      // pi / 64

static float u24(void) { return (float)(random_next() & 0xFFFFFFu) * 5.9604652e-8f; }
static double u31(void) { return (double)(random_next() & 0x7FFFFFFFu) * (1.0 / 2147483648.0); }

static vec3 jitter(float randomize)
{
    float x = u24() - 0.5f, y = u24() - 0.5f, z = u24() - 0.5f;
    return vec3{x, y, z} * randomize;
}

// The tile type under a point, as the wheel contacts find it.
static int tile_type_under(const terrain *t, vec3 p)
{
    int n = 1 << t->level_count;
    float a = p.x * (0.5f / t->cell_size), b = p.z * (0.5f / t->cell_size);
    a = !(a >= 0.0f) ? 0.0f : a > (float)(n - 1) ? (float)(n - 1) : a;
    b = !(b >= 0.0f) ? 0.0f : b > (float)(n - 1) ? (float)(n - 1) : b;
    return t->tile_map[(int)b * n + (int)a];
}

// v turned about the unit axis by angle (right hand).
static vec3 rotate_about(vec3 v, vec3 axis, float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1.0f - c));
}

static void spawn(vec3 p, vec3 v, float dirt, const roost_kind *kind)
{
    float position[3] = {p.x, p.y, p.z}, velocity[3] = {v.x, v.y, v.z};
    roost_spawn(position, velocity, dirt, kind);
}

// Dirt flung off the tyre, from the contact up the back of the wheel.
static void throw_normal(const wheel *w, const roost_kind *kind, int n, float spread_cap, float dirt)
{
    vec3 cv = v3(w->contact_velocity), point = v3(w->contact_point);
    if (kind->slip_threshold * kind->slip_threshold > length_sq(cv))
        return;
    dBodyID body = w->body;
    vec3 centre = body_position(body), vb = body_velocity(body);
    float spread = MIN_SPREAD;
    if (dot(vb, cv) < 0.0f) {  // the tyre's surface runs against the travel: wheelspin
        float spin = length_sq(body_angular_velocity(body));
        float lo = kind->slow_speed * kind->slow_speed, hi = kind->fast_speed * kind->fast_speed;
        float f = hi != lo ? clampf((spin - lo) / (hi - lo), 0.0f, 1.0f) : (spin >= hi ? 1.0f : 0.0f);
        spread = std::fmin(spread_cap, kind->slow_angle + f * (kind->fast_angle - kind->slow_angle));
    }
    const dReal *r = dBodyGetRotation(body);
    vec3 axle = {(float)r[0], (float)r[4], (float)r[8]};
    for (int i = 0; i < n; i++) {
        float theta = (float)((double)(random_next() & 0xFFFFFFu) * spread * 5.960464832810452e-8);
        vec3 p = centre + rotate_about(point - centre, axle, -theta);
        vec3 v = body_point_velocity(body, p);
        // The particles of one tick leave one after another along their paths.
        p = p + v * (tick_seconds * (float)i / (float)n);
        v = (v + jitter(kind->randomize)) * kind->vscale;
        spawn(p, v, dirt, kind);
    }
}

// Dirt sprayed up and to both sides of the wheel's motion, whatever the sliding speed.
static void throw_splash(const wheel *w, const roost_kind *kind, int n, float dirt)
{
    vec3 normal = v3(w->contact_normal), point = v3(w->contact_point);
    vec3 vb = body_velocity(w->body);
    vec3 g = vb - normal * dot(vb, normal);
    float speed = length(g);
    // Without motion along the ground there is no side: the dirt only jitters upwards.
    vec3 side = speed > 0.0f ? cross(normal, g * (1.0f / speed)) : vec3{0.0f, 0.0f, 0.0f};
    vec3 u0 = (normal + side) * (speed * 0.70710678f), u1 = (normal - side) * (speed * 0.70710678f);
    for (int i = 0; i < n; i++) {
        vec3 u = ((i ^ race_tick) & 1) == 0 ? u0 : u1;
        vec3 p = point + u * (tick_seconds * (float)i / (float)n);
        vec3 v = u + jitter(kind->randomize);
        v = v * (kind->vscale * (float)u31());
        spawn(p, v, dirt, kind);
    }
}

static void wheel_emit_roost(wheel *w, int simulated, int count, float spread_cap)
{
    const terrain *t = track_terrain;
    if (!t || !t->tile_map || !(t->cell_size > 0.0f))
        return;
    if (!simulated) {
        vec3 point, normal;
        float depth;
        if (!wheel_terrain_deepest(t, w, &point, &normal, &depth)) {
            w->contact_depth = 0.0f;
            return;
        }
        v3_store(w->contact_point, point);
        v3_store(w->contact_normal, normal);
        w->contact_depth = depth;
        v3_store(w->contact_velocity, body_point_velocity(w->body, point));
    }
    if (!(w->contact_depth > 0.0f))
        return;
    const roost_kind *kinds = t->tile_roost[tile_type_under(t, v3(w->contact_point))];
    if (kinds[0].mode == ROOST_NONE)
        return;
    float depth = std::fmin(w->contact_depth, 0.1f);
    for (int k = 0; k < MAX_ROOST_KINDS && kinds[k].mode != ROOST_NONE; k++) {
        const roost_kind *kind = &kinds[k];
        float whole = std::floor(kind->count);
        int n = whole > 0.0f ? (whole < 1000.0f ? (int)whole : 1000) : 0;
        if (u31() < (double)(kind->count - whole))
            n++;
        if (n > count)
            n = count;
        float dirt = kind->dig * depth;
        if (kind->mode == ROOST_SPLASH)
            throw_splash(w, kind, n, dirt);
        else
            throw_normal(w, kind, n, spread_cap, dirt);
    }
}

void bike_emit_roost(bike *b, int simulated)
{
    int count = roost_frequency / 100;
    // The word is drawn whatever the remainder, so the random sequence does not depend on it.
    if ((int)(random_next() % 100u) < roost_frequency % 100)
        count++;
    if (count <= 0)
        return;
    wheel_emit_roost(&b->front_wheel, simulated, count, FRONT_SPREAD_CAP);
    wheel_emit_roost(&b->rear_wheel, simulated, count, REAR_SPREAD_CAP);
}
