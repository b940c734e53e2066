// tests/editor/track_objects_env.cpp: the statues and billboards a test made, and the starting
// gates of a track it loaded, forgotten after it. Unloading a track keeps the gates until the
// next track is read, and a save writes them; statues left behind would be saved with the next
// test's track, their models freed with the caches.
#include "tests/test_env.h"
#include "track/billboards.h"
#include "track/statues.h"
#include "track/timing_gates.h"

static void track_objects_forget(void)
{
    statues_free();
    growable_array_free(&billboards);
    first_track_billboard = first_track_statue = 0;
    start_gate_count = 0;
}

static const int forgotten = test_env_hooks(nullptr, track_objects_forget);
