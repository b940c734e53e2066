// track/track_state.cpp: the globals of the loaded track.
#include "track/track.h"

const char *current_track = nullptr;
const char *current_track_name = nullptr;
uint8_t track_hash[20];
unsigned int track_map_texture = 0;
