// race/demo.cpp: the demo header, recording, the chosen demo and the list of demos.
#include "race/demo.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/rider_frame.h"
#include "race/rider_history.h"
#include "race/robot_roster.h"
#include "bike/bike.h"
#include "core/console.h"
#include "core/file_index.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "core/string_table.h"
#include "track/track.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

stream *demo_play_file;
int demo_version;
int demo_rider_count;
int demo_header_riders;
int demo_data_offset;
const char *demo_track;
demo_rider_info demo_slot_info[MAX_RIDERS];
int demo_slot_muted[MAX_RIDERS];
stream *demo_record_file;
char demo_save_name[DEMO_NAME_LENGTH];

static const char DEFAULT_DEMO[] = "@demos/default.qvdemo";
static char demo_path[PATH_MAX_LENGTH + 1];  // the chosen demo; empty: the default
static int next_rider;                    // demo_next_rider's place in demo_slot_info
static int record_slots[MAX_RIDERS];      // recorded slots, in slot order
static int record_count;
static uint8_t last_frame[MAX_RIDERS][RIDER_FRAME_BYTES];  // kept for a bike that went away
static int over_tick = -1;  // the tick the recorded race's results became final; -1 before

// ---- recording ----

static int recorded(int slot, int online)
{
    if (!bike_slots[slot])
        return 0;
    int control = slot_control[slot];
    if (!online)
        return control == CONTROL_LOCAL || control == CONTROL_ROBOT;
    return race_has_start_position() || control == CONTROL_EXTERNAL ||
           control == CONTROL_ROBOT;
}

// The header is line-based and "|"-separated: neither may come from a name.
static std::string header_text(const char *text)
{
    std::string s = text ? text : "";
    for (char &c : s)
        if (c == '|' || c == '\n' || c == '\r')
            c = '_';
    return s;
}

// A skin is written only when the rider chose one other than the model's own.
static std::string skin_text(const char *used, const char *own)
{
    if (!used || (own && strcmp(used, own) == 0))
        return "";
    return header_text(used);
}

static void write_rider(int slot, int online)
{
    const bike *b = bike_slots[slot];
    const char *const *f = b->info.files;
    rider_look look = {};
    std::string gear, graphics, wheels, helmet;
    if (online && race_net_rider(slot, &look)) {
        gear = header_text(look.gear_skin);
        graphics = header_text(look.bike_skin);
        wheels = header_text(look.wheel_skin);
        helmet = header_text(look.helmet_skin);
    } else {
        gear = skin_text(bike_get_rider_texture_name(b), f[FILE_RIDER_TEXTURE]);
        graphics = skin_text(bike_get_bike_texture_name(b), f[FILE_BIKE_TEXTURE]);
        wheels = skin_text(bike_get_wheel_texture_name(b), f[FILE_WHEEL_TEXTURE]);
        helmet = skin_text(bike_get_head_texture_name(b), f[FILE_HEAD_TEXTURE]);
    }
    stream_printf(demo_record_file, "%s|%s|%s|%s|%s\n%s\n",
                  header_text(bike_get_model_name(b)).c_str(), gear.c_str(), graphics.c_str(),
                  wheels.c_str(), helmet.c_str(), header_text(bike_get_number(b)).c_str());
}

void demo_record_start(void)
{
    demo_record_stop();
    over_tick = -1;
    std::string path = time_trial ? track_file("lastlap.qvdemo") : DEFAULT_DEMO;
    // Recorded beside the old demo, which it replaces at the stop: a full disk keeps the old one.
    demo_record_file = stream_open_replace(path.c_str());
    if (!demo_record_file)
        return;
    int online = race_online();
    record_count = 0;
    for (int slot = 0; slot < MAX_RIDERS; slot++)
        if (recorded(slot, online))
            record_slots[record_count++] = slot;
    memset(last_frame, 0, sizeof last_frame);
    stream_printf(demo_record_file, "QV05 %d %d %d %d\n%s\n", record_count, race_time_limit,
                  race_laps, race_start_tick, current_track ? current_track : "");
    for (int i = 0; i < record_count; i++)
        write_rider(record_slots[i], online);
}

void demo_write_frame(void)
{
    if (!demo_record_file)
        return;
    int online = race_online();
    int tick = race_tick - (HISTORY_FRAMES - 1);
    if (online && tick < 0)
        return;
    for (int i = 0; i < record_count; i++) {
        int slot = record_slots[i];
        if (online)
            rider_history_frame_at(slot, last_frame[slot], tick);
        else if (bike_slots[slot])
            rider_frame_pack(bike_slots[slot], last_frame[slot]);
        stream_write(demo_record_file, last_frame[slot], RIDER_FRAME_BYTES);
    }
    if (stream_bytes_held(demo_record_file) >= DEMO_HAND_ON_BYTES)
        stream_hand_on(demo_record_file);
    else
        stream_flush(demo_record_file);
}

void demo_record_end_if_over(void)
{
    if (!demo_record_file || time_trial || !results_final) {
        over_tick = -1;
        return;
    }
    if (over_tick < 0)
        over_tick = race_tick;
    // Online the frames are written a second late: the last ones are still to come.
    if (race_online() && race_tick - over_tick < HISTORY_FRAMES - 1)
        return;
    over_tick = -1;
    demo_record_stop();
}

int demo_record_stop(void)
{
    if (!demo_record_file)
        return 1;
    int written = stream_commit(demo_record_file);  // a failed save says why on the console
    demo_record_file = nullptr;
    if (!demo_save_name[0])
        return written;
    // Refused when the name is taken: the demo then stays the default one.
    std::string target = std::string("@demos/") + demo_save_name;
    file_rename(DEFAULT_DEMO, target.c_str());
    demo_save_name[0] = 0;
    return written;
}

// Names come from the console: they stay inside "demos/".
int demo_save_as(const char *name)
{
    size_t n = name ? strlen(name) : 0;
    if (n == 0 || n >= DEMO_NAME_LENGTH || name[0] == '.' || strpbrk(name, "/\\:")) {
        console_printf("\"%s\" cannot name a demo\n", name ? name : "");
        return 0;
    }
    memcpy(demo_save_name, name, n + 1);
    return 1;
}

void demo_choose(const char *path)
{
    demo_path[0] = 0;
    if (path && strlen(path) < sizeof demo_path)
        strcpy(demo_path, path);
    else if (path)
        console_printf("Demo path too long: %.60s...\n", path);
}

// Made again at every call: the names point into the file index, which a free forgets.
const char *const *demo_list(void)
{
    static std::vector<const char *> names;
    names.clear();
    file_index_build();
    const char *const *all = file_index_list();
    for (int i = 0; all && all[i]; i++) {
        size_t n = strlen(all[i]);
        if (n > 13 && strncmp(all[i], "demos/", 6) == 0 && strcmp(all[i] + n - 7, ".qvdemo") == 0)
            names.push_back(all[i]);
    }
    names.push_back(nullptr);
    return names.data();
}

// ---- the header of a demo for playback ----

static int refuse(const char *path, const char *why)
{
    console_printf("Demo \"%s\" is damaged: %s\n", path, why);
    demo_track = nullptr;
    for (auto &info : demo_slot_info)
        info = {};
    stream_close(demo_play_file);
    demo_play_file = nullptr;
    return 0;
}

// One whole line into buffer; its bytes are counted into the data offset.
static int read_line(char *buffer)
{
    if (!stream_gets(demo_play_file, buffer, DEMO_LINE_LENGTH))
        return 0;
    size_t n = strlen(buffer);
    demo_data_offset += (int)n;
    if (n == 0 || buffer[n - 1] != '\n')
        return 0;
    buffer[n - 1] = 0;
    return 1;
}

static const char *field(const char *text)
{
    return text && text[0] ? string_intern(text) : nullptr;
}

static void split_rider(char *line, demo_rider_info *info)
{
    char *parts[5] = {};
    char *p = line;
    for (int i = 0; i < 5 && p; i++) {  // what follows a fifth "|" is dropped
        parts[i] = p;
        p = strchr(p, '|');
        if (p)
            *p++ = 0;
    }
    info->model = field(parts[0]);
    info->gear_skin = field(parts[1]);
    info->bike_skin = field(parts[2]);
    info->wheel_skin = field(parts[3]);
    info->helmet_skin = field(parts[4]);
}

static int same_text(const char *header, const char *row)
{
    return header ? row && strcmp(header, row) == 0 : row == nullptr;
}

// The header names a computer rider as its bike was built from the roster row of its number.
static int roster_rider(const demo_rider_info &info)
{
    for (const robot_entry &row : robot_roster)
        if (strcmp(info.number, row.number) == 0 && info.model &&
            (strcmp(info.model, row.model) == 0 || strcmp(info.model, race_renamed_model(row.model)) == 0) &&
            same_text(info.gear_skin, row.gear_skin) && same_text(info.helmet_skin, row.helmet_skin) &&
            same_text(info.bike_skin, row.bike_skin) && same_text(info.wheel_skin, row.wheel_skin))
            return 1;
    return 0;
}

// The track id names a folder: a path would reach outside the search folders.
int demo_play_open(const char *given)
{
    demo_play_close();
    for (auto &info : demo_slot_info)
        info = {};
    std::string path = given          ? given
                       : demo_path[0] ? demo_path
                       : time_trial   ? track_file("fastlap.qvdemo")
                                      : DEFAULT_DEMO;
    const char *name = path.c_str();
    demo_play_file = stream_open(name, "rb");
    if (!demo_play_file)
        return 0;
    demo_data_offset = 0;
    char line[DEMO_LINE_LENGTH];
    if (!read_line(line))
        return refuse(name, "no header");
    int version = 0, riders = 0, limit = 0, laps = race_laps, start = DEMO_OLD_START_TICK;
    if (sscanf(line, "QV%d %d %d %d %d", &version, &riders, &limit, &laps, &start) < 3)
        return refuse(name, "not a demo header");
    if (version != 4 && version != 5)
        return refuse(name, "unknown version");
    if (riders < 0 || riders > DEMO_RIDERS_LIMIT || limit < 0 || laps < 0 || start < 0)
        return refuse(name, "absurd race values");
    if (!read_line(line))
        return refuse(name, "no track line");
    if (!path_name_is_safe(line))  // the track id becomes part of paths
        return refuse(name, "bad track name");
    demo_track = string_intern(line);
    for (int i = 0; i < riders; i++) {
        if (!read_line(line))
            return refuse(name, "rider lines cut short");
        demo_rider_info info = {};
        split_rider(line, &info);
        if (!read_line(line))
            return refuse(name, "rider lines cut short");
        memcpy(info.number, line, strnlen(line, sizeof info.number - 1));  // zero-filled above
        info.computer = roster_rider(info);
        if (i < MAX_RIDERS)
            demo_slot_info[i] = info;
    }
    demo_version = version;
    demo_header_riders = demo_rider_count = riders;
    race_time_limit = limit;
    race_laps = laps;
    race_start_tick = start;
    next_rider = 0;
    return 1;
}

void demo_play_close(void)
{
    if (demo_play_file)
        stream_close(demo_play_file);
    demo_play_file = nullptr;
    demo_rider_count = demo_header_riders = 0;
    memset(demo_slot_muted, 0, sizeof demo_slot_muted);
    demo_progress_forget();
}

int demo_next_rider(rider_look *out)
{
    int limit = demo_header_riders < MAX_RIDERS ? demo_header_riders : MAX_RIDERS;
    if (!demo_play_file || next_rider >= limit)
        return 0;
    const demo_rider_info &info = demo_slot_info[next_rider++];
    *out = {info.number, info.model, info.gear_skin, info.helmet_skin, info.bike_skin,
            info.wheel_skin};
    return 1;
}

static int riders_with_slots(void)
{
    return demo_header_riders < MAX_RIDERS ? demo_header_riders : MAX_RIDERS;
}

int demo_player_rider(const char *number)
{
    int first = -1;
    for (int i = 0; i < riders_with_slots(); i++) {
        if (demo_slot_info[i].computer)
            continue;
        if (number && strcmp(demo_slot_info[i].number, number) == 0)
            return i;
        if (first < 0)
            first = i;
    }
    return first;
}

// As the frames are dealt: the external slots with a bike, in slot order, take the riders in turn.
int demo_rider_slot(int rider)
{
    if (!demo_play_file || rider < 0)
        return -1;
    for (int slot = 0, k = 0; slot < MAX_RIDERS; slot++)
        if (bike_slots[slot] && slot_control[slot] == CONTROL_EXTERNAL && k++ == rider)
            return slot;
    return -1;
}

int demo_has_computer_rider(void)
{
    if (!demo_play_file)
        return 0;
    for (int slot = 0, k = 0; slot < MAX_RIDERS && k < riders_with_slots(); slot++)
        if (bike_slots[slot] && slot_control[slot] == CONTROL_EXTERNAL && demo_slot_info[k++].computer)
            return 1;
    return 0;
}
