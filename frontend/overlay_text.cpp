// frontend/overlay_text.cpp
#include "frontend/overlay_text.h"
#include "frontend/cmdline.h"
#include "frontend/frame_loop.h"
#include "frontend/scene.h"
#include "frontend/settings.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "core/console.h"
#include "gfx/font.h"
#include "gfx/gl_ext.h"
#include "gfx/model_draw.h"
#include "gfx/shader.h"
#include "gfx/texture.h"
#include "gfx/ui.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "track/lap_structure.h"
#include "terrain/terrain.h"
#include <cmath>
#include <cstdio>
#include <cstring>

// Draws the text laid over the ride: the results table once the leader has finished, then optional
// frame rate, race time, ping and render counters, and last the visible console lines. Result rows
// and penalty lines are built as plain text by functions that read the provisional or final
// standings, and drawing is done separately. Position is carried in the GL matrix: each line moves
// it down by one, and the results table moves it right so later lines stand beside the table.
// These maxima are raised as the counters are drawn.
int render_stat_maxima[RENDER_STATS];

static const float TABLE_WIDTH = 17.0f;

// Array and count are chosen by the same flag, so a caller never pairs one table with the other's
// length.
static const standings_entry *table_entries(int *count)
{
    *count = results_final ? final_standings_count : standings_count;
    return results_final ? final_standings : standings;
}

static bike *entry_bike(const standings_entry *e)
{
    // Null for an invalid slot as well as for an empty one, so callers test the result before
    // using the bike.
    return race_slot_valid(e->slot) ? bike_slots[e->slot] : nullptr;
}

static int entry_laps(const standings_entry *e)
{
    // The first lap may have its own number of gates. With first_lap_gates 8 and lap_gates 10, 7
    // crossings give 0 laps, 8 to 17 give 1 and 18 give 2. A lap_gates of 0 must stop here, as it
    // would divide by zero below.
    if (lap_gates <= 0 || e->crossings < first_lap_gates)
        return 0;
    return (e->crossings - first_lap_gates) / lap_gates + 1;
}

// Ticks behind the rider compared with, measured at the last crossing both have made.
static int gap_ticks(const standings_entry *self, const standings_entry *other)
{
    int d = standings_gap_ticks(self, other);
    // A difference of -250 becomes a gap of 250, while a positive one becomes 0.
    return d <= 0 ? -d : 0;
}

// The caller's array needs room for every entry in the standings, since no limit is passed.
int hud_result_rows(hud_result_row *rows)
{
    int count;
    const standings_entry *e = table_entries(&count);
    // No table until the first entry's bike has finished. The count is tested first because an
    // empty table has no entry 0.
    if (count < 1 || !entry_bike(&e[0]) || !bike_check_finished(entry_bike(&e[0])))
        return 0;
    int n = 0;
    for (int i = 0; i < count; i++) {
        bike *b = entry_bike(&e[i]);
        // The final results list the riders who did not finish too, behind the finishers.
        if (!b || (!bike_check_finished(b) && !results_final))
            continue;
        // The gap is to the entry directly above in the standings, not to the leader, even if that
        // entry gets no row of its own. The first entry is compared with the second.
        int gap = 0;
        if (i > 0)
            gap = gap_ticks(&e[i], &e[i - 1]);
        else if (count > 1)
            gap = gap_ticks(&e[0], &e[1]);
        // A best lap of 0 means none was timed, and bike_lap_time is then not asked.
        int best = race_best_lap(b, nullptr);
        int ms = best ? (int)std::lround(bike_lap_time(b, best) * 1000.0f) : 0;
        hud_result_row *r = &rows[n++];
        r->slot = e[i].slot;
        snprintf(r->number, sizeof r->number, "%3s", bike_get_number(b));
        snprintf(r->lap, sizeof r->lap, "L%d", entry_laps(&e[i]));
        // Only the final table can reach here with an unfinished rider, who gets DNF in place of a
        // gap.
        if (b->finished)
            snprintf(r->gap, sizeof r->gap, "%7.3f", (double)((float)gap * tick_seconds));
        else
            snprintf(r->gap, sizeof r->gap, "DNF");
        // No timed lap (a 1-lap race has none): no time rather than a zero one.
        snprintf(r->best, sizeof r->best, "-");
        snprintf(r->best_lap, sizeof r->best_lap, "-");
        if (best) {
            // Rounded milliseconds are split up: 83457 gives 1 minute, 83 - 60 = 23 seconds and
            // 457, shown as 1:23.457.
            snprintf(r->best, sizeof r->best, "%d:%02d.%03d", ms / 60000, ms / 1000 - 60 * (ms / 60000), ms % 1000);
            snprintf(r->best_lap, sizeof r->best_lap, "(%d)", best);
        }
    }
    return n;
}

int hud_penalty_lines(char lines[][HUD_LINE_LENGTH], int max)
{
    int count, n = 0;
    const standings_entry *e = table_entries(&count);
    for (int i = 0; i < count && n < max; i++) {
        bike *b = entry_bike(&e[i]);
        if (!b || bike_gate_count(b) < 1)
            continue;
        // The penalty is the distance between the tick of the bike's last recorded gate and the
        // later newest_tick in the standings. With own at 5000, newest_tick at 5250 and a tick of
        // 0.01 seconds, the line says 2.50 seconds.
        int own = bike_gate_tick(b, bike_gate_count(b) - 1);
        if (own >= e[i].newest_tick)
            continue;
        // snprintf returns the length it wanted, which can exceed the buffer. Each later piece
        // therefore checks used first, or the remaining size would go negative.
        int used = snprintf(lines[n], HUD_LINE_LENGTH, "%3s penalized ", bike_get_number(b));
        // Laps on the bike's own count beyond those credited in the standings; the lap part is
        // left out when there are none.
        int k = bike_lap_and_gate(b) - entry_laps(&e[i]);
        if (k > 0 && used < HUD_LINE_LENGTH)
            used += snprintf(lines[n] + used, HUD_LINE_LENGTH - used, "%d %s ", k, k == 1 ? "lap" : "laps");
        if (used < HUD_LINE_LENGTH)
            snprintf(lines[n] + used, HUD_LINE_LENGTH - used, "%.2f seconds for cutting track",
                     (double)((float)(e[i].newest_tick - own) * tick_seconds));
        n++;
    }
    return n;
}

static void line(const char *text)
{
    text_draw_white_shadowed(text);
    glTranslatef(0, -1, 0);
}

static void draw_results(int slot)
{
    // Shared by all calls, so each call overwrites the rows of the one before.
    static hud_result_row rows[MAX_RIDERS];
    int n = hud_result_rows(rows);
    // Returning before the matrix is touched leaves the other overlay lines at the left edge when
    // there is no table.
    if (n == 0)
        return;
    int count;
    const standings_entry *e = table_entries(&count);
    glPushMatrix();
    glTranslatef(0.25f, -0.25f, 0);
    ui_fill_rect(0, 0, 0, 0.25f, 0, 1, TABLE_WIDTH, -0.5f);
    text_draw_centred_shadowed(1, 1, 1, 1, 0, TABLE_WIDTH, results_final ? "Final Results" : "Unofficial Results");
    glTranslatef(0, -0.5f, 0);
    glPushMatrix();
    glScalef(0.5f, 0.5f, 1);
    static const struct { const char *text; float x0, x1; } headers[] = {
        {"No.", 0, 2}, {"Lap", 2, 4.25f}, {"Gap", 4.25f, 9.5f}, {"Best Time", 9.5f, 14.5f}, {"BLap", 14.5f, 17}};
    // The headers are drawn at half scale, so their column edges are doubled: Gap at 4.25 to 9.5
    // is passed as 8.5 to 19 and lands over its column.
    for (auto &h : headers)
        text_draw_centred_shadowed(1, 1, 1, 1, 2 * h.x0, 2 * h.x1, h.text);
    glPopMatrix();
    glTranslatef(0, -1, 0);
    for (int i = 0; i < n; i++) {
        if (i % 2 == 1)
            ui_fill_rect(1, 1, 1, 0.25f, 0, 1, TABLE_WIDTH, 0);
        // The row of the slot passed in is drawn at full brightness and the others are dimmed.
        float c = rows[i].slot == slot ? 1.0f : 0.75f;
        text_draw_right_shadowed(c, c, c, 1, 2, rows[i].number);
        text_draw_right_shadowed(c, c, c, 1, 4.25f, rows[i].lap);
        text_draw_right_shadowed(c, c, c, 1, 9, rows[i].gap);
        text_draw_right_shadowed(c, c, c, 1, 14.5f, rows[i].best);
        text_draw_right_shadowed(c, c, c, 1, 17, rows[i].best_lap);
        glTranslatef(0, -1, 0);
    }
    if (results_final) {
        char text[HUD_LINE_LENGTH];
        // The winner's time, from the race start to the newest tick of the first entry, which
        // exists because at least one row was made.
        int ms = (int)((float)(e[0].newest_tick - race_start_tick) * tick_seconds * 1000.0f);
        snprintf(text, sizeof text, "Total Race Time: %d:%02d.%03d", ms / 60000, ms / 1000 - 60 * (ms / 60000),
                 ms % 1000);
        text_draw_shadowed(0.75f, 0.75f, 0.75f, 1, text);
        glTranslatef(0, -2, 0);
        static char penalties[MAX_RIDERS][HUD_LINE_LENGTH];
        int p = hud_penalty_lines(penalties, MAX_RIDERS);
        glPushMatrix();
        glScalef(0.5f, 0.5f, 1);
        for (int i = 0; i < p; i++) {
            text_draw_shadowed(1, 0, 0, 1, penalties[i]);
            glTranslatef(0, -1, 0);
        }
        glPopMatrix();
        glTranslatef(0, -0.5f * (float)p - 0.5f, 0);
    }
    glPopMatrix();
    // The table's 17 units plus its 0.25 inset and another 0.25 of space, applied after the pop so
    // that it lasts for the lines that follow.
    glTranslatef(17.5f, 0, 0);
}

static void raise_maximum(render_stat stat, int value)
{
    if (value > render_stat_maxima[stat])
        render_stat_maxima[stat] = value;
}

// The maxima are raised here and nowhere else in this code, so frames drawn with the counters
// switched off do not count towards them.
static void draw_render_stat_lines(void)
{
    int ground = track_terrain ? track_terrain->ground_triangle_count : 0;
    int decals = track_terrain ? track_terrain->decal_draw_count : 0;
    // Raised before printing, so the maximum shown is never below the current value.
    raise_maximum(STAT_GROUND_TRIANGLES, ground);
    raise_maximum(STAT_DECALS, decals);
    raise_maximum(STAT_MODEL_TRIANGLES, model_triangle_count);
    raise_maximum(STAT_MODEL_VERTICES, model_vertex_count);
    raise_maximum(STAT_BILLBOARDS, billboard_draw_count);
    raise_maximum(STAT_TEXTURE_BINDS, texture_bind_count);
    raise_maximum(STAT_SHADER_SWITCHES, shader_switch_count);
    static const struct { const char *label; render_stat stat; } shown[] = {
        {"Ground polygons", STAT_GROUND_TRIANGLES}, {"Model polygons", STAT_MODEL_TRIANGLES},
        {"Billboards", STAT_BILLBOARDS},           {"Decals", STAT_DECALS},
        {"Texture Changes", STAT_TEXTURE_BINDS},   {"Shader Changes", STAT_SHADER_SWITCHES},
    };
    // Indexed by render_stat, so the order here must be that of the enumeration, not that of the
    // labels above.
    int now[RENDER_STATS] = {ground, decals, model_triangle_count, model_vertex_count, billboard_draw_count,
                             texture_bind_count, shader_switch_count};
    char text[HUD_LINE_LENGTH];
    for (auto &s : shown) {
        snprintf(text, sizeof text, "%s - %d max=%d", s.label, now[s.stat], render_stat_maxima[s.stat]);
        line(text);
    }
}

void hud_draw_overlay(int slot)
{
    char text[HUD_LINE_LENGTH];
    ui_begin_lines(50);
    // Drawn first because it may shift the starting point of all the lines below.
    draw_results(slot);
    // A frame time of 0 (nothing measured yet) would make the rate infinite.
    int fps = frame_time_max > 0 ? (int)std::trunc(1.0 / frame_time_max) : 0;
    // The longest frame since the last overlay gave the rate, so 0.03 seconds shows as 33. Both
    // limits are reset on each call, even with the FPS line off, to start a new measurement.
    frame_time_min = 1.0;
    frame_time_max = 0;
    if (cfg_draw_fps) {
        snprintf(text, sizeof text, "FPS - %d", fps);
        line(text);
    }
    if (cfg_draw_time) {
        int ticks = race_tick - race_start_tick;
        // Ticks before the start are held at 0. A count of 754 tenths prints as 1:15.4.
        int tenths = (int)((float)(ticks > 0 ? ticks : 0) * tick_seconds * 10.0f);
        snprintf(text, sizeof text, "Time - %d:%02d.%d ", tenths / 600, tenths / 10 % 60, tenths % 10);
        line(text);
    }
    // The ping is read only with an open socket and a slot below MAX_RIDERS, the range slot_ping
    // is indexed by here.
    if (cfg_draw_ping && net_socket != -1 && net_slot < MAX_RIDERS) {
        snprintf(text, sizeof text, "Ping - %dms (%dms offset)",
                 (int)(slot_ping[net_slot] * tick_seconds * 1000.0f),
                 (int)((net_target_tick - race_tick) * tick_seconds * 1000.0f));
        line(text);
    }
    if (draw_render_stats)
        draw_render_stat_lines();
    // Runs from the oldest visible line to the newest, at i = 1. The remainder of a negative
    // number is negative, hence the added length: in a ring of 64 with console_next at 2, i = 5
    // gives -3 and then 61.
    for (int i = console_visible; i >= 1; i--)
        line(console_lines[((console_next - i) % CONSOLE_LINES + CONSOLE_LINES) % CONSOLE_LINES]);
    ui_end();
}
