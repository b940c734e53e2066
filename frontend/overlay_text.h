// frontend/overlay_text.h: the text over every view, top left: the results table once the
// leader has finished, the frame-rate, race-time, ping and render-statistics lines, and the
// newest console messages.
#pragma once
#include "race/race.h"

enum render_stat {
    STAT_GROUND_TRIANGLES,
    STAT_DECALS,
    STAT_MODEL_TRIANGLES,
    STAT_MODEL_VERTICES,
    STAT_BILLBOARDS,
    STAT_TEXTURE_BINDS,
    STAT_SHADER_SWITCHES,
    RENDER_STATS
};
extern int render_stat_maxima[RENDER_STATS];  // largest of each counter; "renderstats" zeroes them

// One line of the results table, as drawn.
struct hud_result_row {
    int slot;
    char number[8];      // "%3s"
    char lap[16];        // "L%d"
    char gap[24];        // "%7.3f" seconds behind the rider listed above; "DNF": not finished
    char best[24];       // "%d:%02d.%03d"; "-" without a timed lap
    char best_lap[16];   // "(%d)"; "-" without a timed lap
};
constexpr int HUD_LINE_LENGTH = 128;

void hud_draw_overlay(int slot);  // every drawn frame; the slot's row is highlighted

// Only the tests call these:
// The table's rows (riders who have finished, in order, and once the results are final the
// riders who did not finish after them); 0 while there is no row or the first row's rider has
// not finished.
int hud_result_rows(hud_result_row *rows);
// The cutting-penalty lines under the final results; count of lines.
int hud_penalty_lines(char lines[][HUD_LINE_LENGTH], int max);
