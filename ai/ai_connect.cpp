// ai/ai_connect.cpp
#include "ai/ai_connect.h"
#include "ai/ai_rest.h"
#include "ai/ai_tick.h"
#include "ai/line_graph.h"
#include "ai/line_learning.h"
#include "ai/line_stats.h"
#include "ai/lines_file.h"
#include "race/race.h"

// Fills the function pointers in race_up, through which race code can reach the auto pilot and
// line learning; the analysis slot takes a wrapper because two calls must share one pointer.
static void lines_prune_and_analyze(void)
{
    // Pruning runs first, so the analysis works on what pruning has left.
    lines_prune();
    lines_analyze();
}

void ai_connect(void)
{
    race_up.auto_pilot = ai_tick;
    race_up.line_sample = line_learn_sample;
    race_up.line_crash_charge = line_crash_charge;
    race_up.line_boundary = line_boundary;
    race_up.ai_finish_slowdown = ai_rest_begin;
    race_up.lines_write = lines_store_loaded;
    race_up.lines_load = lines_read;
    race_up.lines_analyze = lines_prune_and_analyze;
}
