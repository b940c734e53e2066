// bike/collide.cpp
#include "bike/collide.h"
#include "bike/bike_bound.h"
#include "core/helpers.h"
#include "bike/contacts.h"
#include "bike/dynamics.h"
#include "bike/rider_pose.h"
#include "core/collision_shape.h"
#include "core/game_state.h"
#include "terrain/terrain.h"
#include "track/object_grid.h"
#include "track/statues.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>


// Finds which parts of a bike touch the ground, statues and other bikes, and throws the rider off
// when a hit is hard enough. Statues are met after the terrain, through a grid of nearby ones;
// pairs of bikes are first thinned out by their bounds. Both ways end in the same test of one
// shape against the parts of a bike, which answers with PART_ bits. crash_timer keeps a rider from
// being thrown twice, a negative bump_timer prevents a throw, and race_tick stamps the touches.
void rider_throw(bike *b)
{
    // Attached to no body, the joint stops acting but still exists, so it can be attached again
    // later.
    dJointAttach(b->joints[JOINT_RIDER], nullptr, nullptr);
    vec3 left, right;
    rider_foot_targets(b, &left, nullptr, &right, nullptr);
    v3_store(b->foot_position[0], left);
    v3_store(b->foot_position[1], right);
    dBodyID rider = b->bodies[BODY_RIDER];
    // Taken at the foot's own point, so the rider's spin counts as well as his travel.
    v3_store(b->foot_velocity[0], body_point_velocity(rider, left));
    v3_store(b->foot_velocity[1], body_point_velocity(rider, right));
    b->crash_timer = CRASH_TICKS;
}

static int part_on_terrain(collision_shape *shape, dBodyID body)
{
    if (!shape)
        return 0;
    float m[9];
    body_orientation(body, m);
    return shape_terrain_collide(shape, body, body_position(body), m, track_terrain);
}

int bike_collide_terrain(bike *b)
{
    float factor = 1.0f;
    if (b->aid_flags & AID_ARCADE) {
        // A lean of PI / 8 gives e = 0.5 and a factor of 0.8125. Without the arcade aid the factor
        // stays 1.
        float e = clampf(4.0f * std::fabs(body_lean_angle(b->bodies[BODY_FRAME])) / PI, 0.0f, 1.0f);
        factor = 1.0f - 0.375f * e;  // from 45 degrees of lean on, 0.625 of the grip
    }
    int result = wheel_terrain_contact(track_terrain, &b->front_wheel, factor);
    result |= wheel_terrain_contact(track_terrain, &b->rear_wheel, factor);
    // Wheels and frame go into result only: their touching the ground is no crash. The parts below
    // go into part_hit, which is.
    result |= part_on_terrain(b->frame_shape, b->bodies[BODY_FRAME]);
    int part_hit = part_on_terrain(b->steering_shape, b->bodies[BODY_STEERING]);
    part_hit |= part_on_terrain(b->lower_fork_shape, b->bodies[BODY_LOWER_FORK]);
    part_hit |= part_on_terrain(b->swingarm_shape, b->bodies[BODY_SWINGARM]);
    dBodyID rider = b->bodies[BODY_RIDER];
    if (part_on_terrain(b->rider_shape, rider)) {
        part_hit = 1;
        const dReal *r = dBodyGetRotation(rider);
        // r[5] is the height of the rider's own up axis, as ODE's rows are four wide; below zero
        // he is upside down. The speed must also exceed 5 ft/s (25 is its square), so a slow
        // topple does not throw him.
        if (r[5] < 0.0 && length_sq(body_velocity(rider)) > 25.0f && b->crash_timer == 0 &&
            b->bump_timer >= 0.0f)
            rider_throw(b);
    }
    // Set only from 0, so a value already there is kept.
    if (part_hit && b->crashed == 0)
        b->crashed = 1;
    return result | part_hit;
}

static int part_meets(collision_shape *part, dBodyID part_body, collision_shape *shape, dBodyID body,
                      vec3 position, const float *orientation, int force_mode)
{
    if (!part)
        return 0;
    // Well apart, shapes_collide would turn them away on their bounding spheres anyway.
    vec3 p = body_position(part_body);
    float out = collision_shape_radius(part) + collision_shape_radius(shape) + BIKE_BOUND_MARGIN;
    if (length_sq(p - position) > out * out)
        return 0;
    float m[9];
    body_orientation(part_body, m);
    return shapes_collide(part, part_body, p, m, shape, body, position, orientation, force_mode);
}

// Tests every part without stopping at the first hit, so the mask is complete. The wheels go
// through their own test with the wheel's data, the other parts through their collision shapes. A
// null body stands for a shape that does not move.
static int bike_collide_shape_parts(bike *b, collision_shape *shape, dBodyID body, vec3 position,
                             const float *orientation, int force_mode)
{
    int mask = 0;
    if (shape_wheel_collide(shape, body, position, orientation, &b->front_wheel, force_mode))
        mask |= PART_FRONT_WHEEL;
    if (shape_wheel_collide(shape, body, position, orientation, &b->rear_wheel, force_mode))
        mask |= PART_REAR_WHEEL;
    struct {
        collision_shape *shape;
        int body, bit;
    } parts[] = {
        {b->frame_shape, BODY_FRAME, PART_FRAME},
        {b->steering_shape, BODY_STEERING, PART_STEERING},
        {b->lower_fork_shape, BODY_LOWER_FORK, PART_LOWER_FORK},
        {b->swingarm_shape, BODY_SWINGARM, PART_SWINGARM},
        {b->rider_shape, BODY_RIDER, PART_RIDER},
    };
    for (auto &p : parts)
        if (part_meets(p.shape, b->bodies[p.body], shape, body, position, orientation, force_mode))
            mask |= p.bit;
    return mask;
}

int bike_collide_shape(bike *b, collision_shape *shape, dBodyID body, vec3 position,
                       const float *orientation)
{
    int mask = bike_collide_shape_parts(b, shape, body, position, orientation, 0);
    if ((mask & PART_RIDER) && b->crash_timer == 0) {
        vec3 v = body_velocity(b->bodies[BODY_RIDER]);
        // What counts is the speed relative to the thing hit, and the limit is 20 ft/s (400 is its
        // square). A rider at 60 running into a body moving at 45 the same way closes at 15 and
        // stays on; against a statue he would be thrown.
        if (body)
            v = v - body_velocity(body);
        if (length_sq(v) > 400.0f && b->bump_timer >= 0.0f)
            rider_throw(b);
    }
    return mask;
}

// A part of a whose sphere misses b's bound meets no part of b.
static int part_misses(vec3 position, const collision_shape *shape, const bike_bound *b)
{
    // A null bound rules nothing out, so every part is tested.
    return b && bike_bound_misses(b, position, collision_shape_radius(shape));
}

void statues_collide_bike(bike *b)
{
    bike_collide_terrain(b);
    if (object_grid_scratch[0].elem_size == 0)
        return;  // no grid was made: no statues to meet
    vec3 p = body_position(b->bodies[BODY_FRAME]);
    // The cells under a square reaching 6 ft each way from the frame's centre.
    int x0 = object_grid_cell(p.x - 6.0f), x1 = object_grid_cell(p.x + 6.0f);
    int z0 = object_grid_cell(p.z - 6.0f), z1 = object_grid_cell(p.z + 6.0f);
    const growable_array *list = &object_grid[z0 * OBJECT_GRID + x0];
    // Within one cell its list is used as it stands. Otherwise the lists are merged one by one,
    // each time from one scratch array into the other, since a merge cannot write over the list it
    // reads. list is left on the array written last.
    if (x0 != x1 || z0 != z1) {
        int next = 0;
        object_grid_scratch[0].count = 0;
        list = &object_grid_scratch[0];
        for (int z = z0; z <= z1; z++)
            for (int x = x0; x <= x1; x++) {
                growable_array_merge_ints(list, &object_grid[z * OBJECT_GRID + x], &object_grid_scratch[1 - next]);
                list = &object_grid_scratch[1 - next];
                next = 1 - next;
            }
    }
    bike_bound bound = list->count > 0 ? bike_bound_sphere(b) : bike_bound{};
    for (int k = 0; k < list->count; k++) {
        int index = ((const int *)list->data)[k];
        statue *s = (statue *)growable_array_at(&statues, index);
        if (!s || !s->shape || s->passable)
            continue;
        vec3 at = {s->x, s->y, s->z};
        float reach = collision_shape_radius(s->shape);
        if (bike_bound_misses(&bound, at, reach))
            continue;
        // The box is worked out only when a statue gets past the sphere test, and is then kept in
        // bound for the statues that follow.
        if (!bound.boxed) {
            bike_bound_box(b, &bound);
            if (bike_bound_misses(&bound, at, reach))
                continue;
        }
        if (bike_collide_shape(b, s->shape, nullptr, {s->x, s->y, s->z}, statue_collision_turn(s))) {
            s->hit_tick = race_tick;
            if (index >= first_track_statue)  // not the starting gates
                b->statue_touch_tick = race_tick;
        }
    }
}

static float frame_speed(const bike *b) { return length(body_velocity(b->bodies[BODY_FRAME])); }

// Only lengthens the timer: a bump of 192 leaves a running 256 alone. Below 5 ft/s a bike gets
// none.
static void bump(bike *b, float ticks)
{
    if (frame_speed(b) >= 5.0f && b->bump_timer < ticks)
        b->bump_timer = ticks;
}

static int collide_pair(bike *a, bike *b, const bike_bound *b_bound)
{
    // Set once either bike has touched another in this tick. The stamps are written at the end, so
    // the first touching pair runs with 0 and later pairs of those bikes with 1, which makes the
    // order of pairs matter.
    int force_mode = a->last_bump_tick == race_tick || b->last_bump_tick == race_tick;
    struct {
        collision_shape *shape;
        // front is the part's bit if it belongs to a's front end, else 0. f gathers these for a,
        // while m gathers the parts of b that were touched.
        int body, front;
    } parts[] = {
        {a->front_wheel_shape, BODY_FRONT_WHEEL, PART_FRONT_WHEEL},
        {a->rear_wheel_shape, BODY_REAR_WHEEL, 0},
        {a->frame_shape, BODY_FRAME, 0},
        {a->steering_shape, BODY_STEERING, 0},
        {a->lower_fork_shape, BODY_LOWER_FORK, PART_LOWER_FORK},
        {a->swingarm_shape, BODY_SWINGARM, 0},
        {a->rider_shape, BODY_RIDER, 0},
    };
    int m = 0, f = 0;
    for (auto &p : parts) {
        if (!p.shape)
            continue;
        dBodyID body = a->bodies[p.body];
        if (part_misses(body_position(body), p.shape, b_bound))
            continue;
        float orientation[9];
        body_orientation(body, orientation);
        int touched = bike_collide_shape_parts(b, p.shape, body, body_position(body), orientation,
                                               force_mode);
        m |= touched;
        if (touched)
            f |= p.front;
    }
    if (m == 0)
        return 0;
    // Front wheel against front wheel (f = 2, m = 2) gives both bikes 192. a's front wheel on b's
    // rear wheel (f = 2, m = 4) gives only a 256, and b's front into a's side only b. A touch with
    // no front part sets no timer.
    if (f & m & PART_FRONT) {
        bump(a, 192.0f);
        bump(b, 192.0f);
    } else if (f) {
        bump(a, 256.0f);
    } else if (m & PART_FRONT) {
        bump(b, 256.0f);
    }
    a->last_bump_tick = b->last_bump_tick = race_tick;
    memset(a->picked_lines, 0, sizeof a->picked_lines);
    memset(b->picked_lines, 0, sizeof b->picked_lines);
    return m;
}

int bike_collide_bike(bike *a, bike *b) { return collide_pair(a, b, nullptr); }


// A bike's extent along x, with its place in the list, which sorting would otherwise lose.
struct sweep_entry {
    float lo, hi;
    int index;
};

static int sweep_compare(const void *a, const void *b)
{
    const sweep_entry *x = (const sweep_entry *)a, *y = (const sweep_entry *)b;
    // qsort does not keep equal entries in order, so ties are settled by index.
    return x->lo < y->lo ? -1 : x->lo > y->lo ? 1 : x->index - y->index;
}

void bikes_collide_pairs(bike **list, int count)
{
    // Cut before the arrays below are filled, as they hold MAX_RIDERS entries.
    if (count > MAX_RIDERS)
        count = MAX_RIDERS;
    bike_bound bound[MAX_RIDERS];
    sweep_entry sweep[MAX_RIDERS];
    if (count < 2)
        return;
    for (int i = 0; i < count; i++) {
        bound[i] = bike_bound_sphere(list[i]);
        sweep[i] = {bound[i].centre.x - bound[i].radius, bound[i].centre.x + bound[i].radius, i};
    }
    // Sort and sweep along x; a pair whose spheres or boxes are apart cannot touch in any part
    // test (bikes side by side have boxes apart long before their spheres are).
    qsort(sweep, (size_t)count, sizeof sweep[0], sweep_compare);
    // near[i] has bit j set when bikes i and j may touch. One bit for each bike means MAX_RIDERS
    // cannot go above 64.
    uint64_t near[MAX_RIDERS] = {};
    for (int s = 0; s < count; s++)
        for (int u = s + 1; u < count && sweep[u].lo <= sweep[s].hi; u++) {
            int i = sweep[s].index, j = sweep[u].index;
            float reach = bound[i].radius + bound[j].radius;
            if (length_sq(bound[i].centre - bound[j].centre) >= reach * reach)
                continue;
            // Boxes are built only for bikes whose spheres overlap another's, and once for each
            // bike.
            for (int k : {i, j})
                if (!bound[k].boxed)
                    bike_bound_box(list[k], &bound[k]);
            if (!bike_bounds_apart(&bound[i], &bound[j])) {
                // Marked both ways, because the sweep meets a pair in order of x while the last
                // loop looks it up from the lower index.
                near[i] |= 1ull << j;
                near[j] |= 1ull << i;
            }
        }
    // The pairs that can touch, in the list's order: the faster bike of each first.
    for (int i = 0; i < count; i++)
        for (int j = i + 1; j < count; j++)
            if (near[i] >> j & 1)
                collide_pair(list[i], list[j], &bound[j]);
}
