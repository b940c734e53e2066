// gfx/model.h: meshes read from ".wq" files, cached by name, with their coarser "_lod" levels.
#pragma once
#include "core/growable_array.h"

struct stream;

// One object of a file; one block holds the record, its arrays and its name.
struct model {
    const char *name;      // as read; for a detail level "@" + the level's file name
    model *next_object;    // the next object of the same file
    int generation;        // model_generation of the last request (first object only)
    int has_reflection;    // first object: 1 when any object of the file is reflective
    unsigned int display_list;  // 0 = none
    int vertex_count;
    int triangle_count;
    int weights_per_vertex;     // 0 = rigid
    float specular[4];     // the fourth: 1, or the reflection strength of a reflective object
    float shininess;       // -1 marks a reflective object
    float *positions;      // 3 per vertex; skinned: 2V entries, the working pose, then the bind pose
    float *normals;        // as positions, stored as read
    float *tangents;       // as positions
    float *uvs;            // 2 per vertex, v already turned to 1 - v
    float *weights;        // weights_per_vertex per vertex, summing to 1; null when rigid
    int *triangles;        // 3 per triangle, each below vertex_count
    float reach;           // the farthest vertex from the origin (rigid: as read; skinned: bind pose)
    float lod_distance;    // 0 for the file itself, 2^k for "_lod" level k
    model *next_lod;       // coarser levels in ascending lod_distance
};

// Files larger than this are taken as damaged rather than allocated.
constexpr int MODEL_MAX_VERTICES = 1 << 20;
constexpr int MODEL_MAX_TRIANGLES = 1 << 21;
constexpr int MODEL_MAX_WEIGHTS = 16;

extern growable_array model_cache;  // first objects of the loaded files
extern int model_cache_ready;
extern int model_generation;        // raised by the race set-up before another track loads

model *model_get(const char *name);        // cached, with its detail levels; null when unreadable
model *model_read_file(const char *name);  // without the cache; freed with model_free_objects
void model_free_objects(model *object);  // the chain, with its display lists
void model_free_lods(model *level);      // the chain of levels, each with its objects
const char *model_name(const model *m);
int model_has_reflection(const model *m);
void model_purge(void);                  // frees what the current generation did not request
// Draws one object's triangles from its arrays; also what the display lists hold.
void model_draw_arrays(const model *object);
