// ai/ai_tick.h: the auto pilot of one computer rider for one race tick.
#pragma once

struct bike;

void ai_tick(bike *b);

// Only the tests call these:
// The start routine before and just after the gates drop; 1 when it set the controls.
int ai_start_procedure(bike *b);
