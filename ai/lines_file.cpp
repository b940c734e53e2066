// ai/lines_file.cpp: reading and writing the "ct03" racing-lines files.
#include "ai/lines_file.h"
#include "ai/line_clearance.h"
#include "ai/line_graph.h"
#include "ai/line_stats.h"
#include "track/racing_lines.h"
#include "core/console.h"
#include "core/mem.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "core/game_state.h"
#include "platform/vorn_log.h"
#include "track/track.h"
#include <cstdio>
#include <cstdlib>
#include <string>

static const int SUM_LIMIT = 100000000;
static const int COUNT_LIMIT = 65535;
static const int MAX_COPIES = 16;  // of one lines file in the search folders and archives

// Old statistics fade by halving the counts while the means stay.
static void renormalise(line_slot *slot)
{
    for (int pass = 0; pass < 17; pass++) {
        if (slot->sum_total_time <= SUM_LIMIT && slot->completions <= COUNT_LIMIT &&
            slot->crashes <= COUNT_LIMIT)
            break;
        int h = slot->completions / 2;
        if (h != 0) {
            slot->sum_middle_time = slot->sum_middle_time / slot->completions * h;
            slot->sum_total_time = slot->sum_total_time / slot->completions * h;
            slot->completions = h;
        }
        slot->crashes /= 2;
    }
    if (slot->sum_middle_time > SUM_LIMIT) slot->sum_middle_time = SUM_LIMIT;
    if (slot->sum_total_time > SUM_LIMIT) slot->sum_total_time = SUM_LIMIT;
    if (slot->completions > COUNT_LIMIT) slot->completions = COUNT_LIMIT;
    if (slot->crashes > COUNT_LIMIT) slot->crashes = COUNT_LIMIT;
}

static int read_point(stream *s, line_point *p)
{
    return stream_scanf(s, " [ %f %f %f ] %f %f ", &p->x, &p->y, &p->z, &p->speed, &p->lean) == 5;
}

// One record into slot, or read and dropped when slot is null. 0 when the record could not
// be read (the file is then no longer in step).
static int lines_read_slot(stream *s, line_slot *slot)
{
    int v[9];
    if (stream_scanf(s, " %d %d %d %d %d %d %d %d %d ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                     &v[6], &v[7], &v[8]) != 9)
        return 0;
    int count = v[0];
    if (count < 0 || count > LINES_MAX_POINTS) {
        console_printf("Racing line with %d points refused\n", count);
        return 0;
    }
    line_point scratch;
    if (!slot) {
        for (int i = 0; i < count; i++)
            if (!read_point(s, &scratch))
                return 0;
        return 1;
    }
    line_slot_clear(slot);
    if (count == 0)
        return 1;
    line_point *points = (line_point *)mem_alloc(sizeof(line_point) * count);
    for (int i = 0; i < count; i++)
        if (!read_point(s, &points[i])) {
            free(points);
            return 0;
        }
    slot->points = points;
    slot->point_count = count;
    slot->recorded_middle_time = v[1];
    slot->recorded_total_time = v[2];
    slot->completions = v[3];
    slot->best_middle_time = v[4];
    slot->best_total_time = v[5];
    slot->sum_middle_time = v[6];
    slot->sum_total_time = v[7];
    slot->crashes = v[8];
    slot->line_id = ++line_id_counter;
    renormalise(slot);
    return 1;
}

// 1 when read whole, 0 when the file is of another layout, -1 when it is damaged (what came
// before the damage is kept).
static int read_table(stream *s)
{
    int segments = 0;
    if (stream_scanf(s, "ct03 %d ", &segments) != 1)
        return -1;
    if (segments != line_table_segments)
        return 0;
    for (int v = 0; v < line_table_segments; v++) {
        int records = 0;
        if (stream_scanf(s, " %d ", &records) != 1)
            return -1;
        if (records < 0 || records > LINES_MAX_RECORDS) {
            console_printf("Racing lines: segment %d with %d lines refused\n", v, records);
            return -1;
        }
        if (debug_level)
            vorn_log("%d: %d\n", v, records);
        line_slot *slots = line_segment_slots(v);
        int ok = 1;
        for (int i = 0; i < records && ok; i++)
            ok = lines_read_slot(s, i < LINE_SLOTS ? &slots[i] : nullptr);
        if (!ok)
            return -1;
    }
    return 1;
}

// The table is written back over the user's file at the next reset: a damaged one, or one of
// another layout of the track, is moved aside first, so the next copy (the game's own lines)
// is read in its place, and nothing read from it is ever saved as a whole file.
static int set_aside(stream *s, int ok)
{
    const char *name = stream_read_name(s);
    if (!name || (ok == 0 && name[0] != '@'))
        return 0;
    char kept[PATH_MAX_LENGTH + 1];
    if (!stream_keep_aside(s, ".bad", 1, kept, sizeof kept))
        return 0;
    if (ok < 0)
        console_printf("Racing lines: the damaged file is kept as '%.900s'\n", kept);
    else
        console_printf("Racing lines: '%.900s' is for another layout of the track: kept as '%.900s'\n", name, kept);
    return 1;
}

// A user's file that could not be moved aside stays as it is: the table is then not saved.
static int users_file_stays;

// A file of the user's that they can't read (root's after a run as root) is moved aside
// unread, as a damaged one is, so the lines learned can be saved in its place.
static void set_aside_unreadable(const char *name)
{
    char kept[PATH_MAX_LENGTH + 1];
    if (stream_keep_name_aside(name, ".bad", 1, kept, sizeof kept)) {
        console_warn("Racing lines: the file that can't be read is kept as '%.900s'\n", kept);
        return;
    }
    users_file_stays = 1;
    console_warn("Racing lines: '%.900s' is left as it is: the lines learned won't be saved\n", name);
}

// The copies in search order until one reads whole; a damaged one with no copy after it keeps
// what came before the damage.
int lines_read_path(const char *path)
{
    lines_clear();
    users_file_stays = 0;
    if (!line_table)
        return 0;
    int ok = 0;
    for (int copy = 0, tries = 0; tries < MAX_COPIES; tries++) {
        stream *s = stream_open_copy(path, copy);
        stream_unreadable unreadable = stream_last_unreadable();  // said already, with the reason
        if (unreadable.error && unreadable.name)
            set_aside_unreadable(unreadable.name);
        if (!s)
            break;
        lines_clear();
        stream_limit(s, STREAM_LINES_MOST);
        ok = stream_past_limit(s) ? -1 : read_table(s);
        if (stream_past_limit(s)) {
            ok = -1;
            stream_limit_say("Racing lines", stream_read_name(s) ? stream_read_name(s) : path, STREAM_LINES_MOST);
        }
        int moved = ok != 1 && set_aside(s, ok);
        const char *name = stream_read_name(s);
        users_file_stays |= ok != 1 && !moved && name && name[0] == '@';
        stream_close(s);
        if (ok == 1)
            break;
        copy += !moved;  // a file moved aside is no longer met: the same number is the next copy
    }
    lines_drop_blocked();
    return ok != 0;
}

void lines_read(int skill)
{
    if (skill < 0 || skill > 2)
        skill = 0;
    lines_read_path(track_file(lines_file_names[skill]).c_str());
    lines_file_loaded = users_file_stays ? -1 : skill;
}

int lines_write_path(const char *path)
{
    if (!line_table)
        return 0;
    stream *s = stream_open_replace(path);  // says itself on the console when it can't
    if (!s)
        return 0;
    stream_printf(s, "ct03 %d\n", line_table_segments);
    for (int v = 0; v < line_table_segments; v++) {
        const line_slot *slots = line_segment_slots(v);
        int used = 0;
        for (int i = 0; i < LINE_SLOTS; i++)
            used += slots[i].point_count > 0;
        stream_printf(s, "%d\n", used);
        for (int i = 0; i < LINE_SLOTS; i++) {
            const line_slot *l = &slots[i];
            if (l->point_count <= 0)
                continue;
            stream_printf(s, "%d %d %d %d %d %d %d %d %d\n", l->point_count,
                          l->recorded_middle_time, l->recorded_total_time, l->completions,
                          l->best_middle_time, l->best_total_time, l->sum_middle_time,
                          l->sum_total_time, l->crashes);
            for (int k = 0; k < l->point_count; k++) {
                const line_point *p = &l->points[k];
                stream_printf(s, "[%f %f %f] %f %f\n", p->x, p->y, p->z, p->speed, p->lean);
            }
        }
    }
    return stream_commit(s);
}

void lines_write(const char *file_name)
{
    if (!learn_lines || !current_track)
        return;
    lines_write_path(track_file(file_name).c_str());
}

void lines_store_loaded(void)
{
    if (lines_file_loaded >= 0 && lines_file_loaded <= 2)
        lines_write(lines_file_names[lines_file_loaded]);
}
