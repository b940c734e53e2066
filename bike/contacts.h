// bike/contacts.h: the game's own contacts of wheel rings and sphere sets with the terrain,
// with each other and with wheels, handed to the physics world as contact joints.
#pragma once
#include "bike/bike.h"
#include "bike/body_query.h"

// Contact joints made since start-up: what a benchmark compares with a bare solver.
extern long contact_joints_made;

struct terrain;
struct shape_sphere;

// A shape contact written for a wheel, in the order of the wheel's contact fields.
struct contact_record {
    float point[3];
    float velocity[3];  // of the first body at the point; zero without one
    float normal[3];
    float depth;
    dJointFeedback feedback;
};

// One contact joint in contact_group, attached to (first, second); second may be null.
// Null when spring and damper are both 0.
dJointID contact_joint_add(dBodyID first, dBodyID second, int mode, float mu, float spring,
                           float damper, vec3 point, vec3 normal, float depth, const vec3 *fdir);

int wheel_terrain_deepest(const terrain *t, const wheel *w, vec3 *point, vec3 *normal, float *depth);
int wheel_terrain_contact(const terrain *t, wheel *w, float friction_factor);
int sphere_terrain_deepest(const terrain *t, vec3 centre, float radius, vec3 *point, vec3 *normal,
                           float *depth);
int shape_terrain_collide(collision_shape *shape, dBodyID body, vec3 position,
                          const float *orientation, const terrain *t);
int shapes_collide(collision_shape *s1, dBodyID b1, vec3 p1, const float *m1,
                   collision_shape *s2, dBodyID b2, vec3 p2, const float *m2, int force_mode);
int shape_wheel_collide(collision_shape *shape, dBodyID body, vec3 position,
                        const float *orientation, wheel *w, int force_mode);

// Only the tests call these:
// The tile type's grip at a sliding speed, interpolated in the speed squared.
float tile_friction_at(const terrain *t, int type, float sliding_speed);
int sphere_set_contacts(const shape_sphere *s1, dBodyID b1, const shape_sphere *s2, dBodyID b2,
                        int force_mode, contact_record *out);
