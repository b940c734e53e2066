// race/results_file.cpp: "@results.txt"; every line ends "\r\n" as the file always has.
#include "race/results_file.h"
#include "race/race_progress.h"
#include "track/lap_structure.h"
#include "bike/bike.h"
#include "bike/physics_world.h"
#include "core/console.h"
#include "core/stream.h"
#include "track/track.h"
#include <ctime>

static void split_ms(int ms, int *minutes, int *seconds, int *millis)
{
    *minutes = ms / 60000;
    *seconds = ms / 1000 - 60 * *minutes;
    *millis = ms % 1000;
}

static int ticks_to_ms(int ticks)
{
    return (int)((float)ticks * tick_seconds * 1000.0f);
}

// A rider who did not finish shows "DNF" for its total time, and a rider without a timed lap
// (every rider of a 1-lap race) "-" for its best time; a finisher's row is as it always was.
static void write_row(stream *s, const standings_entry *e, const bike *b)
{
    int m, sec, ms;
    stream_printf(s, "%4s | %12s | %4d | ", b->number, bike_get_model_name(b), race_laps_of(e->crossings));
    if (b->finished) {
        split_ms(ticks_to_ms(e->newest_tick - race_start_tick), &m, &sec, &ms);
        stream_printf(s, "%3d:%02d.%03d | ", m, sec, ms);
    } else {
        stream_printf(s, "%10s | ", "DNF");
    }
    int lap = race_best_lap(b, nullptr);
    if (!lap) {
        stream_printf(s, "%4d | %10s\r\n", 0, "-");
        return;
    }
    split_ms((int)(bike_lap_time(b, lap) * 1000.0f), &m, &sec, &ms);
    stream_printf(s, "%4d | %3d:%02d.%03d\r\n", lap, m, sec, ms);
}

static const bike *entry_bike(const standings_entry *e)
{
    return race_slot_valid(e->slot) ? bike_slots[e->slot] : nullptr;
}

static void write_crossings(stream *s, const bike *b)
{
    stream_printf(s, "\r\n%d\r\n", b->gate_count);
    int line_end = first_lap_gates;  // the first line holds the first lap
    int on_line = 0;
    for (int i = 0; i < b->gate_count; i++) {
        if (on_line > 0)
            stream_puts(s, " ");
        int t = bike_gate_tick(b, i);
        if (t == -1)
            stream_printf(s, "%8d", -1);
        else
            stream_printf(s, "%8.3f", (float)(t - race_start_tick) * tick_seconds);
        on_line++;
        if (i + 1 == line_end || i + 1 == b->gate_count) {
            stream_puts(s, "\r\n");
            on_line = 0;
            if (i + 1 == line_end)
                line_end += lap_gates > 0 ? lap_gates : b->gate_count;
        }
    }
}

int results_file_saved = -1;

int results_file_write(const standings_entry *entries, int count)
{
    results_file_saved = 0;
    stream *s = stream_open_replace("@results.txt");  // says itself on the console when it can't
    if (!s)
        return 0;
    stream_printf(s, "Time=%.2f|Laps=%d|Track=%s|Date=%ld\r\n",
                  (float)race_time_limit * tick_seconds, race_laps,
                  current_track ? current_track : "", (long)time(nullptr));
    stream_printf(s, "%4s | %12s | %4s | %10s | %4s | %10s\r\n", "No.", "Bike", "Laps",
                  "Total Time", "BLap", "Best Time");
    for (int i = 0; i < count; i++)
        if (entry_bike(&entries[i]))
            write_row(s, &entries[i], entry_bike(&entries[i]));
    for (int i = 0; i < count; i++)
        if (entry_bike(&entries[i]))
            write_crossings(s, entry_bike(&entries[i]));
    results_file_saved = stream_commit(s);
    return results_file_saved;
}
