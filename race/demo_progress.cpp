// race/demo_progress.cpp: the race's progress while a demo is skipped. The skipped ticks are
// not simulated, but their poses are in the file: each is applied in turn and the riders'
// progress taken from it, as a tick of play does, so that every crossing falls on the tick
// the race gave it. Skipping back restores the progress kept at the last whole second before
// the tick skipped to and goes on from there the same way.
#include "race/demo.h"
#include "race/gate_passing.h"
#include "race/race_progress.h"
#include "bike/bike.h"
#include <algorithm>
#include <memory>
#include <vector>

static const int KEEP_EVERY_TICKS = 128;

struct kept_rider {
    int gate_count, finished, crashed;
    std::shared_ptr<const std::vector<int>> ticks;  // shared with the keep before when unchanged
};

struct kept_progress {
    int tick;
    int halfway_lap, last_lap, final;
    int standings_count, final_count;
    standings_entry order[MAX_RIDERS], final_order[MAX_RIDERS];
    kept_rider riders[MAX_RIDERS];
};

static std::vector<kept_progress> kept;  // by tick, one per whole second played through

void demo_progress_forget(void) { kept.clear(); }

static std::shared_ptr<const std::vector<int>> ticks_of(const bike *b, const kept_rider *before)
{
    const int *t = (const int *)b->gate_ticks.data;
    int n = b->gate_ticks.count;
    if (before && before->ticks && (int)before->ticks->size() == n &&
        std::equal(t, t + n, before->ticks->begin()))
        return before->ticks;
    return std::make_shared<const std::vector<int>>(t, t + n);
}

static void keep_progress(void)
{
    const kept_progress *before = kept.empty() ? nullptr : &kept.back();
    kept_progress k;
    k.tick = race_tick;
    k.halfway_lap = race_halfway_lap;
    k.last_lap = race_last_lap;
    k.final = results_final;
    k.standings_count = standings_count;
    k.final_count = final_standings_count;
    std::copy(standings, standings + MAX_RIDERS, k.order);
    std::copy(final_standings, final_standings + MAX_RIDERS, k.final_order);
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
        const bike *b = bike_slots[slot];
        kept_rider &r = k.riders[slot];
        r = {};
        if (b)
            r = {b->gate_count, b->finished, b->crashed, ticks_of(b, before ? &before->riders[slot] : nullptr)};
    }
    kept.push_back(std::move(k));
}

void demo_progress_note(void)
{
    if (race_tick % KEEP_EVERY_TICKS != 0 || (!kept.empty() && kept.back().tick >= race_tick) ||
        !demo_seekable())
        return;
    keep_progress();
}

static const kept_progress *kept_at(int tick)
{
    const kept_progress *k = nullptr;
    for (const kept_progress &p : kept)
        if (p.tick <= tick)
            k = &p;
    return k;
}

int demo_progress_kept_at(int tick)
{
    const kept_progress *k = kept_at(tick);
    return k ? k->tick : -1;
}

void demo_progress_restore(int tick)
{
    const kept_progress *k = kept_at(tick);
    if (!k)
        return;
    race_halfway_lap = k->halfway_lap;
    race_last_lap = k->last_lap;
    results_final = k->final;
    standings_count = k->standings_count;
    final_standings_count = k->final_count;
    std::copy(k->order, k->order + MAX_RIDERS, standings);
    std::copy(k->final_order, k->final_order + MAX_RIDERS, final_standings);
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
        bike *b = bike_slots[slot];
        if (!b)
            continue;
        const kept_rider &r = k->riders[slot];
        b->gate_ticks.count = 0;
        if (r.ticks)
            for (size_t i = 0; i < r.ticks->size(); i++)
                bike_set_gate_tick(b, (int)i, (*r.ticks)[i]);
        b->gate_count = r.gate_count;
        b->finished = r.finished;
        b->crashed = r.crashed;
        // The path ridden before the jump is no line to learn.
        b->line_recordings[0].count = b->line_recordings[1].count = 0;
        b->cancelled_recordings = 3;
    }
}

void demo_progress_tick(void)
{
    for (int slot = 0; slot < MAX_RIDERS; slot++)
        if (bike_slots[slot])
            rider_progress_tick(bike_slots[slot]);
    race_end_if_only_stalled_left();
}
