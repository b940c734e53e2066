// race/time_trial.h: the time trial's laps within the race step (slot 0 against the ghost in 1).
#pragma once

void time_trial_note_laps(void);  // before the tick: the laps of slots 0 and 1
void time_trial_lap_end(void);    // after the tick: lap times, the fast-lap demo, the next lap
