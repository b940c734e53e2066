// ai/racing_lines.cpp: the racing-line table and the best chains of the loaded track.
#include "ai/racing_lines.h"
#include <cstdlib>
#include <cstring>
#include "core/mem.h"

// Owns the table of line slots and the chain array, which are made and freed together. Creating a
// table first frees the previous one, and the segment count tells the freeing how many slots to
// visit.
line_slot *line_table = nullptr;
int line_table_segments = 0;
int *best_line_chains = nullptr;

// The points must be null or a live allocation, since they are freed first. Any copy of that
// pointer is dead afterwards.
void line_slot_clear(line_slot *slot)
{
    free(slot->points);
    memset(slot, 0, sizeof *slot);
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
        // Fresh memory holds no valid pointer, and the clear below would free it.
        line_table[i].points = nullptr;
        line_slot_clear(&line_table[i]);
    }
    best_line_chains = (int *)mem_alloc(sizeof(int) * LINE_COST_STYLES * segments);
    memset(best_line_chains, 0, sizeof(int) * LINE_COST_STYLES * segments);
    line_table_segments = segments;
}

void lines_table_free(void)
{
    // Without a table the count is 0, so nothing is visited.
    for (int i = 0; i < line_table_segments * LINE_SLOTS; i++)
        free(line_table[i].points);
    free(line_table);
    free(best_line_chains);
    line_table = nullptr;
    best_line_chains = nullptr;
    line_table_segments = 0;
}
