// gfx/view_state.cpp
#include "gfx/view_state.h"
#include <cmath>

// Holds the view globals that drawing reads, with starting values for a 640 by 480 window, and
// culls spheres by moving their centre into camera space and measuring it against the side planes.
camera_view camera = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
float view_half_width = 0.5f;
float view_half_height = 0.375f;
int screen_width = 640;
int screen_height = 480;
int cursor_x = 0;
int cursor_y = 0;
float lod_scale = 1.0f;
float lod_bias = 0.0f;
float draw_alpha = 1.0f;

static constexpr menu_number model_detail_record(void)
{
    menu_number n{};
    n.label = "Model Geometric Detail";
    n.value = 50;
    n.step = 1;
    n.minimum = 0;
    n.maximum = 100;
    n.rect = {-1, -1, -1, -1};
    return n;
}
menu_number cfg_model_detail = model_detail_record();

int view_sphere_visible(const float centre[3], float radius, const float eye[3], const float o[9])
{
    float p[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
    // The axes are the columns of o, so each dot product strides by three.
    float x = p[0] * o[0] + p[1] * o[3] + p[2] * o[6];
    float y = p[0] * o[1] + p[1] * o[4] + p[2] * o[7];
    float depth = -(p[0] * o[2] + p[1] * o[5] + p[2] * o[8]);
    if (depth < -radius)
        return 0;
    // Each side plane through the eye: its normal is (1, -half) normalised in (x, depth).
    float hw = view_half_width, hh = view_half_height;
    // The root turns the radius into a distance along x: with hw 0.5, depth 10 and radius 1, the
    // sphere shows up to x = 6.118.
    if (fabsf(x) - depth * hw > radius * sqrtf(1.0f + hw * hw))
        return 0;
    return fabsf(y) - depth * hh <= radius * sqrtf(1.0f + hh * hh);
}
