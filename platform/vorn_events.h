// platform/vorn_events.h: the window's timestamped input events, taken one at a time.
#pragma once
#include <cstdint>

struct window;

// Codes 0..255 are typed characters (only ever pressed).
constexpr uint32_t VORN_EVENT_KEY_BASE = 0x1000;  // + the 9-bit scan code (0x100 = extended)
constexpr uint32_t VORN_EVENT_MOUSE_LEFT = 0x2000;
constexpr uint32_t VORN_EVENT_MOUSE_MIDDLE = 0x2001;
constexpr uint32_t VORN_EVENT_MOUSE_RIGHT = 0x2002;
constexpr uint32_t VORN_EVENT_CLOSE = 0xDEAD;          // only ever pressed
constexpr uint32_t VORN_EVENT_DEVICE_MASK = 0x7FFF0000;  // device base; the button index below
constexpr uint32_t VORN_EVENT_RELEASED = 0x80000000;    // in the ring only

constexpr int EVENT_RING_SIZE = 256;

struct event_ring {
    int head;   // 0..255
    int count;  // 0..256
    uint32_t code[EVENT_RING_SIZE];
    int32_t seconds[EVENT_RING_SIZE];
    int32_t microseconds[EVENT_RING_SIZE];
};

// 1 with the oldest event (code without the release bit, pressed 1 or 0), or 0 when none.
int vorn_event_next(window *w, uint32_t *code, int *pressed);
// As vorn_event_next, but only an event stamped no later than the given time is taken.
int vorn_event_next_until(window *w, uint32_t *code, int *pressed, int32_t seconds, int32_t microseconds);

// Inside the platform library: a full ring drops the new event.
void vorn_event_push(window *w, uint32_t code, int pressed, int32_t seconds, int32_t microseconds);
void vorn_event_push_now(window *w, uint32_t code, int pressed);
// Dispatches every pending SDL event to its window (events, sizes, mode switches).
void vorn_event_pump(void);
