// race/series.cpp
#include "race/series.h"
#include "core/helpers.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "bike/bike.h"
#include "core/console.h"
#include "core/file_index.h"
#include "core/mem.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "core/string_table.h"
#include "core/game_state.h"
#include "track/track_list.h"
#include "race/race.h"
#include "race/race_progress.h"

series *series_list = nullptr;
int series_count = 0;
int series_selected = 0;
int series_active = -1;
int series_event_active = -1;
int series_page = 0;

static const int TEXT_MAX = 1024;

// A text item: a double-quoted text or a single word.
static int read_text(stream *s, char *out)
{
    if (stream_scanf(s, " \"%1023[^\"]\"", out) == 1)
        return 1;
    return stream_scanf(s, " %1023s", out) == 1;
}

static int track_index_of(const char *id)
{
    for (int i = 0; i < track_choice.count; i++)
        if (track_ids && track_ids[i] && strcmp(track_ids[i], id) == 0)
            return i;
    return -1;
}

static int read_points(stream *s, int *points)
{
    for (int i = 0; i < SERIES_MAX_RIDERS; i++)
        if (stream_scanf(s, " %d", &points[i]) != 1)
            return 0;
    return 1;
}

static int read_event(stream *s, series_event *e, char *text)
{
    if (!read_text(s, text))
        return 0;
    e->name = string_intern(text);
    if (!read_text(s, text))
        return 0;
    e->track = track_index_of(text);
    if (e->track < 0) {
        console_printf("Series event '%.900s' uses track '%.60s', which is not installed\n",
                       e->name, text);
        return 0;
    }
    if (debug_level)
        console_printf("  event %.60s (%.900s)\n", text, e->name);
    if (stream_scanf(s, " %d %d", &e->minutes, &e->laps) != 2)
        return 0;
    return read_points(s, e->moto_points) && read_points(s, e->series_points);
}

static int read_items(stream *s, const char *name, series *out, char *text)
{
    if (!read_text(s, text))
        return 0;
    out->title = string_intern(text);
    if (debug_level)
        console_printf("series %.900s (%.900s)\n", name, out->title);
    if (stream_scanf(s, " %d %1023s", &out->opponents, text) != 2)
        return 0;
    if (out->opponents < 0 || out->opponents > SERIES_MAX_RIDERS - 1)  // no sum that could wrap
        return 0;
    out->skill = strcmp(text, "Novice") == 0 ? 0 : strcmp(text, "Amateur") == 0 ? 1 : 2;
    for (int i = 0; i < out->opponents; i++)
        if (stream_scanf(s, " %d", &out->opponent_numbers[i]) != 1)
            return 0;
    // A count past what any file could hold is damage, not a long series.
    if (stream_scanf(s, " %d", &out->event_count) != 1 || out->event_count < 0 ||
        out->event_count > SERIES_MAX_EVENTS)
        return 0;
    out->events = (series_event *)mem_alloc((out->event_count + 1) * sizeof(series_event));
    memset(out->events, 0, (out->event_count + 1) * sizeof(series_event));
    for (int k = 0; k < out->event_count; k++)
        if (!read_event(s, &out->events[k], text))
            return 0;
    return 1;
}

int series_read(const char *name, series *out)
{
    memset(out, 0, sizeof *out);
    char path[TEXT_MAX + 8];
    snprintf(path, sizeof path, "@%s", name);
    stream *s = stream_open(path, "rb");
    if (!s) {
        console_printf("Can't open series '%.900s'\n", name);
        return 0;
    }
    char *text = (char *)mem_alloc(TEXT_MAX);
    stream_limit(s, STREAM_SETTINGS_MOST);
    int ok = !stream_past_limit(s) && read_items(s, name, out, text) && !stream_past_limit(s);
    free(text);
    stream_close(s);
    if (!ok) {
        console_printf("Series '%.900s' is damaged and left out\n", name);
        free(out->events);
        out->events = nullptr;
        return 0;
    }
    size_t n = strlen(name) + 16;
    out->standings_path = (char *)mem_alloc(n);
    snprintf(out->standings_path, n, "@%s_standings", name);
    return 1;
}

// Nothing but blanks left in the file.
static int at_end(stream *f)
{
    stream_scanf(f, " ");
    return stream_getc(f) < 0;
}

// One event's places, from 1: 1 when read whole, 0 at the end of the file, -1 when the file is
// damaged here. A hand-edited place outside 1..N + 1 is damage: it could never index the
// points tables safely.
static int read_places(stream *f, int riders, int *place)
{
    for (int i = 0; i < riders; i++) {
        if (stream_scanf(f, " %d", &place[i]) != 1)
            return i == 0 && at_end(f) ? 0 : -1;
        if (place[i] < 1 || place[i] > riders)
            return -1;
    }
    return 1;
}

// The standings are rewritten from the events read at the next result: a damaged file is
// kept beside it first, linked (it stays in place should no result come), as its later rounds
// would be lost. Where it can't be kept, it stays as it is and is never written over.
static void keep_damaged_standings(series *s, stream *f)
{
    const char *name = stream_read_name(f);
    char kept[PATH_MAX_LENGTH + 1];
    if (!name || name[0] != '@')
        return;  // the game's own copy: the user folder's file is written, never this one
    if (stream_keep_aside(f, ".bad", 0, kept, sizeof kept)) {
        console_warn("Series '%.200s': the standings are damaged after %d events: kept as '%.900s'\n", s->title,
                     s->completed, kept);
        return;
    }
    s->standings_stay = 1;
    console_warn("Series '%.200s': the damaged standings are left as they are: results won't be saved\n", s->title);
}

void series_read_standings(series *s)
{
    s->completed = 0;
    s->standings_stay = 0;
    stream *f = stream_open(s->standings_path, "rb");
    // A file of the user's there that can't be read (said already, with the reason) holds
    // rounds that a file written from fewer would lose: it stays, and no result is saved.
    if (stream_last_unreadable().error && stream_last_unreadable().name) {
        s->standings_stay = 1;
        console_warn("Series '%.200s': the standings are left as they are: results won't be saved\n", s->title);
    }
    if (f) {
        stream_limit(f, STREAM_SETTINGS_MOST);
        int riders = s->opponents + 1, got = 1;
        for (int k = 0; k < s->event_count && (got = read_places(f, riders, s->events[k].positions)) == 1; k++) {
            for (int i = 0; i < riders; i++)
                s->events[k].positions[i]--;
            s->completed = k + 1;
        }
        // Far too large to be a user's, or rounds past the last event, or damage inside: what
        // the file holds beyond what was read is kept before a result is written from it.
        if (stream_past_limit(f)) {
            stream_limit_say("Series", stream_read_name(f) ? stream_read_name(f) : s->standings_path,
                             STREAM_SETTINGS_MOST);
            keep_damaged_standings(s, f);
        } else if (got < 0 || !at_end(f)) {
            keep_damaged_standings(s, f);
        }
        stream_close(f);
    }
    series_rank_rounds(s);
}

void series_rank_rounds(series *s)
{
    int riders = s->opponents + 1;
    int totals[SERIES_MAX_RIDERS] = {};
    for (int k = 0; k < s->completed && k < s->event_count; k++) {
        series_event *e = &s->events[k];
        for (int i = 0; i < riders; i++) {
            int p = e->positions[i];
            if (p >= 0 && p < SERIES_MAX_RIDERS)
                totals[i] += e->moto_points[p];
        }
        if (e->series_points[0] == 0)
            continue;
        int ranked[SERIES_MAX_RIDERS] = {};
        for (int r = 0; r < riders; r++) {
            int best = -1;
            for (int i = 0; i < riders; i++) {
                if (ranked[i])
                    continue;
                if (best < 0 || totals[i] > totals[best] ||
                    (totals[i] == totals[best] && e->positions[i] < e->positions[best]))
                    best = i;
            }
            ranked[best] = 1;
            e->round_ranks[best] = r;
        }
        for (int i = 0; i < riders; i++)
            totals[i] = 0;
    }
}

int series_write_standings(const series *s)
{
    if (s->standings_stay) {
        console_warn("Series '%.200s': the result is not saved over standings that can't be read\n", s->title);
        return 0;
    }
    stream *f = stream_open_replace(s->standings_path);  // says itself on the console when it can't
    if (!f)
        return 0;
    for (int k = 0; k < s->completed; k++) {
        for (int i = 0; i <= s->opponents; i++)
            stream_printf(f, "%d ", s->events[k].positions[i] + 1);
        stream_printf(f, "\n");
    }
    return stream_commit(f);
}


void series_load_all(void)
{
    for (int i = 0; i < series_count; i++) {
        free(series_list[i].events);
        free(series_list[i].standings_path);
    }
    free(series_list);
    series_count = 0;
    series_selected = 0;
    series_active = series_event_active = -1;
    series_page = 0;
    const char *const *names = file_index_list();
    int capacity = 0;
    for (int i = 0; names && names[i]; i++)
        if (ends_with(names[i], ".series"))
            capacity++;
    series_list = (series *)mem_alloc((capacity + 1) * sizeof(series));
    for (int i = 0; names && names[i]; i++) {
        if (!ends_with(names[i], ".series"))
            continue;
        series *s = &series_list[series_count];
        if (!series_read(names[i], s))
            continue;
        series_read_standings(s);
        series_count++;
    }
    race_up.series_loaded();
}

// The same test as the final classification's cutting penalty: a skipped stretch ridden faster
// than the field's typical time.
static int took_cutting_penalty(const bike *b)
{
    int previous = 0, skipped = 0;
    int n = bike_gate_count(b);
    for (int i = 0; i < n; i++) {
        int t = bike_gate_tick(b, i);
        if (t == -1) {
            skipped++;
            continue;
        }
        if (skipped >= 1 && t - previous < race_section_time(i - skipped - 1, i) + 128)
            return 1;
        previous = t;
        skipped = 0;
    }
    return 0;
}

void series_record_result(void)
{
    if (series_active < 0 || series_active >= series_count) {
        series_active = series_event_active = -1;
        return;
    }
    series *s = &series_list[series_active];
    if (series_event_active != s->completed || s->completed >= s->event_count) {
        series_active = series_event_active = -1;
        return;
    }
    const standings_entry *order = results_final ? final_standings : standings;
    int count = results_final ? final_standings_count : standings_count;
    series_event *e = &s->events[s->completed];
    int n = s->opponents;
    for (int i = 0; i <= n; i++)
        e->positions[i] = n;
    int r = 0;
    for (int j = 0; j < count; j++) {
        int slot = order[j].slot;
        if (!race_slot_valid(slot) || !bike_slots[slot])
            continue;
        const bike *b = bike_slots[slot];
        if (slot_control[slot] == CONTROL_LOCAL) {
            // The player's own number may be an opponent's too: the player's place only.
            if (results_final || (b->finished && !took_cutting_penalty(b)))
                e->positions[n] = r++;
            continue;
        }
        char number[16];
        for (int i = 0; i < n; i++) {
            snprintf(number, sizeof number, "%d", s->opponent_numbers[i]);
            if (strcmp(bike_get_number(b), number) == 0) {
                e->positions[i] = r++;
                break;
            }
        }
    }
    s->completed++;
    series_rank_rounds(s);
    series_active = series_event_active = -1;
    series_write_standings(s);
}
