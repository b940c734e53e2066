// gfx/view_state.h: the view that drawing works in: the camera, the projection's size, the
// window's size and the mouse; the front end's cameras and projection write them.
#pragma once
#include "gfx/menu_items.h"

// The frame loop's camera: also the viewer of model drawing and the listener of engine sounds.
struct camera_view {
    float position[3];
    float orientation[9];  // row by row; columns are the right, up and backward axes
    float velocity[3];     // feet per second
};

extern camera_view camera;
extern float view_half_width;       // half the view at unit distance, set by every projection
extern float view_half_height;
extern int screen_width;            // window client size in pixels
extern int screen_height;
extern int cursor_x;                // mouse position in window pixels, read once per frame
extern int cursor_y;
// 0 when a sphere lies wholly outside the perspective view from eye with the camera's
// orientation (row by row) and the projection's view_half_width and view_half_height.
int view_sphere_visible(const float centre[3], float radius, const float eye[3], const float orientation[9]);
extern float lod_scale;             // model level-of-detail distance scale
extern float lod_bias;              // feet taken off every level's distance
extern float draw_alpha;            // opacity of bikes and track objects; the scene fades riders with it
// "Model Geometric Detail" (0..100): the setup menu's record, which statue drawing reads live.
extern menu_number cfg_model_detail;
