// race/race_progress.h: gate crossings, laps, the running order, the final classification.
#pragma once
#include "race/race.h"
#include "track/lap_structure.h"

// Crossings beyond this index are refused: far past any race, and it bounds the list.
constexpr int GATE_TICKS_LIMIT = 1 << 20;
constexpr int SECTION_TIME_DEFAULT = 7680;  // 60 s when no rider gives a time
// With computer riders, and online, once the others are done, a rider that has crossed no gate
// for this long (stuck, lost, standing) no longer holds the race: it is classified unfinished.
constexpr int RACE_STALLED_TICKS = 60 * 128;
// Online: a rider whose states stopped this long before the judged tick has left the race.
constexpr int RIDER_GONE_TICKS = 128;
// Online the end is judged on the race as it stood this long ago (race_end_if_only_stalled_left).
constexpr int RACE_END_GRACE_TICKS = 3 * 128;

struct standings_entry {
    int slot;
    int crossings;
    int newest_tick;  // tick of the newest crossing; 0 without one
};

extern standings_entry standings[MAX_RIDERS];
extern int standings_count;
extern standings_entry final_standings[MAX_RIDERS];
extern int final_standings_count;
extern int results_final;

int bike_gate_count(const bike *b);
int bike_gate_tick(const bike *b, int n);             // -1 outside the list or skipped
int bike_set_gate_tick(bike *b, int n, int tick);      // 0 when refused (n absurd, memory)
void bike_set_gate_count(bike *b, int n);
int bike_lap_and_gate(const bike *b);                  // completed laps
float bike_lap_time(const bike *b, int k);             // seconds of lap k (from 1); k < 0: the last
int bike_check_finished(bike *b);
int race_best_lap(const bike *b, int *ticks);         // lap number from 2 on (0: none), its ticks

int race_laps_of(int crossings);                       // laps completed with that many crossings
// Ticks by which self leads other at the last crossing both have made (negative when self
// trails); 0 when either time is unknown.
int standings_gap_ticks(const standings_entry *self, const standings_entry *other);
int race_section_time(int start, int end);
void race_update_standings(void);
// Every tick: ends the race once only riders who no longer hold it are left unfinished (no
// crossing of theirs would end it otherwise). Online these are also the riders who left, went
// silent or crossed no gate for RACE_STALLED_TICKS, judged at RACE_END_GRACE_TICKS ago on
// the crossings made by then, so that every client ends with the same table.
void race_end_if_only_stalled_left(void);
// The final classification's order: finished riders first, then the others by crossings.
int final_standings_compare(const void *a, const void *b);
void race_progress_clear(void);  // empty running order, results not final (the reset)

// Only the tests call these:
int standings_compare(const void *a, const void *b);
