// tests/platform/aliases_env.cpp: the input aliases a test added dropped after it; the first
// one named wins for the whole process, so a second run of a test would be refused its own.
#include "platform/vorn_key_names.h"
#include "tests/test_env.h"

static int aliases_at_start;

static void aliases_mark(void) { aliases_at_start = vorn_input_alias_count(); }

static void aliases_put_back(void) { vorn_input_aliases_drop_to(aliases_at_start); }

static const int marked = test_env_hooks(aliases_mark, aliases_put_back);
