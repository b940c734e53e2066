// bench/ride_watch.h: what a race of qv-ride's race mode looked like (--watch).
#pragma once

void ride_watch_start(void);  // after the reset: the riders to watch
void ride_watch_tick(void);   // after each race step
// One line: "watch completed C/N throws T stalls S locked_pairs P longest_close S leader S
// end S over 0|1 longest_gap S put_back K last_lap S first_lap_longest S skipped G" (seconds from the
// drop of the gates; G gates skipped in all), then "skipped_at" and "gate:count" per gate skipped.
void ride_watch_print(void);
// --trace FILE: every quarter second one line per rider, "tick slot x z speed crossings
// crash_timer ai_mode put_back lean", for a look at where a race went wrong. 0 when it can't open.
int ride_watch_trace(const char *path);
void ride_watch_trace_tick(void);  // the trace and the passes alone, after the race is over (--after)
void ride_watch_end(void);         // closes the trace
// "rest finished N closest D pairs_within_3ft P fastest V centre_most C spotless K miss M passes
// Q closest_pass E": of the finished riders, the closest pair of frame bodies (ft), the pairs
// closer than 3 ft, the fastest one's speed (ft/s), the most riders within 3 ft of one of them
// (itself included), the computer riders without a spot to rest (and humans), the farthest any
// stands from its spot (ft), the times one moving (3 ft/s or more) came within 5 ft of one at
// rest (under 1 ft/s, held at its spot or stopped without one), and the closest such approach
// (-1: none).
void ride_watch_print_rest(void);
