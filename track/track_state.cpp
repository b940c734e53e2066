// track/track_state.cpp: the globals of the loaded track.
#include "track/track.h"
#include "terrain/terrain.h"

const char *current_track = nullptr;
const char *current_track_name = nullptr;
uint8_t track_hash[20];
unsigned int track_map_texture = 0;

float track_ground_height(float x, float z)
{
    return track_terrain->heights ? terrain_height_at(track_terrain, x, z) : 0.0f;
}
