// core/collision_shape.h: sphere sets read from ".shp" files, one master per file name for
// the whole run, and private copies for their users.
#pragma once

struct shape_sphere {
    float x, y, z;   // centre, feet, in the user's own frame
    float radius;
    float friction;
    float spring;    // contact spring
    float damper;    // contact damper
};

struct collision_shape {
    const char *name;               // the file name as it was asked for
    int count;
    shape_sphere *spheres;
    const collision_shape *source;  // the master of a copy; null in a master
    float radius;                   // farthest reach of any sphere from the origin, >= 0
};

// The cached master, read on first use; null when the file cannot be opened or is bad
// (nothing is cached then, so the next request looks again).
const collision_shape *collision_shape_load(const char *name);
// A private copy in one block that the caller frees with free(); null when the load fails.
collision_shape *collision_shape_instance(const char *name);
const char *collision_shape_name(const collision_shape *shape);
// 1 when the file was found and is damaged (said once on the console, at its first read).
int collision_shape_damaged(const char *name);
float collision_shape_radius(const collision_shape *shape);

// Only the tests call these:
// Frees every cached master and forgets the damaged files said; the copies made from them must
// be freed first (they read their master's spheres).
void collision_shape_cache_free(void);
