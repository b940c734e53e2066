// ai/ai_pick.h: picking the next segment's line for a computer rider and splicing it on.
#pragma once

struct bike;
struct line_slot;

// Picks among the lines of table segment v for segment s; the picked slot, -1 without one.
int ai_pick_line(bike *b);

// Only the tests call these:
// Lead in ticks over the second rider of the running order; 0 unless the rider leads.
int ai_lead_ticks(const bike *b);
// Scores of the table segment's lines for the style: chain costs over 8 segments, the best
// chain's lift after 40 s, the start's flattening.
void ai_line_scores(float score[], int v, int style);
