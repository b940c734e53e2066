// ai/racing_lines.h: the learned racing lines of the loaded track, 45 slots per segment.
#pragma once

constexpr int LINE_SLOTS = 45;
constexpr int LINE_EMPTY_TIME = 1000000;
constexpr int LINE_COST_STYLES = 3;

// One sample of a line; speed has its sign bit set when neither wheel touched the ground.
struct line_point {
    float x, y, z;
    float speed;  // ft/s
    float lean;   // radians
};

struct line_slot {
    line_point *points;  // null when empty; owned by the slot
    int point_count;     // 0 = empty
    int recorded_middle_time;  // ticks of the human ride that made the line
    int recorded_total_time;
    int completions;
    int best_middle_time;
    int best_total_time;
    int sum_middle_time;
    int sum_total_time;
    int crashes;
    int tick_last_picked;
    int line_id;  // run-wide serial number, 0 for none
};

extern line_slot *line_table;   // (first_lap_segments + lap_segments) x LINE_SLOTS, segment-major
extern int line_table_segments; // segments the table was made for; 0 without a table
// LINE_COST_STYLES arrays of line_table_segments ints, one after the other
extern int *best_line_chains;

void line_slot_clear(line_slot *slot);  // frees the points and makes the slot empty
// Makes the empty table and the chains for that many segments (the track load).
void lines_table_create(int segments);
void lines_table_free(void);  // frees every slot's points too; harmless without a table
