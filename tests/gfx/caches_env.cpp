// tests/gfx/caches_env.cpp: the texture and model caches emptied after each test, so the next
// one finds them as a new process would.
#include "tests/gfx/caches_empty.h"
#include "tests/test_env.h"

static const int emptied = test_env_hooks(nullptr, caches_empty);
