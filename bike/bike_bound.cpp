// bike/bike_bound.cpp
#include "bike/bike_bound.h"
#include "core/collision_shape.h"
#include <cmath>
#include <initializer_list>

// The parts that a part test starts from, with the body each one rides on and its slot in
// the bike's shape boxes.
struct bound_part {
    // The shape is borrowed from the bike, so an entry is good only while the bike lives.
    const collision_shape *shape;
    int body, slot;
};

// Packs the shapes that are loaded to the front and returns their count; entries past it stay
// unset. The slot keeps the original index: without a rear wheel shape the frame is parts[1] but
// still slot 2.
static int bound_parts(const bike *b, bound_part parts[7])
{
    // This order pairs with bodies below and numbers the slots, so both lists must change
    // together.
    const collision_shape *shapes[7] = {b->front_wheel_shape, b->rear_wheel_shape, b->frame_shape,
                                        b->steering_shape,    b->lower_fork_shape, b->swingarm_shape,
                                        b->rider_shape};
    static const int bodies[7] = {BODY_FRONT_WHEEL, BODY_REAR_WHEEL, BODY_FRAME,   BODY_STEERING,
                                  BODY_LOWER_FORK,  BODY_SWINGARM,   BODY_RIDER};
    int n = 0;
    for (int k = 0; k < 7; k++)
        if (shapes[k])
            parts[n++] = {shapes[k], bodies[k], k};
    return n;
}

bike_bound bike_bound_sphere(const bike *b)
{
    bike_bound bound = {};
    vec3 c = body_position(b->bodies[BODY_FRAME]);
    float r = 0.0f;
    bound_part parts[7];
    int n = bound_parts(b, parts);
    for (int k = 0; k < n; k++) {
        // Distance plus radius covers the part however its body is turned, so no rotation is read:
        // a part 0.9 away with radius 0.4 reaches 1.3.
        float reach = length(body_position(b->bodies[parts[k].body]) - c) + collision_shape_radius(parts[k].shape);
        r = reach > r ? reach : r;
    }
    for (const wheel *w : {&b->front_wheel, &b->rear_wheel}) {
        float reach = length(body_position(w->body) - c) + w->ring_radius + w->tyre_radius;
        r = reach > r ? reach : r;
    }
    bound.centre = c;
    bound.radius = r + BIKE_BOUND_MARGIN;
    return bound;
}

// The box around a shape's spheres in its body's own axes: centre and half extents.
static void shape_local_box(const collision_shape *shape, vec3 *centre, vec3 *half)
{
    // The spheres come from the source when there is one, but the count is the shape's own, so the
    // source must hold at least that many.
    const collision_shape *source = shape->source ? shape->source : shape;
    // Inside out at first, so that the first sphere sets both ends.
    vec3 lo = {INFINITY, INFINITY, INFINITY}, hi = {-INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < shape->count; i++) {
        const shape_sphere *q = &source->spheres[i];
        for (int a = 0; a < 3; a++) {
            // Indexing from x needs x, y and z to lie one after another as floats.
            float low = (&q->x)[a] - q->radius, high = (&q->x)[a] + q->radius;
            (&lo.x)[a] = low < (&lo.x)[a] ? low : (&lo.x)[a];
            (&hi.x)[a] = high > (&hi.x)[a] ? high : (&hi.x)[a];
        }
    }
    // With no spheres the infinities would add up to NaN; a point at the body's origin stands in.
    if (shape->count <= 0)
        lo = hi = {0.0f, 0.0f, 0.0f};
    *centre = (lo + hi) * 0.5f;
    *half = (hi - lo) * 0.5f;
}

// These boxes lie in body axes and do not change as the bike moves, so bike_bound_box only has to
// turn them. It reads the same slots, so this must run first.
void bike_bound_prepare(bike *b)
{
    bound_part parts[7];
    int n = bound_parts(b, parts);
    for (int k = 0; k < n; k++) {
        vec3 centre, half;
        shape_local_box(parts[k].shape, &centre, &half);
        float *box = b->shape_boxes[parts[k].slot];
        box[0] = centre.x, box[1] = centre.y, box[2] = centre.z;
        box[3] = half.x, box[4] = half.y, box[5] = half.z;
    }
}

// The box holds every sphere that a part test meets: each shape's own spheres, wherever its
// body has turned them, and each wheel's ring with its tyre.
void bike_bound_box(const bike *b, bike_bound *bound)
{
    vec3 c = body_position(b->bodies[BODY_FRAME]);
    const dReal *m = dBodyGetRotation(b->bodies[BODY_FRAME]);
    // ODE keeps a rotation as three rows of four, so column a, the body's axis a in the world, is
    // at a, 4 + a and 8 + a.
    for (int a = 0; a < 3; a++)
        bound->axes[a] = {(float)m[a], (float)m[4 + a], (float)m[8 + a]};
    vec3 lo = {0.0f, 0.0f, 0.0f}, hi = lo;  // the frame's own position is inside
    // A box of half extents half in the axes turn (a ball of radius half[0] without them).
    auto hold = [&](vec3 centre, const float half[3], const dReal *turn) {
        for (int a = 0; a < 3; a++) {
            float along = dot(centre - c, bound->axes[a]), extent = turn ? 0.0f : half[0];
            for (int k = 0; turn && k < 3; k++) {
                vec3 column = {(float)turn[k], (float)turn[4 + k], (float)turn[8 + k]};
                // Each half extent adds its share along the axis: halves 1 and 0.5 turned 45
                // degrees give 0.707 + 0.354 = 1.06.
                extent += half[k] * std::fabs(dot(column, bound->axes[a]));
            }
            float low = along - extent, high = along + extent;
            (&lo.x)[a] = low < (&lo.x)[a] ? low : (&lo.x)[a];
            (&hi.x)[a] = high > (&hi.x)[a] ? high : (&hi.x)[a];
        }
    };
    bound_part parts[7];
    int n = bound_parts(b, parts);
    for (int k = 0; k < n; k++) {
        dBodyID body = b->bodies[parts[k].body];
        const float *box = b->shape_boxes[parts[k].slot];
        hold(body_point(body, {box[0], box[1], box[2]}), box + 3, dBodyGetRotation(body));
    }
    for (const wheel *w : {&b->front_wheel, &b->rear_wheel}) {
        float reach = w->ring_radius + w->tyre_radius, ball[3] = {reach, reach, reach};
        hold(body_position(w->body), ball, nullptr);
    }
    for (int a = 0; a < 3; a++)
        bound->half[a] = 0.5f * ((&hi.x)[a] - (&lo.x)[a]) + BIKE_BOUND_MARGIN;
    // The box need not centre on the frame: ends at -0.8 and 1.2 put its centre 0.2 along that
    // axis, with a half extent of 1.0 before the margin.
    bound->box_centre = c + bound->axes[0] * (0.5f * (lo.x + hi.x)) + bound->axes[1] * (0.5f * (lo.y + hi.y)) +
                        bound->axes[2] * (0.5f * (lo.z + hi.z));
    bound->boxed = 1;
}

bike_bound bike_bound_of(const bike *b)
{
    bike_bound bound = bike_bound_sphere(b);
    bike_bound_box(b, &bound);
    return bound;
}

int bike_bound_misses(const bike_bound *bound, vec3 position, float radius)
{
    float reach = radius + bound->radius;
    if (length_sq(position - bound->centre) >= reach * reach)
        return 1;
    // The gap must pass the margin a second time: with half 1.0, radius 0.2 and distance 1.25 the
    // gap is 0.05, which is no miss. A result of 0 therefore does not prove contact.
    for (int k = 0; bound->boxed && k < 3; k++)
        if (std::fabs(dot(position - bound->box_centre, bound->axes[k])) - bound->half[k] - radius > BIKE_BOUND_MARGIN)
            return 1;
    return 0;
}

// The separating axis test of two boxes; the axes' rounding and near-parallel edges widen the
// boxes by 1e-5 per unit of extent, and a gap must pass the margin.
int bike_bounds_apart(const bike_bound *a, const bike_bound *b)
{
    // Both bounds must be boxed; the flag is not read here. R holds b's axes in a's axes, and t
    // the offset between the centres in a's axes.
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
        if (std::fabs(t[i]) - a->half[i] - rb > BIKE_BOUND_MARGIN)
            return 1;
    }
    // The same test along b's axes, with t carried over through R.
    for (int j = 0; j < 3; j++) {
        float ra = a->half[0] * AR[0][j] + a->half[1] * AR[1][j] + a->half[2] * AR[2][j];
        float along = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::fabs(along) - ra - b->half[j] > BIKE_BOUND_MARGIN)
            return 1;
    }
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            // The axis is a's axis i crossed with b's axis j, so only the other two axes of each
            // box add extent. It is left unscaled; its length is at most 1, so the gap is never
            // overstated.
            int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = a->half[i1] * AR[i2][j] + a->half[i2] * AR[i1][j];
            float rb = b->half[j1] * AR[i][j2] + b->half[j2] * AR[i][j1];
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) - ra - rb > BIKE_BOUND_MARGIN)
                return 1;
        }
    return 0;
}
