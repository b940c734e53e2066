// tests/track/track_env.cpp: the track and its objects unloaded after each test, and the shape
// files read and the shader programs built forgotten, as the next load would find them in a new
// process.
#include "core/collision_shape.h"
#include "tests/gfx/caches_empty.h"
#include "tests/test_env.h"
#include "track/track.h"

static void track_forget(void)
{
    track_unload();
    current_track = nullptr;
    collision_shape_cache_free();
    shader_names_forget();
}

static const int unloaded = test_env_hooks(nullptr, track_forget);
