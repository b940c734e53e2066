// race/time_trial.cpp: a time trial keeps the fastest lap as a demo that the next lap races.
#include "race/time_trial.h"
#include "race/gate_passing.h"
#include "track/lap_structure.h"
#include "race/race.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/robot_roster.h"
#include "race/race_reset.h"
#include "race/race_progress.h"
#include "bike/bike.h"
#include "bike/bike_build.h"
#include "core/console.h"
#include "core/stream.h"
#include "track/track.h"
#include <string>

// Filled before the tick and compared after it: a slot whose value differs has changed lap during
// that tick.
static int laps_before[2];

static int lap_of_slot(int slot)
{
    // An empty slot gives -1, so it compares equal before and after the tick.
    return bike_slots[slot] ? bike_lap_and_gate(bike_slots[slot]) : -1;
}

void time_trial_note_laps(void)
{
    if (!time_trial)
        return;
    laps_before[0] = lap_of_slot(0);
    laps_before[1] = lap_of_slot(1);
}

// The time of the lap from crossing first_lap_gates - 1 on; 0 when a crossing of it was missed.
static int time_trial_lap_ticks(const bike *b)
{
    // With first_lap_gates 5 and lap_gates 8 this runs from crossing 4 to crossing 12, both
    // included.
    int from = first_lap_gates - 1, to = first_lap_gates + lap_gates - 1;
    if (from < 0)
        from = 0;
    for (int i = from; i <= to; i++)
        if (bike_gate_tick(b, i) == -1)
            return 0;
    return bike_gate_tick(b, to) - bike_gate_tick(b, from);
}

static void keep_best(int ticks)
{
    // Zero ticks means no valid time, and a best of 0 means none is set yet.
    if (ticks > 0 && (best_lap_ticks == 0 || ticks < best_lap_ticks))
        best_lap_ticks = ticks;
}


// Ghosts of the fast-lap demo take slots 1 on.
static void make_ghosts(int start_count)
{
    rider_look look;
    // Slot 0 stays the rider's. A ghost that can't be created leaves its slot empty, and the next
    // one still takes the following slot.
    for (int i = 0; i < MAX_RIDERS - 1 && demo_next_rider(&look); i++) {
        bike *b = bike_create(race_renamed_model(look.model), i + 1, look.number, look.gear_skin,
                              look.helmet_skin, look.bike_skin, look.wheel_skin);
        if (!b)
            continue;
        bike_slots[i + 1] = b;
        race_up.engine_sound_init(i + 1);
        bike_disable(b);
        bike_set_gate_count(b, start_count);
    }
}

void time_trial_lap_end(void)
{
    if (!time_trial)
        return;
    bike *ghost = bike_slots[1];
    // The ghost's lap is timed even on a tick when the rider finishes none.
    if (ghost && lap_of_slot(1) != laps_before[1])
        keep_best(time_trial_lap_ticks(ghost));
    bike *rider = bike_slots[0];
    if (!rider || lap_of_slot(0) == laps_before[0])
        return;
    // Both counts are read before the ghosts' slots are emptied.
    int rider_gates = bike_gate_count(rider);
    int ghost_gates = ghost ? bike_gate_count(ghost) : -1;
    // Playback and recording end first, because the copy below may replace the demo that was
    // playing.
    demo_play_close();
    int recorded = demo_record_stop();  // a lap cut short by a full disk is no best lap
    race_empty_slots_from(1);
    if (timing_gate_count <= 0)
        return;
    std::string fast = track_file("fastlap.qvdemo");
    stream *s = stream_open(fast.c_str(), "rb");
    int have_fast = s != nullptr;
    if (s)
        stream_close(s);
    last_lap_ticks = time_trial_lap_ticks(rider);
    keep_best(last_lap_ticks);
    // More gates than the ghost at the lap's end means the rider is ahead: 13 against 12 replaces
    // the demo, 13 against 13 keeps it. Without a ghost the -1 loses to any valid count.
    if (recorded && (!have_fast || (rider_gates >= 0 && rider_gates > ghost_gates && last_lap_ticks > 0)))
        stream_copy_file(track_file("lastlap.qvdemo").c_str(), fast.c_str());
    demo_play_open(fast.c_str());
    demo_record_start();
    // Rider and ghosts restart from the same count, so the next comparison begins level:
    // first_lap_gates 5 gives 4, and 0 or 1 gives 0.
    int start_count = first_lap_gates - 1 > 0 ? first_lap_gates - 1 : 0;
    make_ghosts(start_count);
    bike_set_gate_count(rider, start_count);
    rider_progress_tick(rider);
    race_update_standings();
}
