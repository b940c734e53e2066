// track/flaggers.h: the start and finish flaggers and the flaggers beside the course, all
// billboards ("flaggers").
#pragma once
#include "core/growable_array.h"

struct start_flagger_info {
    int billboard;              // -1 = none
    unsigned int textures[5];   // shown through the start sequence
    float walk_start[3];
    float walk_end[3];
    float walk_time;            // seconds
};

struct finish_flagger_info {
    int billboard;              // -1 = none
    unsigned int textures[4];   // normal lap, half-way lap, last lap, race finished
};

struct course_flagger {
    int billboard;
    unsigned int calm_texture;
    unsigned int warning_texture;
    int gates[4];               // watched timing gates, -1 = none
};

extern start_flagger_info start_flagger;
extern finish_flagger_info finish_flagger;
extern growable_array course_flaggers;  // of course_flagger

void flaggers_read(const char *path);  // a missing file leaves the defaults
