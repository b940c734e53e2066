// ai/line_learning.h: lines learned from human riders and the statistics of computer riders'
// rides, at the gate crossings of a race.
#pragma once

struct bike;

void line_learn_sample(bike *b);          // a human rider's path sample of this tick
void line_crash_charge(bike *b);          // an auto pilot rider crashed or stalled
// The rider crossed boundary crossing n; offset 0 when it was the next gate.
void line_boundary(bike *b, int n, int offset);
void ai_finish_slowdown(bike *b);         // a finished computer rider eases off along its path
