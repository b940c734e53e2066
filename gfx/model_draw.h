// gfx/model_draw.h: drawing models at their detail level, skinned by bones, the reflective
// pass with its environment coordinates, the editor's wire frame and "mesh2" export.
#pragma once
#include "gfx/model.h"

struct stream;

extern int model_vertex_count;    // raised by every object drawn; the scene zeroes them
extern int model_triangle_count;
extern int no_vertex_arrays;      // "--novertexarrays": objects without a list go immediate

// The caller has set the transform, textures and program. Objects from the first reflective
// one on belong to the reflective pass.
void model_draw(model *m, const float eye[3], const float position[3], const float orientation[9]);
void model_draw_reflection(model *m, const float eye[3], const float position[3], const float orientation[9]);
// Bones: bind-pose origins, current positions (3 floats each) and rotations (9 each).
void model_draw_skinned(model *m, const float eye[3], const float position[3], const float orientation[9],
                        const float *bone_origins, const float *bone_positions, const float *bone_rotations,
                        int bone_count);
void model_draw_reflection_skinned(model *m, const float eye[3], const float position[3],
                                   const float orientation[9], const float *bone_origins,
                                   const float *bone_positions, const float *bone_rotations, int bone_count);
void model_draw_wire(const model *object);     // this object only
// The farthest vertex from the origin over every object of every level.
float model_reach(const model *m);
int model_write_mesh2(const model *object, stream *s);  // 1 when every line was written

// Only the tests call these:
// The detail level that the camera distance picks for a model at position.
const model *model_level(const model *m, const float position[3]);
// Sets the working pose from the bind pose; nothing unless bone_count is the object's
// weights per vertex.
void model_skin(model *object, const float *bone_origins, const float *bone_positions, const float *bone_rotations,
                int bone_count);
