// race/race_hooks.cpp: placeholders for the parts that come later; each keeps the game going.
#include "race/race_hooks.h"
#include "race/race.h"
#include "race/series.h"
#include "race/demo.h"
#include "ai/ai_tick.h"
#include "ai/line_learning.h"
#include "ai/line_graph.h"
#include "ai/line_stats.h"
#include "ai/lines_file.h"
#include "ai/personality.h"
#include "frontend/riding_aids.h"
#include "bike/roost_emit.h"

// Joins the race code to the network client, the auto pilot and line learning, demos, the series
// and the player's settings. Most functions forward a single call. The network answers and the
// player's look come instead through pointers handed over at run time, which start out null. Until
// they are set, their wrappers fall back to offline, no slot, no track or the default look below,
// so they can be called before any hand-over.
rider_look race_player_look = {"1", "crf250(2009)", nullptr, nullptr, nullptr, nullptr};

static race_net_queries net_queries = {};

// The table is copied, so the caller's need not outlive the call; null clears every entry, which
// reads as offline.
void race_set_net_queries(const race_net_queries *q) { net_queries = q ? *q : race_net_queries{}; }
int race_hook_online(void) { return net_queries.online && net_queries.online(); }
int race_hook_local_slot(void) { return net_queries.local_slot ? net_queries.local_slot() : MAX_RIDERS; }
int race_hook_start_position(void)
{
    // Unlike the local slot, this also needs the client to be online. MAX_RIDERS, one past the
    // last valid index, means none.
    return race_hook_online() && net_queries.start_position ? net_queries.start_position() : MAX_RIDERS;
}
int race_hook_has_start_position(void) { return race_hook_start_position() < MAX_RIDERS; }
int race_hook_net_start_delay(int *ticks)
{
    // Without a query this gives 0 and leaves *ticks unwritten, so test the result before reading
    // it.
    return net_queries.start_delay && net_queries.start_delay(ticks);
}
const char *race_hook_net_track(void) { return net_queries.track ? net_queries.track() : nullptr; }
int race_hook_net_rider(int slot, rider_look *out)
{
    return net_queries.rider && net_queries.rider(slot, out);
}
void race_hook_auto_pilot(bike *b) { ai_tick(b); }
void race_hook_line_sample(bike *b) { line_learn_sample(b); }
void race_hook_line_crash_charge(bike *b) { line_crash_charge(b); }
void race_hook_line_boundary(bike *b, int crossing, int next_gate)
{
    line_boundary(b, crossing, next_gate);
}
void race_hook_ai_finish_slowdown(bike *b) { ai_finish_slowdown(b); }
void race_hook_lines_write(void) { lines_store_loaded(); }
void race_hook_lines_clear(void) { lines_clear(); }
void race_hook_lines_load(int skill) { lines_read(skill); }
void race_hook_lines_analyze(void)
{
    // Pruning goes first so that the analysis runs on the lines that remain.
    lines_prune();
    lines_analyze();
}
void race_hook_lines_forget_picks(void) { lines_forget_picks(); }
void race_hook_emit_roost(bike *b, int simulated) { bike_emit_roost(b, simulated); }
void race_hook_demo_write_frame(void) { demo_write_frame(); }
void race_hook_demo_play_frames(void) { demo_play_frames(); }
void race_hook_demo_play_close(void) { demo_play_close(); }
// The result is dropped, so a failed save shows only as its console line.
void race_hook_demo_record_stop(void) { demo_record_stop(); }
void race_hook_demo_record_start(void) { demo_record_start(); }
int race_hook_demo_play_open(const char *path) { return demo_play_open(path); }
const char *race_hook_demo_track(void) { return demo_track; }
int race_hook_demo_rider(rider_look *out) { return demo_next_rider(out); }
void race_hook_series_record_result(void) { series_record_result(); }
static race_player_look_query player_look_query;
void race_set_player_look_query(race_player_look_query q) { player_look_query = q; }
void race_hook_player_look(rider_look *out)
{
    // The fallback copies the struct but shares its strings.
    if (player_look_query)
        player_look_query(out);
    else
        *out = race_player_look;
}
void race_hook_apply_player_settings(bike *b) { config_apply_to_bike(b); }
int race_hook_practice(void) { return ai_practice; }
