// race/rider_rescue.h: computer riders that make no progress are put back on the course.
#pragma once

struct bike;

constexpr int RESCUE_TICKS = 30 * 128;  // 30 s without reaching the next gate

// Puts the rider at the gate of its last crossing (its grid place before the first), across
// the gate where no other bike stands, keeping its crossings; its auto pilot picks the
// current segment's line afresh. 0 when no place above the ground was found.
int race_put_back(bike *b);
// Called for every rider before its auto pilot: a computer rider that has not finished and
// has reached no gate for RESCUE_TICKS (counted from the drop of the gates) is put back.
void race_rescue_check(bike *b);
int race_rescue_count(void);  // riders put back since the program started
