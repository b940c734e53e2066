// ai/line_clearance.h: racing lines that run through a track object, or pass a timing gate at
// its very end, are not ridden.
#pragma once

struct line_slot;

// Ground-plane room between a line's path (the frame's track) and an object's sphere that a
// bike needs to pass it: about half the handlebar's width.
constexpr float LINE_CLEARANCE = 1.0f;

// Room a rider following a line needs inside a timing gate's end: a line that passes a gate
// closer to its end than this (or just outside it) leaves the gate to the rider's wobbles.
constexpr float GATE_EDGE_ROOM = 4.0f;    // ft inside the radius
constexpr float GATE_EDGE_REACH = 10.0f;  // ft outside it; farther, the line rides another stretch

// Empties every slot of the table whose line meets an object or grazes a gate; the number
// emptied.
int lines_drop_blocked(void);

// Only the tests call these:
// 1 when some stretch between two samples of the line passes a sphere of a track object's
// shape (the starting gates are not counted) closer than LINE_CLEARANCE.
int line_meets_object(const line_slot *line);
// 1 when the line crosses a timing gate (in its direction) within that band of its end.
int line_grazes_gate(const line_slot *line);
