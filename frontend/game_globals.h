// frontend/game_globals.h: the front end's globals that the lower modules read.
#pragma once

struct window;
struct audio_device;

// The frame loop's camera: also the viewer of model drawing and the listener of engine sounds.
struct camera_view {
    float position[3];
    float orientation[9];  // row by row; columns are the right, up and backward axes
    float velocity[3];     // feet per second
};

extern double game_time;            // seconds, the game's clock
extern int debug_level;             // 0, 1 with "--debug", 2 with "--super-debug"
extern camera_view camera;
extern float view_half_width;       // half the view at unit distance, set by every projection
extern float view_half_height;
extern int screen_width;            // window client size in pixels
extern int screen_height;
extern int cursor_x;                // mouse position in window pixels, read once per frame
extern int cursor_y;
extern float lod_scale;             // model level-of-detail distance scale
extern float lod_bias;              // feet taken off every level's distance
extern window *game_window;         // null while no window is open
extern audio_device *game_audio;    // null while no audio device is open
