// tests/editor/gates_env.cpp: the starting gates of a track loaded by a test forgotten after
// it; unloading the track keeps them until the next track is read, and a save writes them.
#include "tests/test_env.h"
#include "track/timing_gates.h"

static void start_gates_forget(void) { start_gate_count = 0; }

static const int forgotten = test_env_hooks(nullptr, start_gates_forget);
