// platform/vorn_clock.cpp
#include "platform/vorn_clock.h"
#include <ctime>
#include <pthread.h>
#include <sched.h>

// Serves time from CLOCK_MONOTONIC, or from a counter for the thread that holds the clock. Reading
// and sleeping both ask held_here, so a hold switches them together. One thread at most holds it,
// and these three variables are shared without a lock.
static int clock_held;
static pthread_t held_thread;
static int64_t held_milliseconds;

static int held_here(void) { return clock_held && pthread_equal(held_thread, pthread_self()); }

static int64_t real_milliseconds(void)
{
    // CLOCK_MONOTONIC counts from boot and never jumps back; 64 bits never wrap.
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

int64_t vorn_sys_milliseconds(void) { return held_here() ? held_milliseconds : real_milliseconds(); }

void vorn_clock_hold(int held)
{
    // Holding again while held keeps the reading reached and only moves the hold to the calling
    // thread.
    if (held && !clock_held)
        held_milliseconds = real_milliseconds();
    held_thread = pthread_self();
    clock_held = held;
}

void vorn_clock_advance(int64_t milliseconds)
{
    if (milliseconds > 0)
        held_milliseconds += milliseconds;
}

void vorn_sys_sleep_ms(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    if (held_here()) {
        vorn_clock_advance(milliseconds);
        return;
    }
    timespec t = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    // A signal ends nanosleep early with the rest left in t, so the loop sleeps that out.
    while (nanosleep(&t, &t) != 0) {
    }
}

static void vorn_sys_yield(void) { sched_yield(); }

int vorn_clock_now(int32_t *seconds, int32_t *microseconds)
{
    int64_t m = vorn_sys_milliseconds();
    *seconds = (int32_t)(m / 1000);
    *microseconds = (int32_t)(m % 1000) * 1000;
    return 1;
}

void vorn_clock_sleep(int32_t seconds, int32_t microseconds)
{
    if (held_here()) {
        // The held clock counts whole milliseconds: on to the first one the sleep reaches.
        vorn_clock_advance(((int64_t)seconds * 1000000 + microseconds + 999) / 1000);
        return;
    }
    int32_t start_s, start_u;
    vorn_clock_now(&start_s, &start_u);
    int32_t d = seconds * 1000 + microseconds / 1000;
    // Sleeps a millisecond short, then yields up to the target: 16700 us sleeps 15 ms and, as the
    // clock steps in whole milliseconds, returns at 17 at the earliest.
    vorn_sys_sleep_ms(d >= 2 ? d - 1 : d);
    int32_t target_s = start_s + seconds, target_u = start_u + microseconds;
    // One carry is enough while microseconds is below 1000000.
    if (target_u >= 1000000) {
        target_u -= 1000000;
        target_s++;
    }
    for (;;) {
        int32_t now_s, now_u;
        vorn_clock_now(&now_s, &now_u);
        int32_t ds = now_s - target_s;
        if (now_u - target_u < 0)
            ds--;
        if (ds >= 0)
            return;
        vorn_sys_yield();
    }
}
