// race/rider_rescue.h: computer riders that make no progress are put back on the course.
#pragma once

struct bike;

constexpr int RESCUE_TICKS = 30 * 128;  // 30 s without reaching the next gate
// A rider that stays within RESCUE_STALL_FEET of one spot for RESCUE_STALL_TICKS and is now
// slower than RESCUE_STALL_SPEED stands or crawls; riders slow through a turn, or lying after
// a throw and getting going again, leave such a circle within a few seconds in races.
constexpr float RESCUE_STALL_FEET = 15.0f;
constexpr int RESCUE_STALL_TICKS = 10 * 128;
constexpr float RESCUE_STALL_SPEED = 5.0f;  // ft/s
// Two riders whose frames stay within RESCUE_WEDGE_FEET for RESCUE_WEDGE_TICKS, both now
// slower than RESCUE_WEDGE_SPEED, are wedged together: racing riders never come that close.
// When one of them is thrown, it is carried along by the other, at any speed. Riding on that
// close for RESCUE_LOCKED_TICKS, at any speed, they are locked together: neither can turn
// away from the other (two lost riders side by side rode off the course so).
constexpr float RESCUE_WEDGE_FEET = 3.0f;
constexpr int RESCUE_WEDGE_TICKS = 4 * 128;
constexpr float RESCUE_WEDGE_SPEED = 10.0f;  // ft/s
constexpr int RESCUE_LOCKED_TICKS = 8 * 128;

// Called for every rider before its auto pilot, from the drop of the gates on. A computer
// rider that has not finished is put back when it has reached no gate for RESCUE_TICKS or
// has stood or crawled for RESCUE_STALL_TICKS; of a wedged or locked pair the one behind is
// put back, of a carried one the thrown rider (a computer rider only: a human is never moved).
void race_rescue_check(bike *b);
void race_rescue_clear(void);  // a new race: nothing watched yet
int race_rescue_count(void);  // riders put back since the program started

// Only the tests call these:
// Puts the rider at the gate of its last crossing (its grid place before the first), across
// the gate where no other bike stands, keeping its crossings; its auto pilot picks the
// current segment's line afresh; the log notes why. 0 when no place above the ground was found.
int race_put_back(bike *b, const char *why);
