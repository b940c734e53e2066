// ai/line_clearance.h: racing lines that run through a track object are not ridden.
#pragma once

struct line_slot;

// Ground-plane room between a line's path (the frame's track) and an object's sphere that a
// bike needs to pass it: about half the handlebar's width.
constexpr float LINE_CLEARANCE = 1.0f;

// Empties every slot of the table whose line meets an object; the number emptied.
int lines_drop_blocked(void);

// Only the tests call these:
// 1 when some stretch between two samples of the line passes a sphere of a track object's
// shape (the starting gates are not counted) closer than LINE_CLEARANCE.
int line_meets_object(const line_slot *line);
