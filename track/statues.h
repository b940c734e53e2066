// track/statues.h: placed models standing on the ground (fences, banners, the starting
// gates), with their collision shapes, and the track's "statues" file.
#pragma once
#include "core/growable_array.h"

struct model;
struct collision_shape;

struct statue {
    struct model *model;       // null when loading failed
    collision_shape *shape;    // the statue's own copy; null = no collisions
    unsigned int texture;
    unsigned int normal_map;   // 0 = none
    unsigned int specular_map; // 0 = none
    float x;
    float y;                   // ground height plus y_offset
    float z;
    float y_offset;
    float heading;             // radians, with the codes of terrain_orientation_at
    float orientation[9];
    float turn_distance;       // 2^heading when heading >= 3.25, else 0
    int hit_tick;              // race tick of the last bike contact
    int passable;              // 1 while a starting gate falls: bikes pass through it
    // The names as given, so that a save keeps what failed to load.
    const char *model_file;
    const char *texture_file;
    const char *shape_file;    // null = none
};

// The starting-gate statues first, then the track's own.
extern growable_array statues;  // of statue
extern int first_track_statue;

int statue_add(float x, float y_offset, float z, float heading, const char *model_name, const char *texture_name,
               const char *shape_file);
statue *statue_at(int i);
void statue_reseat(statue *s);  // after the terrain or the statue moved
// The rotation its collision shape takes: none for a statue that turns to face the view.
const float *statue_collision_turn(const statue *s);
// Reads folder + "/statues" until a line does not match, feeding its bytes into digest first
// when one is given.
struct ripemd160_state;
void statues_read(const char *folder, ripemd160_state *digest);
int statues_save_to(const char *path);  // null path: the "Can't open" line and 0
void statues_free(void);  // every shape copy, then the array

// Only the tests call these:
// texture_get of name with its ending suffix replaced; 0 when it does not end so or nothing loads.
unsigned int statue_texture_variant(const char *name, const char *suffix, const char *new_suffix);
int statues_save(void);  // into "@" + current_track + "/statues"; 0 after a console line
