// frontend/scene.h: the three-dimensional world of one frame from a camera, and the loading
// screen that track loads, race resets and the no-track view show.
#pragma once

extern int billboard_draw_count;  // billboards drawn in the last scene

// Viewport, the perspective of the "Field Of View" setting and an identity model-view.
void scene_set_projection(float width, float height);
// orientation row by row, columns right, up and backward; first_person_slot -1 for none.
void scene_draw(const float position[3], const float orientation[9], int first_person_slot);
void loading_screen_draw(const char *message);  // into the current frame; the caller swaps
void loading_frame_present(const char *message);  // one whole frame of the loading screen

// The sky box as drawn: the corners of the faces north, east, south, west and up (a unit
// cube around the eye) and the texture coordinates of those corners.
extern const float sky_face_corners[5][4][3];
extern const float sky_face_uv[4][2];

// Parts of the scene in their own files.
void scene_animate_flaggers(void);
void scene_draw_billboards(const float position[3], const float orientation[9]);
void scene_draw_racing_lines(const float position[3]);

// Only the tests call these:
// Opacity of an offline ghost at distance from the local rider: 0 within half the fade
// distance, 1 from the fade distance on (and always with a fade distance of 0).
float scene_ghost_fade(float distance, float fade_distance);
