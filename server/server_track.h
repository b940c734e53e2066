// server/server_track.h: the hosted track without loading it: is it installed, and its hash,
// made as the game's track load makes it, so that clients on the same files agree.
#pragma once
#include <cstdint>

int server_track_installed(const char *track);               // a "<track>/terrain.hf" is in the data
int server_track_digest(const char *track, uint8_t hash[20]);  // 1, or 0 when it is not installed
