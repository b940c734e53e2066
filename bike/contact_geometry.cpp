// bike/contact_geometry.cpp
#include "bike/contact_geometry.h"

static const float EDGE_TOUCH = 9.5367431640625e-7f;  // 2^-20

static vec3 drop_axle(vec3 d, vec3 a)
{
    float aa = dot(a, a);
    return aa > 0.0f ? d - a * (dot(d, a) / aa) : d;
}

vec3 closest_point_on_ring(vec3 centre, vec3 axle, float radius, vec3 point)
{
    vec3 d = drop_axle(point - centre, axle);
    float tolerance = radius * 1e-6f;
    // On the axle's line any ring point will do: try the corners of a cube until one has
    // something left after the axle's part is removed.
    for (int k = 1; length_sq(d) < tolerance && k < 8; k++)
        d = drop_axle({k & 1 ? radius : 0.0f, k & 2 ? radius : 0.0f, k & 4 ? radius : 0.0f}, axle);
    float l = length(d);
    return l > 0.0f ? centre + d * (radius / l) : centre;
}

int ray_plane_intersect(vec3 *out, vec3 origin, vec3 direction, vec3 plane_point, vec3 plane_normal)
{
    float dn = dot(direction, plane_normal);
    if (dn == 0.0f) {
        *out = origin;
        return 0;
    }
    *out = origin + direction * (dot(plane_point - origin, plane_normal) / dn);
    return 1;
}

static void edge_normals(const triangle *tri, vec3 n, vec3 m[3])
{
    for (int k = 0; k < 3; k++)
        m[k] = cross(tri->t[(k + 1) % 3] - tri->t[k], n);
}

static int inside_prism(const triangle *tri, const vec3 m[3], vec3 p)
{
    for (int k = 0; k < 3; k++)
        if (dot(p - tri->t[k], m[k]) > 0.0f)
            return 0;
    return 1;
}

static int inside_vertical_prism(const triangle *tri, vec3 p)
{
    vec3 m[3];
    edge_normals(tri, {0.0f, 1.0f, 0.0f}, m);
    return inside_prism(tri, m, p);
}

// The quartic whose roots are the edge parameters where the distance to the circle is stationary.
struct quartic {
    float c[5];
};

static float quartic_value(const quartic *q, float t)
{
    return (((q->c[4] * t + q->c[3]) * t + q->c[2]) * t + q->c[1]) * t + q->c[0];
}

static float quartic_slope(const quartic *q, float t)
{
    return ((4.0f * q->c[4] * t + 3.0f * q->c[3]) * t + 2.0f * q->c[2]) * t + q->c[1];
}

static float newton(const quartic *q, float t)
{
    float p = quartic_value(q, t);
    for (int steps = 0; steps < 4;) {
        float slope = quartic_slope(q, t);
        if (std::fabs(slope) < 9.3132257e-10f)  // 2^-30
            break;
        float next = t - p / slope, p_next = quartic_value(q, next);
        if (std::fabs(p_next) > std::fabs(p))
            break;
        t = next;
        p = p_next;
        steps++;
    }
    return t;
}

static float edge_distance(vec3 *nearest, vec3 centre, vec3 axle, float ring_radius, vec3 p, vec3 d,
                           float t)
{
    t = clampf(t, 0.0f, 1.0f);
    *nearest = p + d * t;
    return length(*nearest - closest_point_on_ring(centre, axle, ring_radius, *nearest));
}

// Distance from the ring to the triangle's edges and vertices, with the nearest point and a
// normal (not unit length) towards the wheel. The edges in the mask of distant ones are left
// out: each lies so far from the ring that the triangle cannot touch the wheel when it is the
// nearest, so leaving it out changes the answer only for triangles that do not touch.
static float ring_triangle_edges(vec3 *point, vec3 *normal, vec3 centre, vec3 axle, float ring_radius,
                          float tyre_radius, const triangle *tri, vec3 tri_normal, int distant = 0)
{
    float aa = dot(axle, axle);
    float ia = aa > 0.0f ? 1.0f / aa : 0.0f;
    float R = ring_radius;
    float best = 0.0f;
    int best_kind = -1;  // 0..2 an edge, 3..5 a vertex
    vec3 best_point = centre, best_dir = {0, 0, 0};
    for (int k = 0; k < 3; k++) {
        if (distant >> k & 1)
            continue;
        vec3 P = tri->t[k], D = tri->t[(k + 1) % 3] - P, W = centre - P;
        float dd = dot(D, D), dw = dot(D, W), da = dot(D, axle), ww = dot(W, W), wa = dot(W, axle);
        if (dd <= 0.0f)
            continue;
        float b1 = dd - da * da * ia, b0 = -(dw - wa * da * ia);
        float c2 = b1, c1 = 2.0f * b0, c0 = ww - wa * wa * ia;
        float e2 = dd * dd, e1 = -2.0f * dd * dw, e0 = dw * dw;
        quartic q;
        q.c[4] = -e2 * c2;
        q.c[3] = -(e2 * c1 + e1 * c2);
        q.c[2] = R * R * b1 * b1 - (e2 * c0 + e1 * c1 + e0 * c2);
        q.c[1] = R * R * 2.0f * b1 * b0 - (e1 * c0 + e0 * c1);
        q.c[0] = R * R * b0 * b0 - e0 * c0;
        float t0 = dw / dd;
        vec3 S = cross(cross(D, axle), axle);
        float ss = length_sq(S);
        float h = ss >= R * 1e-6f && ss > 0.0f ? std::fabs(dot(S * (R / std::sqrt(ss)), D)) / dd : R / 1000.0f;
        vec3 e_a, e_b;
        float d_a = edge_distance(&e_a, centre, axle, R, P, D, newton(&q, t0 - h));
        float d_b = edge_distance(&e_b, centre, axle, R, P, D, newton(&q, t0 + h));
        if (d_b < d_a) {
            d_a = d_b;
            e_a = e_b;
        }
        if (best_kind < 0 || d_a < best) {
            best = d_a;
            best_kind = k;
            best_point = e_a;
            best_dir = D;
        }
    }
    for (int k = 0; k < 3; k++) {
        vec3 V = tri->t[k];
        vec3 offset = drop_axle(V - centre, axle);
        float l = length(offset);
        if (l > R)
            offset = offset * (R / l);
        float d = length(V - (centre + offset));
        if (best_kind < 0 || d < best) {
            best = d;
            best_kind = 3 + k;
            best_point = V;
        }
    }
    if (best_kind >= 3) {
        *point = best_point;
        *normal = dot(best_point - centre, axle) > 0.0f ? -axle : axle;
        return best;
    }
    vec3 G = closest_point_on_ring(centre, axle, R, best_point);
    if (best > EDGE_TOUCH) {
        *point = best_point;
        *normal = G - best_point;
        return best;
    }
    vec3 t = cross(G - centre, axle);
    if (dot(t, tri_normal) < 0.0f)
        t = -t;
    vec3 n = cross(best_dir, t);
    *normal = length_sq(n) < EDGE_TOUCH ? normalise(tri_normal) : normalise(n);
    *point = G - *normal * tyre_radius;
    return best;
}

// Over a hundred times the rounding of the distances below and of the edge search they bound,
// for wheels within FAR_OUT of the origin, where a float's spacing is at most 2^-10.
static const float BOUND_SLACK = 0.015625f;
static const float FAR_OUT = 8192.0f;

// The squared distance f(t) from the edge point p + t d to the wheel's disc and its slope:
// with the point's offset s from the wheel's plane and its distance q from the axle's line,
// f = s^2 + max(0, q - R)^2, a convex function of t.
struct edge_to_disc {
    float s0, sd;  // s at t = 0 and its change along the edge
    vec3 wp, dp;   // the edge's start and direction with the axle's part dropped
    float R;
};

static void disc_gap_at(const edge_to_disc *e, float t, float *f, float *slope)
{
    float s = e->s0 + t * e->sd;
    vec3 v = e->wp + e->dp * t;
    float q = length(v), out = q - e->R;
    *f = s * s;
    *slope = 2.0f * s * e->sd;
    if (out > 0.0f) {
        *f += out * out;
        *slope += 2.0f * out * dot(v, e->dp) / q;
    }
}

// Whether every point of the edge from p along d lies at least x from the wheel's disc.
// f falls towards both the point where the edge crosses the wheel's plane and the point nearest
// the axle's line, so its least value lies between them, where tangents bound it from below.
static int edge_clear_of_disc(vec3 centre, vec3 axle, float axle_length, float R, vec3 p, vec3 d, float x)
{
    // Every disc point lies within R of the centre: an edge that far beyond is clear at once.
    vec3 w = p - centre;
    float de = dot(d, d), tc = de > 0.0f ? clampf(-dot(w, d) / de, 0.0f, 1.0f) : 0.0f;
    float far = R + x;
    if (length_sq(w + d * tc) >= far * far)
        return 1;
    float x2 = x * x;
    edge_to_disc e;
    e.s0 = dot(w, axle) / axle_length;
    e.sd = dot(d, axle) / axle_length;
    e.wp = drop_axle(w, axle);
    e.dp = drop_axle(d, axle);
    e.R = R;
    float dd = dot(e.dp, e.dp);
    float ts = e.sd != 0.0f ? clampf(-e.s0 / e.sd, 0.0f, 1.0f) : 0.0f;
    float tr = dd > 0.0f ? clampf(-dot(e.wp, e.dp) / dd, 0.0f, 1.0f) : 0.0f;
    float a = std::fmin(ts, tr), b = std::fmax(ts, tr), fa, ga, fb, gb;
    disc_gap_at(&e, a, &fa, &ga);
    if (!(fa >= x2))
        return 0;
    if (ga >= 0.0f)
        return 1;
    disc_gap_at(&e, b, &fb, &gb);
    if (!(fb >= x2))
        return 0;
    if (gb <= 0.0f)
        return 1;
    for (int k = 0; k < 2; k++) {
        float m = 0.5f * (a + b), fm, gm;
        disc_gap_at(&e, m, &fm, &gm);
        if (!(fm >= x2))
            return 0;
        if (gm >= 0.0f) {
            b = m, fb = fm, gb = gm;
        } else {
            a = m, fa = fm, ga = gm;
        }
    }
    if (!(ga < 0.0f && gb > 0.0f))
        return ga >= 0.0f || gb <= 0.0f;
    // Below both tangents' lower envelope, which peaks where they cross.
    float tx = clampf((fb - fa + ga * a - gb * b) / (ga - gb), a, b);
    float low = std::fmin(fa + ga * (tx - a), fb + gb * (tx - b));
    return low >= x2;
}

// The edges (bit k for edge k) so far from the wheel's disc that a triangle whose boundary
// comes nearest to the ring there cannot be deeper than floor. Every edge point that the edge
// search measures from lies on an edge, every corner on two, and every ring or disc point it
// measures to lies in the disc.
static int distant_edges(vec3 centre, vec3 axle, float R, float r, const triangle *tri, float floor)
{
    float aa = dot(axle, axle);
    if (!(floor >= 0.0f) || !(aa > 0.0f) || !(std::fabs(centre.x) < FAR_OUT) ||
        !(std::fabs(centre.y) < FAR_OUT) || !(std::fabs(centre.z) < FAR_OUT))
        return 0;
    float length = std::sqrt(aa), x = r - floor + BOUND_SLACK;
    if (x <= 0.0f)
        return 7;
    int mask = 0;
    for (int k = 0; k < 3; k++)
        if (edge_clear_of_disc(centre, axle, length, R, tri->t[k], tri->t[(k + 1) % 3] - tri->t[k], x))
            mask |= 1 << k;
    return mask;
}

// The boundary case; a triangle whose whole boundary lies so far from the wheel's disc that its
// depth cannot exceed floor gives 0 without the edge search, and distant edges are not searched.
static float boundary_case(vec3 *point, vec3 *normal, vec3 centre, vec3 axle, float R, float r,
                           const triangle *tri, vec3 n, float floor)
{
    int distant = distant_edges(centre, axle, R, r, tri, floor);
    if (distant == 7)
        return 0.0f;
    return r - ring_triangle_edges(point, normal, centre, axle, R, r, tri, n, distant);
}

// An edge that pierces the wheel's disc decides with a fixed depth just short of the tyre radius.
static int edge_through_disc(vec3 *point, vec3 *normal, float *depth, vec3 centre, vec3 axle, float R,
                             float r, const triangle *tri, const vec3 m[3], vec3 n, vec3 x)
{
    int side[3];
    for (int k = 0; k < 3; k++)
        side[k] = dot(tri->t[k] - centre, axle) <= 0.0f;
    for (int k = 0; k < 3; k++) {
        int k1 = (k + 1) % 3;
        if (dot(x - tri->t[k], m[k]) <= 0.0f || side[k] == side[k1])
            continue;
        vec3 e = tri->t[k1] - tri->t[k], y;
        ray_plane_intersect(&y, tri->t[k], e, centre, axle);
        if (length_sq(y - centre) >= R * R)
            continue;
        vec3 t = cross(y - centre, axle);
        if (dot(t, n) < 0.0f)
            t = -t;
        *normal = normalise(cross(e, t));
        *point = closest_point_on_ring(centre, axle, R, y) - *normal * r;
        *depth = r - EDGE_TOUCH;
        return 1;
    }
    return 0;
}

int wheel_triangle_face(vec3 *point, vec3 *normal, float *depth, vec3 centre, vec3 axle, float R, float r,
                        const triangle *tri)
{
    const vec3 *T = tri->t;
    vec3 n = cross(T[1] - T[0], T[2] - T[0]);
    float nl = length(n);
    *depth = 0.0f;
    if (nl <= 0.0f)
        return 1;  // a degenerate triangle has no face to touch
    vec3 m[3];
    edge_normals(tri, n, m);
    vec3 nh = n * (1.0f / nl);
    vec3 w = cross(cross(n, axle), axle);
    float wl = length(w);
    if (wl <= 0.0f) {
        // The wheel lies flat on the triangle's plane: the whole ring is at one height.
        float h = dot(centre - T[0], nh);
        if (!inside_prism(tri, m, centre))
            return 0;
        *normal = nh;
        *point = centre - nh * (h < 0.0f ? 0.0f : h);
        *depth = r - h;
        return 1;
    }
    if (dot(w, n) > 0.0f)
        w = -w;
    vec3 wh = w * (1.0f / wl);
    vec3 low = centre + wh * R, high = centre - wh * R;
    float low_side = dot(low - T[0], n);
    if (low_side <= 0.0f) {
        if (dot(high - T[0], n) > 0.0f) {
            vec3 x;
            ray_plane_intersect(&x, centre, wh, T[0], n);
            if (inside_prism(tri, m, x)) {
                *normal = nh;
                *point = closest_point_on_ring(centre, axle, R, low) - nh * r;
                *depth = std::fabs(low_side) / nl + r;
                return 1;
            }
            if (edge_through_disc(point, normal, depth, centre, axle, R, r, tri, m, n, x))
                return 1;
            return 0;
        }
        if (inside_vertical_prism(tri, centre)) {
            *normal = {0.0f, 1.0f, 0.0f};
            *point = low;
            *depth = 2.0f * R;
            return 1;
        }
        return 0;
    }
    if (!inside_prism(tri, m, low))
        return 0;
    vec3 f = low - n * (low_side / (nl * nl));
    *normal = nh;
    *point = closest_point_on_ring(centre, axle, R, f) - nh * r;
    *depth = r - length(f - low);
    return 1;
}

float wheel_triangle_boundary_above(vec3 *point, vec3 *normal, vec3 centre, vec3 axle, float R, float r,
                                    const triangle *tri, float floor)
{
    vec3 n = cross(tri->t[1] - tri->t[0], tri->t[2] - tri->t[0]);
    return boundary_case(point, normal, centre, axle, R, r, tri, n, floor);
}

float wheel_triangle_contact_above(vec3 *point, vec3 *normal, vec3 centre, vec3 axle, float R, float r,
                                   const triangle *tri, float floor)
{
    float depth;
    if (wheel_triangle_face(point, normal, &depth, centre, axle, R, r, tri))
        return depth;
    return wheel_triangle_boundary_above(point, normal, centre, axle, R, r, tri, floor);
}

float wheel_triangle_contact(vec3 *point, vec3 *normal, vec3 centre, vec3 axle, float R, float r,
                             const triangle *tri)
{
    return wheel_triangle_contact_above(point, normal, centre, axle, R, r, tri, -INFINITY);
}

float sphere_triangle_contact(vec3 *point, vec3 *normal, vec3 centre, float radius, const triangle *tri)
{
    const vec3 *T = tri->t;
    vec3 n = cross(T[1] - T[0], T[2] - T[0]);
    float nl = length(n);
    if (nl <= 0.0f)
        return 0.0f;
    vec3 m[3];
    edge_normals(tri, n, m);
    vec3 nh = n * (1.0f / nl);
    if (!inside_prism(tri, m, centre)) {
        vec3 d = {0, 0, 0};
        int found = 0;
        for (int k = 0; k < 3 && !found; k++) {
            vec3 e = T[(k + 1) % 3] - T[k];
            float ee = dot(e, e);
            float t = ee > 0.0f ? dot(centre - T[k], e) / ee : -1.0f;
            if (t >= 0.0f && t <= 1.0f) {
                d = centre - (T[k] + e * t);
                found = 1;
            }
        }
        if (!found) {
            int nearest = 0;
            for (int k = 1; k < 3; k++)
                if (length_sq(centre - T[k]) < length_sq(centre - T[nearest]))
                    nearest = k;
            d = centre - T[nearest];
        }
        float dl = length(d);
        *normal = dl > 0.0f ? d * (1.0f / dl) : nh;
        *point = centre - *normal * radius;
        return radius - dl;
    }
    float depth = radius - dot(centre - T[0], nh);
    if (depth <= 2.0f * radius) {
        *normal = nh;
        *point = centre - nh * radius;
        return depth;
    }
    if (!inside_vertical_prism(tri, centre))
        return 0.0f;
    // Wholly under the face: push straight up from the sphere's lowest point, as a sunk wheel does.
    *normal = {0.0f, 1.0f, 0.0f};
    *point = centre - *normal * radius;
    return depth;
}
