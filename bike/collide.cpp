// bike/collide.cpp
#include "bike/collide.h"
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


void rider_throw(bike *b)
{
    dJointAttach(b->joints[JOINT_RIDER], nullptr, nullptr);
    vec3 left, right;
    rider_foot_targets(b, &left, nullptr, &right, nullptr);
    v3_store(b->foot_position[0], left);
    v3_store(b->foot_position[1], right);
    dBodyID rider = b->bodies[BODY_RIDER];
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
        float e = clampf(4.0f * std::fabs(body_lean_angle(b->bodies[BODY_FRAME])) / PI, 0.0f, 1.0f);
        factor = 1.0f - 0.375f * e;  // from 45 degrees of lean on, 0.625 of the grip
    }
    int result = wheel_terrain_contact(track_terrain, &b->front_wheel, factor);
    result |= wheel_terrain_contact(track_terrain, &b->rear_wheel, factor);
    result |= part_on_terrain(b->frame_shape, b->bodies[BODY_FRAME]);
    int part_hit = part_on_terrain(b->steering_shape, b->bodies[BODY_STEERING]);
    part_hit |= part_on_terrain(b->lower_fork_shape, b->bodies[BODY_LOWER_FORK]);
    part_hit |= part_on_terrain(b->swingarm_shape, b->bodies[BODY_SWINGARM]);
    dBodyID rider = b->bodies[BODY_RIDER];
    if (part_on_terrain(b->rider_shape, rider)) {
        part_hit = 1;
        const dReal *r = dBodyGetRotation(rider);
        if (r[5] < 0.0 && length_sq(body_velocity(rider)) > 25.0f && b->crash_timer == 0 &&
            b->bump_timer >= 0.0f)
            rider_throw(b);
    }
    if (part_hit && b->crashed == 0)
        b->crashed = 1;
    return result | part_hit;
}

// Far more than the rounding of the part tests, which decide with the same distances.
static const float BOUND_MARGIN = 0.0625f;

static int part_meets(collision_shape *part, dBodyID part_body, collision_shape *shape, dBodyID body,
                      vec3 position, const float *orientation, int force_mode)
{
    if (!part)
        return 0;
    // Well apart, shapes_collide would turn them away on their bounding spheres anyway.
    vec3 p = body_position(part_body);
    float out = collision_shape_radius(part) + collision_shape_radius(shape) + BOUND_MARGIN;
    if (length_sq(p - position) > out * out)
        return 0;
    float m[9];
    body_orientation(part_body, m);
    return shapes_collide(part, part_body, p, m, shape, body, position, orientation, force_mode);
}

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
        if (body)
            v = v - body_velocity(body);
        if (length_sq(v) > 400.0f && b->bump_timer >= 0.0f)
            rider_throw(b);
    }
    return mask;
}

// A shape whose sphere misses a bike's bound (its sphere, or its box along one of the box's
// axes) meets no part of the bike.
static int part_misses(vec3 position, const collision_shape *shape, const bike_bound *b)
{
    if (!b)
        return 0;
    float radius = collision_shape_radius(shape), reach = radius + b->radius;
    if (length_sq(position - b->centre) >= reach * reach)
        return 1;
    for (int k = 0; k < 3; k++)
        if (std::fabs(dot(position - b->box_centre, b->axes[k])) - b->half[k] - radius > BOUND_MARGIN)
            return 1;
    return 0;
}

void statues_collide_bike(bike *b)
{
    bike_collide_terrain(b);
    if (object_grid_scratch[0].elem_size == 0)
        return;  // no grid was made: no statues to meet
    vec3 p = body_position(b->bodies[BODY_FRAME]);
    int x0 = object_grid_cell(p.x - 6.0f), x1 = object_grid_cell(p.x + 6.0f);
    int z0 = object_grid_cell(p.z - 6.0f), z1 = object_grid_cell(p.z + 6.0f);
    const growable_array *list = &object_grid[z0 * OBJECT_GRID + x0];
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
    bike_bound bound = list->count > 0 ? bike_bound_of(b) : bike_bound{};
    for (int k = 0; k < list->count; k++) {
        int index = ((const int *)list->data)[k];
        statue *s = (statue *)growable_array_at(&statues, index);
        if (!s || !s->shape || part_misses({s->x, s->y, s->z}, s->shape, &bound))
            continue;
        static const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        const float *m = s->turn_distance != 0.0f ? IDENTITY : s->orientation;
        if (bike_collide_shape(b, s->shape, nullptr, {s->x, s->y, s->z}, m))
            s->hit_tick = race_tick;
    }
}

static float frame_speed(const bike *b) { return length(body_velocity(b->bodies[BODY_FRAME])); }

static void bump(bike *b, float ticks)
{
    if (frame_speed(b) >= 5.0f && b->bump_timer < ticks)
        b->bump_timer = ticks;
}

static int collide_pair(bike *a, bike *b, const bike_bound *b_bound)
{
    int force_mode = a->last_bump_tick == race_tick || b->last_bump_tick == race_tick;
    struct {
        collision_shape *shape;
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


// The box around a shape's spheres in its body's own axes: centre and half extents.
static void shape_local_box(const collision_shape *shape, vec3 *centre, vec3 *half)
{
    const collision_shape *source = shape->source ? shape->source : shape;
    vec3 lo = {INFINITY, INFINITY, INFINITY}, hi = {-INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < shape->count; i++) {
        const shape_sphere *q = &source->spheres[i];
        for (int a = 0; a < 3; a++) {
            float low = (&q->x)[a] - q->radius, high = (&q->x)[a] + q->radius;
            (&lo.x)[a] = low < (&lo.x)[a] ? low : (&lo.x)[a];
            (&hi.x)[a] = high > (&hi.x)[a] ? high : (&hi.x)[a];
        }
    }
    if (shape->count <= 0)
        lo = hi = {0.0f, 0.0f, 0.0f};
    *centre = (lo + hi) * 0.5f;
    *half = (hi - lo) * 0.5f;
}

bike_bound bike_bound_of(const bike *b)
{
    vec3 c = body_position(b->bodies[BODY_FRAME]);
    float r = 0.0f;
    const struct {
        const collision_shape *shape;
        int body;
    } parts[] = {
        {b->front_wheel_shape, BODY_FRONT_WHEEL}, {b->rear_wheel_shape, BODY_REAR_WHEEL},
        {b->frame_shape, BODY_FRAME},             {b->steering_shape, BODY_STEERING},
        {b->lower_fork_shape, BODY_LOWER_FORK},   {b->swingarm_shape, BODY_SWINGARM},
        {b->rider_shape, BODY_RIDER},
    };
    for (auto &p : parts)
        if (p.shape) {
            float reach = length(body_position(b->bodies[p.body]) - c) + collision_shape_radius(p.shape);
            r = reach > r ? reach : r;
        }
    for (const wheel *w : {&b->front_wheel, &b->rear_wheel}) {
        float reach = length(body_position(w->body) - c) + w->ring_radius + w->tyre_radius;
        r = reach > r ? reach : r;
    }
    bike_bound bound;
    bound.centre = c;
    bound.radius = r + BOUND_MARGIN;
    // The box holds every sphere that a part test meets: each shape's own spheres, wherever its
    // body has turned them, and each wheel's ring with its tyre.
    const dReal *m = dBodyGetRotation(b->bodies[BODY_FRAME]);
    for (int a = 0; a < 3; a++)
        bound.axes[a] = {(float)m[a], (float)m[4 + a], (float)m[8 + a]};
    vec3 lo = {0.0f, 0.0f, 0.0f}, hi = lo;  // the frame's own position is inside
    // A box of half extents half in the axes turn (a ball of radius half[0] without them).
    auto hold = [&](vec3 centre, const float half[3], const dReal *turn) {
        for (int a = 0; a < 3; a++) {
            float along = dot(centre - c, bound.axes[a]), extent = turn ? 0.0f : half[0];
            for (int k = 0; turn && k < 3; k++) {
                vec3 column = {(float)turn[k], (float)turn[4 + k], (float)turn[8 + k]};
                extent += half[k] * std::fabs(dot(column, bound.axes[a]));
            }
            float low = along - extent, high = along + extent;
            (&lo.x)[a] = low < (&lo.x)[a] ? low : (&lo.x)[a];
            (&hi.x)[a] = high > (&hi.x)[a] ? high : (&hi.x)[a];
        }
    };
    for (auto &p : parts)
        if (p.shape) {
            dBodyID body = b->bodies[p.body];
            vec3 local, half;
            shape_local_box(p.shape, &local, &half);
            hold(body_point(body, local), &half.x, dBodyGetRotation(body));
        }
    for (const wheel *w : {&b->front_wheel, &b->rear_wheel}) {
        float reach = w->ring_radius + w->tyre_radius, ball[3] = {reach, reach, reach};
        hold(body_position(w->body), ball, nullptr);
    }
    for (int a = 0; a < 3; a++)
        bound.half[a] = 0.5f * ((&hi.x)[a] - (&lo.x)[a]) + BOUND_MARGIN;
    bound.box_centre = c + bound.axes[0] * (0.5f * (lo.x + hi.x)) + bound.axes[1] * (0.5f * (lo.y + hi.y)) +
                       bound.axes[2] * (0.5f * (lo.z + hi.z));
    return bound;
}

// The separating axis test of two boxes; the axes' rounding and near-parallel edges widen the
// boxes by 1e-5 per unit of extent, and a gap must pass the margin.
int bike_bounds_apart(const bike_bound *a, const bike_bound *b)
{
    float R[3][3], AR[3][3], t[3];
    vec3 d = b->box_centre - a->box_centre;
    for (int i = 0; i < 3; i++) {
        t[i] = dot(d, a->axes[i]);
        for (int j = 0; j < 3; j++) {
            R[i][j] = dot(a->axes[i], b->axes[j]);
            AR[i][j] = std::fabs(R[i][j]) + 1e-5f;
        }
    }
    for (int i = 0; i < 3; i++) {
        float rb = b->half[0] * AR[i][0] + b->half[1] * AR[i][1] + b->half[2] * AR[i][2];
        if (std::fabs(t[i]) - a->half[i] - rb > BOUND_MARGIN)
            return 1;
    }
    for (int j = 0; j < 3; j++) {
        float ra = a->half[0] * AR[0][j] + a->half[1] * AR[1][j] + a->half[2] * AR[2][j];
        float along = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::fabs(along) - ra - b->half[j] > BOUND_MARGIN)
            return 1;
    }
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = a->half[i1] * AR[i2][j] + a->half[i2] * AR[i1][j];
            float rb = b->half[j1] * AR[i][j2] + b->half[j2] * AR[i][j1];
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) - ra - rb > BOUND_MARGIN)
                return 1;
        }
    return 0;
}

struct sweep_entry {
    float lo, hi;
    int index;
};

static int sweep_compare(const void *a, const void *b)
{
    const sweep_entry *x = (const sweep_entry *)a, *y = (const sweep_entry *)b;
    return x->lo < y->lo ? -1 : x->lo > y->lo ? 1 : x->index - y->index;
}

void bikes_collide_pairs(bike **list, int count)
{
    if (count > MAX_RIDERS)
        count = MAX_RIDERS;
    bike_bound bound[MAX_RIDERS];
    sweep_entry sweep[MAX_RIDERS];
    for (int i = 0; i < count; i++) {
        bound[i] = bike_bound_of(list[i]);
        sweep[i] = {bound[i].centre.x - bound[i].radius, bound[i].centre.x + bound[i].radius, i};
    }
    // Sort and sweep along x; a pair whose spheres or boxes are apart cannot touch in any part
    // test (bikes side by side have boxes apart long before their spheres are).
    qsort(sweep, (size_t)count, sizeof sweep[0], sweep_compare);
    uint64_t near[MAX_RIDERS] = {};
    for (int s = 0; s < count; s++)
        for (int u = s + 1; u < count && sweep[u].lo <= sweep[s].hi; u++) {
            int i = sweep[s].index, j = sweep[u].index;
            float reach = bound[i].radius + bound[j].radius;
            if (length_sq(bound[i].centre - bound[j].centre) < reach * reach &&
                !bike_bounds_apart(&bound[i], &bound[j])) {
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
