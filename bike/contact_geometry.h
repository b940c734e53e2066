// bike/contact_geometry.h: how deep a wheel's tyre or a sphere reaches into one triangle.
#pragma once
#include "bike/body_query.h"

// A triangle's vertices in the order that makes (t1 - t0) x (t2 - t0) point out of the ground.
struct triangle {
    vec3 t[3];
};

vec3 closest_point_on_ring(vec3 centre, vec3 axle, float radius, vec3 point);
// The same depth, except that a triangle whose depth cannot exceed floor may give 0 (or any
// depth not above floor) without its point and normal: the deepest-contact search hands it the
// deepest depth so far, as only a deeper triangle replaces it.
float wheel_triangle_contact_above(vec3 *point, vec3 *normal, vec3 centre, vec3 axle, float ring_radius,
                                   float tyre_radius, const triangle *tri, float floor);
// The same in two steps: the face cases, 1 with the depth when one decides, else 0; and then the
// distance of the ring from the triangle's edges and corners, again with a floor.
int wheel_triangle_face(vec3 *point, vec3 *normal, float *depth, vec3 centre, vec3 axle, float ring_radius,
                        float tyre_radius, const triangle *tri);
float wheel_triangle_boundary_above(vec3 *point, vec3 *normal, vec3 centre, vec3 axle, float ring_radius,
                                    float tyre_radius, const triangle *tri, float floor);
float sphere_triangle_contact(vec3 *point, vec3 *normal, vec3 centre, float radius,
                              const triangle *tri);

// Only the tests call these:
int ray_plane_intersect(vec3 *out, vec3 origin, vec3 direction, vec3 plane_point, vec3 plane_normal);
// Depth above 0 means penetration; the normal points from the triangle towards the wheel.
float wheel_triangle_contact(vec3 *point, vec3 *normal, vec3 centre, vec3 axle, float ring_radius,
                             float tyre_radius, const triangle *tri);
