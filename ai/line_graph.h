// ai/line_graph.h: which lines of consecutive segments join up, and the cheapest chains.
#pragma once
#include "track/racing_lines.h"

constexpr int LINE_CHAIN_NONE = 100000000;  // cost of a chain that does not exist
constexpr int LINE_CHOICE_NONE = LINE_SLOTS;
constexpr int LINE_CHOICE_STEP = LINE_SLOTS * LINE_SLOTS;  // bytes of choices per segment

typedef int line_costs[LINE_SLOTS][LINE_SLOTS];

// Over segments a .. a + count - 1: costs[s][e] is the cheapest chain from line s of segment
// a to line e of the segment after the last (e not counted); choices holds
// (count - 1) x LINE_CHOICE_STEP bytes, the line taken in each later segment.
void line_graph_build(unsigned char *choices, line_costs costs, int a, int count, int style);
void lines_analyze(void);                   // the three best chains

// Only the tests call these:
// conn[i][j]: line i of table segment v leads into line j of the segment after it.
void line_connections(unsigned char conn[LINE_SLOTS][LINE_SLOTS], int v);
