// race/robot_roster.h: the 80 built-in computer riders, their shuffle, and old model names.
#pragma once

constexpr int ROBOT_ROSTER_ROWS = 80;

struct robot_entry {
    const char *number;       // rider number text, "20" to "99"
    const char *personality;  // auto pilot personality name
    const char *model;        // bike model name
    const char *gear_skin;    // null: the model's default
    const char *helmet_skin;
    const char *bike_skin;
    const char *wheel_skin;
};

extern const robot_entry robot_roster[ROBOT_ROSTER_ROWS];

// order[i] for i = 0..79 from the generator seeded with seed (race_tick at the reset).
void robot_roster_shuffle(int order[ROBOT_ROSTER_ROWS], int seed);
// The model name a bike is built with: old names get their year.
const char *race_renamed_model(const char *name);
