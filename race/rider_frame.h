// race/rider_frame.h: the packed pose and controls of one bike at one tick (demos, history,
// network).
#pragma once
#include <cstdint>

struct bike;

constexpr int RIDER_FRAME_BYTES = 39;      // type 5
constexpr int RIDER_FRAME_OLD_BYTES = 26;  // type 4, read only

int rider_frame_size(int type);  // 39, 26, or 0 for an unknown type
void rider_frame_pack(const bike *b, uint8_t out[RIDER_FRAME_BYTES]);
// Poses the bike; with tick_gap > 0 (ticks since the previous applied frame) and race_tick > 0
// the bodies' velocities follow from the move.
void rider_frame_apply(bike *b, const uint8_t *frame, int type, int tick_gap);
