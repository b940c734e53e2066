// tests/track/track_env.cpp: the track and its objects unloaded after each test, as the next
// load would find them in a new process.
#include "tests/test_env.h"
#include "track/track.h"

static void track_forget(void)
{
    track_unload();
    current_track = nullptr;
}

static const int unloaded = test_env_hooks(nullptr, track_forget);
