// editor/editor_gradient.h: height profiles along a line on the ground, which the gradient
// paint modes shape the terrain toward. Everything works on the selected gradient.
#pragma once
#include <cstdint>
#include "core/growable_array.h"

constexpr uint8_t GRADIENT_SEGMENT_LINE = 0;
constexpr uint8_t GRADIENT_SEGMENT_CURVE = 1;

struct gradient_point {
    float distance;  // feet from the start along the measuring direction
    float height;    // feet
};

struct gradient {
    float start_x, start_z;
    float end_x, end_z;             // gives the direction of a linear gradient
    growable_array points;          // of gradient_point, distances rising
    growable_array segment_types;   // of uint8_t, one per point: the segment to the next point
};

gradient *gradient_selected(void);  // null when none is selected
gradient *gradient_at(int i);
// Appends a gradient with an empty profile and selects it; null when the array could not grow.
gradient *gradient_append(float start_x, float start_z, float end_x, float end_z);
void gradient_free_all(void);  // every gradient's arrays, then the array
float gradient_length(const gradient *g);  // from start to end

float gradient_linear_at(float x, float z);  // 0 without a selected gradient or profile
float gradient_radial_at(float x, float z);
float gradient_slope_at(int i);              // 0 where the profile has no slope
float gradient_segment_value(int i, float t);
void gradient_reset_profile(void);           // two flat Line points over the length

// The panel's actions.
void gradient_new(void);
void gradient_copy(void);  // status "No gradient selected" without one
void gradient_set_segment_type(int type);  // the selected point's segment
void gradient_set_from_terrain(void);
void gradient_flatten(void);

// Gradient Placement and Gradient Edit: press, drag each tick while held, release; world x, z.
void gradient_placement_press(float x, float z);
void gradient_placement_drag(float x, float z);
void gradient_placement_release(void);
void gradient_edit_click(float x, float z);
void gradient_edit_drag(float x, float z);

// Only the tests call these:
float gradient_profile_at(float distance);
