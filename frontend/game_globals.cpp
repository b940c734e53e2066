// frontend/game_globals.cpp
#include "frontend/game_globals.h"

// Defines the front end's shared globals with the values that hold before a window or audio device
// exists: null handles, a 640 by 480 screen and an unrotated camera at the origin.
double game_time = 0.0;
int debug_level = 0;
camera_view camera = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
// 0.5 to 0.375 is 4 to 3, the shape of the 640 by 480 screen below.
float view_half_width = 0.5f;
float view_half_height = 0.375f;
int screen_width = 640;
int screen_height = 480;
int cursor_x = 0;
int cursor_y = 0;
float lod_scale = 1.0f;
float lod_bias = 0.0f;
window *game_window = nullptr;
audio_device *game_audio = nullptr;
