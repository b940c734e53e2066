// gfx/shader.h: the five GLSL programs (per-pixel lighting, normal and specular maps, fog,
// environment reflections), selected by index; index 0 is the fixed-function pipeline.
#pragma once
#include "gfx/gl_ext.h"

constexpr int SHADER_FIXED = 0;
constexpr int SHADER_LIT = 1;
constexpr int SHADER_ENV = 2;
constexpr int SHADER_NORM_LIT = 3;
constexpr int SHADER_NORM_ENV = 4;
constexpr int SHADER_NORM_SPEC_LIT = 5;
constexpr int SHADER_COUNT = 6;

extern GLhandleARB shader_programs[SHADER_COUNT];  // index 0 always 0
extern GLhandleARB shader_vertex_objects[SHADER_COUNT];
extern GLhandleARB shader_fragment_objects[SHADER_COUNT];
extern int shader_current;        // the index in use
extern int shader_switch_count;   // real switches since the scene last reset it
extern GLint envmat_location[2];  // "envmat" of programs 2 and 4, -1 until looked up

// 1 when all five were built. On any failure every program is dropped and both shader flags
// are cleared, so drawing falls back to fixed function.
int shader_programs_build(void);
// Compiles and links one program from its two stages; 0 after logging why it failed (the
// objects made so far are left in the three handles for the caller to delete).
int shader_program_compile(const char *vertex, const char *fragment, const char *name, GLhandleARB *program,
                           GLhandleARB *vertex_object, GLhandleARB *fragment_object);
void shader_program_use(int index);  // ignores an index outside 0..5 and the current one
// The camera orientation (3 x 3, row by row) as "envmat" of both environment programs;
// program 0 is selected afterwards.
void shader_envmat_set(const float *orientation);
