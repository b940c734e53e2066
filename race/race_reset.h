// race/race_reset.h: a fresh race from a line-up, the starting grid, the time trial's restart.
#pragma once

// Line-up kinds, one per slot.
enum slot_kind {
    SLOT_EMPTY = 0,
    SLOT_HUMAN = 1,
    SLOT_ROBOT = 2,
    SLOT_ROBOT_2STROKE = 3,
    SLOT_ROBOT_4STROKE = 4,
    SLOT_NETWORK = 5,
    SLOT_ROBOT_NUMBER = 1000,  // + rider number
};

constexpr float GROUND_STEP = 0.25f;       // ft per step of the drop onto the ground

struct bike;

extern const char *race_chosen_track;  // the track of the next reset (the race menus' choice)
extern int race_lines_skill;           // the lines file loaded with the track

// Line-up of 40 kinds; null = a time trial. Time limit in ticks (0 = laps only). 0 when the
// track could not be loaded.
int race_reset(const int *lineup, int play_demo, int record_demo, int time_limit, int laps,
               int skill);
void race_reset_practice(void);

// Grid place of position p offline: behind the starting gates, else in a row at the centre.
void race_grid_place(int p, float *x, float *z, float *heading);
// The first height in GROUND_STEP steps at which the bike stands clear of the ground; 0 when
// no such height was found within the field's height range.
int race_place_on_ground(bike *b, float x, float z, float heading);
void race_empty_slots_from(int first);  // frees slots first..39, controls external
