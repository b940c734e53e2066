// bike/personality.cpp: the built-in personalities of the computer riders.
#include "bike/personality.h"
#include "bike/physics_world.h"
#include <cstring>

// Table of computer riders, with lookups by name, by row and by current lead.
const personality personalities[PERSONALITY_COUNT] = {
    {"empty", 0, 0, 0.0f, 0.0f, 0.0f},
    {"finch", 0, 0, 1.0f, 0.2f, 0.4f},
    {"wren", 2, 1, 10.0f, 0.2f, 0.4f},
    {"rook", 1, 0, 10.0f, 0.0f, 0.1f},
    {"tester", 3, 3, 1.0f, 0.2f, 0.4f},
};

int personality_find(const char *name)
{
    // Row 0 is skipped, so "empty" falls back to row 1 as a null name does.
    for (int i = 1; i < PERSONALITY_COUNT; i++)
        if (name && strcmp(personalities[i].name, name) == 0)
            return i;
    return 1;
}

const personality *personality_of(int row)
{
    return &personalities[row >= 0 && row < PERSONALITY_COUNT ? row : 1];
}

int personality_style(int row, int lead_ticks)
{
    const personality *p = personality_of(row);
    // Row 2 keeps style 2 up to 1280 ticks of lead, 10 s, and takes style 1 beyond.
    return (float)lead_ticks * tick_seconds <= p->lead_threshold ? p->style : p->style_far_ahead;
}
