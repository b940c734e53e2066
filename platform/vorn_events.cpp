// platform/vorn_events.cpp: the per-window event ring and taking events from it.
#include "platform/vorn_clock.h"
#include "platform/vorn_input.h"
#include "platform/vorn_window_record.h"
#include <SDL.h>

// Queues input events per window, each with a time stamp, and hands them out in the order they
// were pushed. Pushing and popping take the same lock, which does nothing for a window without an
// event_mutex. Taking an event pumps SDL, then pops, and polls the devices only if that gave
// nothing.
static void ring_lock(window *w)
{
    if (w->event_mutex)
        SDL_LockMutex(w->event_mutex);
}

static void ring_unlock(window *w)
{
    if (w->event_mutex)
        SDL_UnlockMutex(w->event_mutex);
}

void vorn_event_push(window *w, uint32_t code, int pressed, int32_t seconds, int32_t microseconds)
{
    ring_lock(w);
    event_ring *r = &w->events;
    if (r->count < EVENT_RING_SIZE) {
        // First free slot behind the tail: head 250 with 10 held gives 260, which wraps to 4.
        int i = (r->head + r->count) % EVENT_RING_SIZE;
        r->code[i] = pressed ? code : code | VORN_EVENT_RELEASED;
        r->seconds[i] = seconds;
        r->microseconds[i] = microseconds;
        r->count++;
    }
    ring_unlock(w);
}

void vorn_event_push_now(window *w, uint32_t code, int pressed)
{
    int32_t s, us;
    vorn_clock_now(&s, &us);
    vorn_event_push(w, code, pressed, s, us);
}

// Takes the head event, when there is one and (bounded) it is stamped no later than the limit.
static int ring_pop(window *w, uint32_t *code, int *pressed, int bounded, int32_t seconds, int32_t microseconds)
{
    ring_lock(w);
    event_ring *r = &w->events;
    int got = 0;
    if (r->count > 0) {
        int h = r->head;
        int later = r->seconds[h] > seconds || (r->seconds[h] == seconds && r->microseconds[h] > microseconds);
        // An event past the limit stays at the head and holds back those behind it, so the order
        // is kept.
        if (!bounded || !later) {
            *code = r->code[h] & ~VORN_EVENT_RELEASED;
            *pressed = (r->code[h] & VORN_EVENT_RELEASED) == 0;
            r->head = (h + 1) % EVENT_RING_SIZE;
            r->count--;
            got = 1;
        }
    }
    ring_unlock(w);
    return got;
}

static int event_take(window *w, uint32_t *code, int *pressed, int bounded, int32_t seconds, int32_t microseconds)
{
    vorn_event_pump();
    if (ring_pop(w, code, pressed, bounded, seconds, microseconds))
        return 1;
    // Polling may add events to the ring, hence the second pop; the limit applies to those as
    // well.
    vorn_input_poll_devices(w->devices);
    return ring_pop(w, code, pressed, bounded, seconds, microseconds);
}

int vorn_event_next(window *w, uint32_t *code, int *pressed) { return event_take(w, code, pressed, 0, 0, 0); }

int vorn_event_next_until(window *w, uint32_t *code, int *pressed, int32_t seconds, int32_t microseconds)
{
    return event_take(w, code, pressed, 1, seconds, microseconds);
}
