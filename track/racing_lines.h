// track/racing_lines.h: the learned racing lines of the loaded track, 45 slots per segment.
#pragma once

constexpr int LINE_SLOTS = 45;
constexpr int LINE_EMPTY_TIME = 1000000;
constexpr int LINE_COST_STYLES = 3;
constexpr int LINE_CRASH_PENALTY = 640;  // 5 s in ticks
constexpr int LINE_PICK_NEVER = -1000000;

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
extern int line_id_counter;     // the last line id given
extern const char *const lines_file_names[3];  // by robot skill 0..2
extern int lines_file_loaded;   // skill of the file in the table, -1 for none
extern int learn_lines;         // 0 with "--nolearn"

void line_slot_clear(line_slot *slot);  // frees the points and makes the slot empty
// Makes the empty table and the chains for that many segments (the track load).
void lines_table_create(int segments);
void lines_table_free(void);  // frees every slot's points too; harmless without a table
void lines_clear(void);       // every slot empty, the chains 0; the table stays
void lines_forget_picks(void);  // every slot's last-picked tick far in the past

// The table segment of a number of segments passed: the first lap has its own, later laps
// share the repeating ones.
int line_segment_index(int n);
line_slot *line_segment_slots(int v);  // the 45 slots of table segment v; null outside
int *best_line_chain(int style);       // line_table_segments ids of the style's chain
// The slot of table segment v holding that line id; null when the id is 0 or gone.
line_slot *line_find(int v, int id);
