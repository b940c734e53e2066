// bike/contacts.cpp
#include "bike/contacts.h"
#include "bike/contact_geometry.h"
#include "bike/physics_world.h"
#include "core/collision_shape.h"
#include "terrain/terrain.h"
#include <cstring>

static const float SHARP = 0.0009765625f;  // 2^-10

long contact_joints_made = 0;
static const int TERRAIN_MODE = dContactApprox1 | dContactSoftERP | dContactSoftCFM;

// ERP and CFM of a spring k and a damper b over one tick.
static float contact_erp(float spring, float damper)
{
    float hk = tick_seconds * spring;
    return hk / (hk + damper);
}

static float contact_cfm(float spring, float damper) { return 1.0f / (tick_seconds * spring + damper); }

dJointID contact_joint_add(dBodyID first, dBodyID second, int mode, float mu, float spring,
                           float damper, vec3 point, vec3 normal, float depth, const vec3 *fdir)
{
    // Neither spring nor damper (a damaged shape file) would make an infinite CFM.
    if (!(tick_seconds * spring + damper > 0.0f))
        return nullptr;
    dContact c;
    memset(&c, 0, sizeof c);  // ODE reads fields the mode does not select
    c.surface.mode = mode | (fdir ? dContactFDir1 : 0);
    c.surface.mu = mu;
    c.surface.soft_erp = contact_erp(spring, damper);
    c.surface.soft_cfm = contact_cfm(spring, damper);
    c.geom.pos[0] = point.x;
    c.geom.pos[1] = point.y;
    c.geom.pos[2] = point.z;
    c.geom.normal[0] = normal.x;
    c.geom.normal[1] = normal.y;
    c.geom.normal[2] = normal.z;
    c.geom.depth = depth;
    if (fdir) {
        c.fdir1[0] = fdir->x;
        c.fdir1[1] = fdir->y;
        c.fdir1[2] = fdir->z;
    }
    dJointID j = dJointCreateContact(physics_world, contact_group, &c);
    contact_joints_made++;
    dJointAttach(j, first, second);
    return j;
}

static vec3 sphere_centre(const shape_sphere *s) { return {s->x, s->y, s->z}; }

static vec3 grid_vertex(const terrain *t, int i, int j)
{
    int ci = i < 0 ? 0 : i > t->side - 1 ? t->side - 1 : i;
    int cj = j < 0 ? 0 : j > t->side - 1 ? t->side - 1 : j;
    return {(float)i * t->cell_size, t->heights[cj * t->side + ci], (float)j * t->cell_size};
}

// The two triangles of cell (i, j), split along the chessboard diagonal, normals up.
static void cell_triangles(const terrain *t, int i, int j, triangle tri[2])
{
    int e = ((i + j) & 1) == 0;
    tri[0].t[0] = grid_vertex(t, i, j);
    tri[0].t[1] = grid_vertex(t, i, j + 1);
    tri[0].t[2] = grid_vertex(t, i + 1, j + e);
    tri[1].t[0] = grid_vertex(t, i + 1, j + 1);
    tri[1].t[1] = grid_vertex(t, i + 1, j);
    tri[1].t[2] = grid_vertex(t, i, j + 1 - e);
}

struct deepest {
    float depth;
    vec3 point, normal;
};

// Far more than the rounding of the exact tests: a triangle kept by mistake costs a test, one
// skipped by mistake would change the ride.
static const float REJECT_MARGIN = 0.0625f;

// A triangle that lies wholly below the centre and outside the sphere of radius reach around it
// cannot touch a wheel or sphere inside that sphere (the sunk cases need the face above the
// centre), so its exact test would give no depth.
static int triangle_out_of_reach(const triangle *tri, vec3 c, float reach)
{
    float d2 = 0.0f, top = tri->t[0].y;
    for (int axis = 0; axis < 3; axis++) {
        float lo = (&tri->t[0].x)[axis], hi = lo;
        for (int k = 1; k < 3; k++) {
            float v = (&tri->t[k].x)[axis];
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        if (axis == 1)
            top = hi;
        float p = (&c.x)[axis], gap = p < lo ? lo - p : p > hi ? p - hi : 0.0f;
        d2 += gap * gap;
    }
    float out = reach + REJECT_MARGIN;
    return top < c.y && d2 > out * out;
}

// A triangle below the centre whose corners all lie beyond the tyre on one side of the wheel's
// plane cannot touch the ring's tube: the wheel is a slab 2 r thick along its axle.
static int triangle_beside_wheel(const triangle *tri, vec3 c, vec3 axle, float r)
{
    float out = r + REJECT_MARGIN;
    int above = 0, below = 0;
    for (int k = 0; k < 3; k++) {
        if (!(tri->t[k].y < c.y))
            return 0;
        float s = dot(tri->t[k] - c, axle);
        above += s > out;
        below += s < -out;
    }
    return above == 3 || below == 3;
}

// The cells under a square of half side reach around (cx, cz): columns i0 up to but not
// including i1, rows j0 up to j1. 0 when there is nothing to visit.
struct cell_box {
    int i0, i1, j0, j1;
};

static int cells_under(const terrain *t, float cx, float cz, float reach, cell_box *box)
{
    if (!t || !t->heights || t->cell_size <= 0.0f)
        return 0;
    // A body gone wild (NaN or far away) or an absurd radius must not walk the field for ever.
    if (!std::isfinite(cx) || !std::isfinite(cz) || !(reach >= 0.0f) ||
        std::fabs(cx) > 1e7f || std::fabs(cz) > 1e7f)
        return 0;
    float cell = t->cell_size;
    if (reach > 64.0f * cell)
        reach = 64.0f * cell;
    box->i0 = (int)std::floor((cx - reach) / cell);
    box->i1 = (int)std::ceil((cx + reach) / cell);
    box->j0 = (int)std::floor((cz - reach) / cell);
    box->j1 = (int)std::ceil((cz + reach) / cell);
    return 1;
}

// Visits the triangles under a square of half side reach around centre c; test gives a depth
// for each one that can touch (it may give any depth not above the floor it is handed, the
// deepest so far, for a triangle that cannot beat it), after skip has passed over those that
// cannot touch.
template <typename F, typename S>
static int deepest_under(const terrain *t, vec3 c, float reach, deepest *best, F test, S skip)
{
    cell_box box;
    if (!cells_under(t, c.x, c.z, reach, &box))
        return 0;
    float bound = reach;
    *best = {0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    int found = 0;
    for (int j = box.j0; j < box.j1; j++)
        for (int i = box.i0; i < box.i1; i++) {
            triangle tri[2];
            cell_triangles(t, i, j, tri);
            for (int k = 0; k < 2; k++) {
                if (triangle_out_of_reach(&tri[k], c, bound) || skip(&tri[k]))
                    continue;
                vec3 p, n;
                float d = test(&p, &n, &tri[k], best->depth);
                if (d > 0.0f && d > best->depth) {
                    best->depth = d;
                    best->point = p;
                    best->normal = n;
                    found = 1;
                }
            }
        }
    return found;
}

static vec3 wheel_axle_world(const wheel *w)
{
    return body_point(w->body, v3(w->axle)) - body_position(w->body);
}

// The cells under a wheel that one visit keeps in a list; a wheel over more (a huge wheel or a
// tiny cell) is visited in a single pass.
static const int WHEEL_CELLS = 16;

// The triangles under a wheel, in the order of deepest_under, in two passes: the face cases
// first, whose deepest depth then floors every boundary case, as only a triangle deeper than
// the deepest of all can be the one kept.
static int wheel_deepest_under(const terrain *t, vec3 centre, vec3 axle, float R, float r, deepest *best)
{
    auto beside = [&](const triangle *tri) { return triangle_beside_wheel(tri, centre, axle, r); };
    cell_box box;
    if (!cells_under(t, centre.x, centre.z, R + r, &box))
        return 0;
    if (((long long)box.i1 - box.i0) * ((long long)box.j1 - box.j0) > WHEEL_CELLS)
        return deepest_under(t, centre, R + r, best, [&](vec3 *p, vec3 *n, const triangle *tri, float floor) {
            return wheel_triangle_contact_above(p, n, centre, axle, R, r, tri, floor);
        }, beside);
    struct candidate {
        triangle tri;
        int face;
        float depth;
        vec3 point, normal;
    } list[2 * WHEEL_CELLS];
    int count = 0;
    float lower = 0.0f;
    for (int j = box.j0; j < box.j1; j++)
        for (int i = box.i0; i < box.i1; i++) {
            triangle tri[2];
            cell_triangles(t, i, j, tri);
            for (int k = 0; k < 2; k++) {
                if (triangle_out_of_reach(&tri[k], centre, R + r) || beside(&tri[k]))
                    continue;
                candidate *c = &list[count++];
                c->tri = tri[k];
                c->face = wheel_triangle_face(&c->point, &c->normal, &c->depth, centre, axle, R, r, &c->tri);
                if (c->face && c->depth > lower)
                    lower = c->depth;
            }
        }
    *best = {0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    int found = 0;
    for (int q = 0; q < count; q++) {
        candidate *c = &list[q];
        float d = c->face ? c->depth
                          : wheel_triangle_boundary_above(&c->point, &c->normal, centre, axle, R, r, &c->tri,
                                                          best->depth > lower ? best->depth : lower);
        if (d > 0.0f && d > best->depth) {
            best->depth = d;
            best->point = c->point;
            best->normal = c->normal;
            found = 1;
        }
    }
    return found;
}

int wheel_terrain_deepest(const terrain *t, const wheel *w, vec3 *point, vec3 *normal, float *depth)
{
    vec3 centre = body_position(w->body), axle = wheel_axle_world(w);
    float R = w->ring_radius, r = w->tyre_radius;
    deepest best;
    if (!wheel_deepest_under(t, centre, axle, R, r, &best))
        return 0;
    *point = best.point;
    *normal = normalise(best.normal);
    *depth = best.depth;
    return 1;
}

int sphere_terrain_deepest(const terrain *t, vec3 centre, float radius, vec3 *point, vec3 *normal,
                           float *depth)
{
    deepest best;
    if (!deepest_under(t, centre, radius, &best, [&](vec3 *p, vec3 *n, const triangle *tri, float) {
            return sphere_triangle_contact(p, n, centre, radius, tri);
        }, [](const triangle *) { return 0; }))
        return 0;
    vec3 n = best.normal;
    if (n.y < 0.0f) {
        if (n.x * n.x + n.z * n.z >= SHARP)
            n.y = 0.0f;
        else
            n = {0.0f, 1.0f, 0.0f};
    }
    *point = best.point;
    *normal = normalise(n);
    *depth = best.depth;
    return 1;
}

float tile_friction_at(const terrain *t, int type, float sliding_speed)
{
    float q2 = sliding_speed * sliding_speed;
    const float *coef = t->tile_friction[type], *speed = t->tile_friction_speed[type];
    int k = 0;
    while (k < MAX_CURVE_POINTS && speed[k] != 0.0f && speed[k] * speed[k] <= q2)
        k++;
    if (k == 0)
        return coef[0];
    if (k == MAX_CURVE_POINTS || speed[k] == 0.0f)
        return coef[k - 1];
    float s0 = speed[k - 1] * speed[k - 1], s1 = speed[k] * speed[k];
    float f = s1 > s0 ? clampf((q2 - s0) / (s1 - s0), 0.0f, 1.0f) : 1.0f;
    return coef[k - 1] + f * (coef[k] - coef[k - 1]);
}

static void tile_roll_pair(const terrain *t, int type, float w, float *a, float *b)
{
    const float *speed = t->tile_roll_speed[type];
    const float(*pair)[2] = t->tile_roll[type];
    int k = 0;
    while (k < MAX_CURVE_POINTS && speed[k] != 0.0f && speed[k] <= w)
        k++;
    if (k == 0 || k == MAX_CURVE_POINTS || speed[k] == 0.0f) {
        int p = k == 0 ? 0 : k - 1;
        *a = pair[p][0];
        *b = pair[p][1];
        return;
    }
    float span = speed[k] - speed[k - 1];
    float f = span > 0.0f ? clampf((w - speed[k - 1]) / span, 0.0f, 1.0f) : 1.0f;
    *a = pair[k - 1][0] + f * (pair[k][0] - pair[k - 1][0]);
    *b = pair[k - 1][1] + f * (pair[k][1] - pair[k - 1][1]);
}

int wheel_terrain_contact(const terrain *t, wheel *w, float friction_factor)
{
    vec3 point, normal;
    float depth;
    if (!wheel_terrain_deepest(t, w, &point, &normal, &depth)) {
        w->contact_depth = 0.0f;
        return 0;
    }
    vec3 velocity = body_point_velocity(w->body, point);
    v3_store(w->contact_velocity, velocity);
    v3_store(w->contact_point, point);
    v3_store(w->contact_normal, normal);
    w->contact_depth = depth;

    int n = 1 << t->level_count;
    float a = clampf(point.x * (0.5f / t->cell_size), 0.0f, (float)(n - 1));
    float b = clampf(point.z * (0.5f / t->cell_size), 0.0f, (float)(n - 1));
    int type = t->tile_map[(int)b * n + (int)a];
    float mu = tile_friction_at(t, type, length(velocity)) * friction_factor;

    // The tyre stiffens with the cube of its compression.
    float s = w->tyre_radius > 0.0f ? depth / w->tyre_radius : 1.0f;
    s = s > 1.0f ? 1.0f : s;
    float s3 = s * s * s;
    float spring = 1000.0f + 24000.0f * s3, damper = 200.0f + 2300.0f * s3;

    // Friction direction across the sliding, or along the wheel's heading when it barely slides.
    vec3 fdir = cross(normal, velocity);
    if (length_sq(fdir) < SHARP)
        fdir = cross(normal, body_to_world(w->body, v3(w->axle)));
    int has_fdir = length_sq(fdir) > 0.0f;
    fdir = normalise(fdir);
    dJointID j = contact_joint_add(w->body, nullptr, TERRAIN_MODE, mu, spring, damper, point, normal,
                                   depth, has_fdir ? &fdir : nullptr);
    if (j)
        dJointSetFeedback(j, &w->contact_feedback);

    vec3 v = body_velocity(w->body);
    vec3 u = v - normal * dot(v, normal);
    float speed = length(u);
    float ra, rb;
    tile_roll_pair(t, type, speed, &ra, &rb);
    if (speed > 1.0f)
        u = u * (1.0f / speed);
    vec3 force = u * -(ra + (rb - ra) * s);
    dBodyAddForce(w->body, force.x, force.y, force.z);
    return 1;
}

// Places the shape's spheres at position and orientation (9 floats, row by row).
static void shape_place(collision_shape *shape, vec3 p, const float *m)
{
    const collision_shape *source = shape->source ? shape->source : shape;
    for (int i = 0; i < shape->count; i++) {
        const shape_sphere *q = &source->spheres[i];
        shape_sphere *c = &shape->spheres[i];
        c->x = m[0] * q->x + m[1] * q->y + m[2] * q->z + p.x;
        c->y = m[3] * q->x + m[4] * q->y + m[5] * q->z + p.y;
        c->z = m[6] * q->x + m[7] * q->y + m[8] * q->z + p.z;
    }
}

// Whether the ground under a square of half side reach around c lies wholly lower than
// c.y - reach, with room to spare: then no sphere within reach of c touches any triangle there,
// as every triangle is out of its reach.
static int ground_below(const terrain *t, vec3 c, float reach)
{
    cell_box box;
    if (!cells_under(t, c.x, c.z, reach, &box) || reach > 64.0f * t->cell_size)
        return 0;
    float top = -INFINITY;
    for (int j = box.j0; j <= box.j1; j++)
        for (int i = box.i0; i <= box.i1; i++) {
            float h = grid_vertex(t, i, j).y;
            top = h > top ? h : top;
        }
    return c.y - reach - top > REJECT_MARGIN;
}

int shape_terrain_collide(collision_shape *shape, dBodyID body, vec3 position,
                          const float *orientation, const terrain *t)
{
    shape_place(shape, position, orientation);
    // Every sphere lies within the shape's radius of its position.
    if (ground_below(t, position, collision_shape_radius(shape) + REJECT_MARGIN))
        return 0;
    int hit = 0;
    for (int i = 0; i < shape->count; i++) {
        const shape_sphere *s = &shape->spheres[i];
        vec3 point, normal;
        float depth;
        if (ground_below(t, sphere_centre(s), s->radius + REJECT_MARGIN) ||
            !sphere_terrain_deepest(t, sphere_centre(s), s->radius, &point, &normal, &depth))
            continue;
        hit = 1;
        if (body)
            contact_joint_add(body, nullptr, TERRAIN_MODE, s->friction, 2500.0f, 250.0f, point,
                              normal, depth, nullptr);
    }
    return hit;
}

static vec3 point_velocity_or_rest(dBodyID b, vec3 p)
{
    return b ? body_point_velocity(b, p) : vec3{0.0f, 0.0f, 0.0f};
}

int sphere_set_contacts(const shape_sphere *s1, dBodyID b1, const shape_sphere *s2, dBodyID b2,
                        int force_mode, contact_record *out)
{
    vec3 c1 = sphere_centre(s1), c2 = sphere_centre(s2);
    vec3 d = c2 - c1;
    float reach = s1->radius + s2->radius;
    if (length_sq(d) >= reach * reach)
        return 0;
    if (!b1 && !b2)
        return 1;
    float l = length(d);
    // Concentric spheres have no direction between them: push straight up.
    vec3 n = l > 0.0f ? d * (1.0f / l) : vec3{0.0f, 1.0f, 0.0f};
    float depth = reach - l;
    vec3 point = c1 + n * (s1->radius - depth / 2.0f);
    if (out) {
        memset(out, 0, sizeof *out);
        v3_store(out->point, point);
        v3_store(out->velocity, point_velocity_or_rest(b1, point));
        v3_store(out->normal, n);
        out->depth = depth;
    }
    float k = s1->spring < s2->spring ? s1->spring : s2->spring;
    float b = s1->damper < s2->damper ? s1->damper : s2->damper;
    float mu = s1->friction < s2->friction ? s1->friction : s2->friction;
    if (!force_mode) {
        contact_joint_add(b2, b1, TERRAIN_MODE, mu, k, b, point, n, depth, nullptr);
        return 1;
    }
    float closing = dot(point_velocity_or_rest(b1, point) - point_velocity_or_rest(b2, point), n);
    float f = clampf(b * closing + k * depth, -1000.0f, 1000.0f);
    if (b2 && dBodyIsEnabled(b2))
        dBodyAddForceAtPos(b2, f * n.x, f * n.y, f * n.z, point.x, point.y, point.z);
    if (b1 && dBodyIsEnabled(b1))
        dBodyAddForceAtPos(b1, -f * n.x, -f * n.y, -f * n.z, point.x, point.y, point.z);
    return 1;
}

int shapes_collide(collision_shape *s1, dBodyID b1, vec3 p1, const float *m1,
                   collision_shape *s2, dBodyID b2, vec3 p2, const float *m2, int force_mode)
{
    if (length(p2 - p1) >= collision_shape_radius(s1) + collision_shape_radius(s2))
        return 0;
    shape_place(s1, p1, m1);
    shape_place(s2, p2, m2);
    int hit = 0;
    float r2 = collision_shape_radius(s2);
    for (int i = 0; i < s1->count; i++) {
        // A sphere that misses the other shape's bound meets none of its spheres.
        const shape_sphere *a = &s1->spheres[i];
        float out = a->radius + r2 + REJECT_MARGIN;
        if (length_sq(sphere_centre(a) - p2) > out * out)
            continue;
        for (int j = 0; j < s2->count; j++)
            hit |= sphere_set_contacts(a, b1, &s2->spheres[j], b2, force_mode, nullptr);
    }
    return hit;
}

int shape_wheel_collide(collision_shape *shape, dBodyID body, vec3 position,
                        const float *orientation, wheel *w, int force_mode)
{
    vec3 centre = body_position(w->body);
    if (length(position - centre) >= w->ring_radius + w->tyre_radius + collision_shape_radius(shape))
        return 0;
    vec3 axle = wheel_axle_world(w);
    shape_place(shape, position, orientation);
    contact_record best;
    best.depth = 0.0f;
    int hit = 0;
    float reach = w->ring_radius + w->tyre_radius;
    for (int i = 0; i < shape->count; i++) {
        // The tyre's sphere sits on the ring, in the wheel's plane: a sphere farther from the
        // wheel, or farther from its plane, than the tyre reaches cannot meet it.
        vec3 sc = sphere_centre(&shape->spheres[i]);
        float out = reach + shape->spheres[i].radius + REJECT_MARGIN;
        float side = w->tyre_radius + shape->spheres[i].radius + REJECT_MARGIN, across = dot(sc - centre, axle);
        if (length_sq(sc - centre) > out * out || across > side || across < -side)
            continue;
        shape_sphere tyre;
        memset(&tyre, 0, sizeof tyre);
        vec3 on_ring = closest_point_on_ring(centre, axle, w->ring_radius,
                                             sphere_centre(&shape->spheres[i]));
        tyre.x = on_ring.x;
        tyre.y = on_ring.y;
        tyre.z = on_ring.z;
        tyre.radius = w->tyre_radius;
        tyre.friction = 1.0f;
        tyre.spring = 25000.0f;
        tyre.damper = 2500.0f;
        contact_record c;
        if (!sphere_set_contacts(&tyre, w->body, &shape->spheres[i], body, force_mode, &c))
            continue;
        hit = 1;
        if (c.depth > best.depth)
            best = c;
    }
    if (best.depth > 0.0f && w->contact_depth == 0.0f) {
        memcpy(w->contact_point, best.point, sizeof best.point);
        memcpy(w->contact_velocity, best.velocity, sizeof best.velocity);
        memcpy(w->contact_normal, best.normal, sizeof best.normal);
        w->contact_depth = best.depth;
        w->contact_feedback = best.feedback;
    }
    return hit;
}
