// race/rider_history.h: the latest 128 rider frames of every slot, for poses at recent ticks.
#pragma once
#include "race/race.h"
#include "race/rider_frame.h"

constexpr int HISTORY_FRAMES = 128;

extern uint8_t history_frames[MAX_RIDERS][HISTORY_FRAMES][RIDER_FRAME_BYTES];
extern int history_ticks[MAX_RIDERS][HISTORY_FRAMES];  // -1 = empty
extern int history_newest[MAX_RIDERS];

void rider_history_reset(void);  // a new connection
void rider_history_append(int slot, const uint8_t frame[RIDER_FRAME_BYTES], int tick);
int rider_history_newest_tick(int slot);  // -1 without history
// Always writes 39 valid bytes: stored, interpolated, the live state or zeros.
void rider_history_frame_at(int slot, uint8_t out[RIDER_FRAME_BYTES], int tick);

// Only the tests call these:
void rider_frame_interpolate(uint8_t out[RIDER_FRAME_BYTES], const uint8_t *a, const uint8_t *b,
                             float t);
