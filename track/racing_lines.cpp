// track/racing_lines.cpp: the racing-line table and the best chains of the loaded track.
#include "track/racing_lines.h"
#include <cstdlib>
#include <cstring>
#include "core/mem.h"
#include "track/timing_gates.h"

// Owns the table of learned lines and the per-style chains of line ids, both sized by one segment
// count. lines_table_create replaces any earlier table, and the loops and lookups here are bounded
// by line_table_segments, which is 0 without a table. A count of segments passed goes through
// line_segment_index first, and its result selects the slots.
line_slot *line_table = nullptr;
int line_table_segments = 0;
int *best_line_chains = nullptr;
int line_id_counter = 0;
const char *const lines_file_names[3] = {"lines_novice", "lines_amateur", "lines_expert"};
int lines_file_loaded = -1;
int learn_lines = 1;

void line_slot_clear(line_slot *slot)
{
    free(slot->points);
    // The last-picked tick survives the clearing; only lines_forget_picks and a new table reset
    // it.
    int picked = slot->tick_last_picked;
    memset(slot, 0, sizeof *slot);
    slot->tick_last_picked = picked;
    slot->recorded_middle_time = LINE_EMPTY_TIME;
    slot->recorded_total_time = LINE_EMPTY_TIME;
    slot->best_middle_time = LINE_EMPTY_TIME;
    slot->best_total_time = LINE_EMPTY_TIME;
}

void lines_table_create(int segments)
{
    lines_table_free();
    if (segments <= 0)
        return;
    int slots = segments * LINE_SLOTS;
    line_table = (line_slot *)mem_alloc(sizeof(line_slot) * slots);
    for (int i = 0; i < slots; i++) {
        // line_slot_clear frees points and keeps the picked tick, so both need real values before
        // its first call on new memory.
        line_table[i].points = nullptr;
        line_table[i].tick_last_picked = LINE_PICK_NEVER;
        line_slot_clear(&line_table[i]);
    }
    best_line_chains = (int *)mem_alloc(sizeof(int) * LINE_COST_STYLES * segments);
    memset(best_line_chains, 0, sizeof(int) * LINE_COST_STYLES * segments);
    line_table_segments = segments;
}

void lines_table_free(void)
{
    for (int i = 0; i < line_table_segments * LINE_SLOTS; i++)
        free(line_table[i].points);
    free(line_table);
    free(best_line_chains);
    line_table = nullptr;
    best_line_chains = nullptr;
    line_table_segments = 0;
}

void lines_clear(void)
{
    for (int i = 0; i < line_table_segments * LINE_SLOTS; i++)
        line_slot_clear(&line_table[i]);
    if (best_line_chains)
        memset(best_line_chains, 0, sizeof(int) * LINE_COST_STYLES * line_table_segments);
}

void lines_forget_picks(void)
{
    for (int i = 0; i < line_table_segments * LINE_SLOTS; i++)
        line_table[i].tick_last_picked = LINE_PICK_NEVER;
}

int line_segment_index(int n)
{
    if (n < first_lap_segments || lap_segments <= 0)
        return n;
    // With 6 first-lap segments and 5 per later lap, 13 passed segments give 6 + 7 % 5 = 8.
    return first_lap_segments + (n - first_lap_segments) % lap_segments;
}

line_slot *line_segment_slots(int v)
{
    if (!line_table || v < 0 || v >= line_table_segments)
        return nullptr;
    return &line_table[v * LINE_SLOTS];
}

int *best_line_chain(int style)
{
    if (!best_line_chains || style < 0 || style >= LINE_COST_STYLES)
        return nullptr;
    // The chains lie one after the other: with 11 segments, style 2 starts at int 22.
    return &best_line_chains[style * line_table_segments];
}

line_slot *line_find(int v, int id)
{
    line_slot *slots = line_segment_slots(v);
    // Cleared slots hold id 0, so searching for 0 would return an empty slot as if it were a line.
    if (!slots || id == 0)
        return nullptr;
    for (int i = 0; i < LINE_SLOTS; i++)
        if (slots[i].line_id == id)
            return &slots[i];
    return nullptr;
}
