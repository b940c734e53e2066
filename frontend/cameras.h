// frontend/cameras.h: the first-person, chase and free cameras, and the lens flares drawn
// over the finished scene.
#pragma once
#include <ode/ode.h>

struct bike;

// The chase camera of a rider who is not the local one, steered by the control channels.
struct chase_state {
    float yaw;       // radians, -pi..pi
    float distance;  // feet
    float height;    // feet above the aim
};

extern float free_camera_position[3];
extern float free_camera_yaw;         // -pi..pi
extern float free_camera_pitch;       // -pi/2..pi/2
extern float free_camera_yaw_rate;    // rad/s
extern float free_camera_pitch_rate;
extern float free_camera_speed;       // ft/s, -100..100

void chase_state_default(chase_state *c);
void free_camera_above(bike *b);  // the free camera 5 ft over the bike (the race reset)

// Draw the scene from each camera, leaving the camera's velocity in `camera`.
void scene_draw_first_person(dBodyID rider_body, int slot);
void scene_draw_chase(const bike *b, int local, const chase_state *c, const float center[3]);
void scene_draw_free(void);

// Each tick while a rider other than the local one is viewed and no menu is shown.
void camera_chase_control(chase_state *c, const float *channels);
void camera_free_control(const float *channels, const bike *viewed, int paused);

void scene_draw_lens_flares(const float position[3], const float orientation[9]);
// 1 when a light's flare reads a pixel of the window rectangle x0 <= x < x1, y0 <= y < y1.
int lens_flares_read_within(const float position[3], const float orientation[9], int x0, int y0, int x1, int y1);

// Only the tests call these:
// Placements: eye and orientation (row by row, columns right, up and backward).
void camera_first_person_place(dBodyID rider_body, float eye[3], float orientation[9]);
void camera_chase_place(const bike *b, int local, const chase_state *c, const float center[3],
                        float eye[3], float orientation[9]);
void camera_free_orientation(float orientation[9]);
