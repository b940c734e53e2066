// bike/bike_draw.h: one bike with its posed rider drawn in an ordinary and a reflective pass,
// and the GL helpers of those passes.
#pragma once
#include "bike/bike.h"
#include "gfx/view_state.h"

// Draw modes: the viewed rider's own bike in the first-person view leaves parts out.
constexpr int BIKE_DRAW_OUTSIDE = 0;
constexpr int BIKE_DRAW_FIRST_PERSON_HIDDEN = 1;  // "hide_rider" set
constexpr int BIKE_DRAW_FIRST_PERSON = 2;


void bike_draw(bike *b, int mode, const float eye[3]);

// Pushes the model-view matrix and applies the body's place; gives it as floats (rotation row
// by row) for the model draw.
void gl_apply_body_transform(dBodyID body, float position[3], float rotation[9]);
// The ordinary pass: texture on unit 0, maps and program with fragment shaders.
void bind_model_textures(unsigned texture, unsigned normal_map, unsigned specular_map);
// The reflective pass: normal map and program with fragment shaders; otherwise nothing.
void bind_detail_texture(unsigned normal_map);
// One marker of the debug view, inside the caller's run of quads.
void debug_marker_draw(const float point[3], const float colour[3], float size);
