// bike/personality.h: how each kind of computer rider chooses its lines and reacts at the start.
#pragma once

struct personality {
    const char *name;
    int style;             // cost style while not far ahead
    int style_far_ahead;   // cost style when leading by more than the threshold
    float lead_threshold;  // seconds
    float reaction_min;    // seconds after the gate drop
    float reaction_max;
};

constexpr int PERSONALITY_COUNT = 5;
constexpr int PERSONALITY_TESTER = 4;
extern const personality personalities[PERSONALITY_COUNT];  // row 0: no auto pilot

int personality_find(const char *name);  // row of the name; 1 when none matches
const personality *personality_of(int row);  // row 1 outside the table
// The cost style of the row for a lead of that many ticks over the second rider.
int personality_style(int row, int lead_ticks);
