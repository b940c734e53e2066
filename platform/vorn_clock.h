// platform/vorn_clock.h: the clock since system start and an accurate sleep.
#pragma once
#include <cstdint>

int vorn_clock_now(int32_t *seconds, int32_t *microseconds);  // 1 always
void vorn_clock_sleep(int32_t seconds, int32_t microseconds);  // returns when at least that much has passed

// The system services under the clock: a monotonic millisecond count since system start
// (64-bit, never wraps) and a coarse sleep.
int64_t vorn_sys_milliseconds(void);

// Only the tests call these:
void vorn_sys_sleep_ms(int milliseconds);
// Holds the clock of the calling thread at its reading: from then on its time moves only by
// vorn_clock_advance and by its sleeps, which return at once, the clock moved on by their
// length. Other threads keep the real clock. 0 lets the real clock run again.
void vorn_clock_hold(int held);
void vorn_clock_advance(int64_t milliseconds);
