// frontend/config_file.cpp: "@config" read at start-up and rewritten at shutdown.
#include "frontend/config_file.h"
#include "frontend/controls.h"
#include "frontend/riding_aids.h"
#include "frontend/settings.h"
#include "core/console.h"
#include "core/mem.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "core/string_table.h"
#include "platform/vorn_input.h"
#include "platform/vorn_log.h"
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

enum entry_kind { ENTRY_INTEGER, ENTRY_NUMBER, ENTRY_CHOICE, ENTRY_TEXT, ENTRY_HISTORY, ENTRY_BINDING };

// One row a key, or a numbered run of keys over an array ("slot00" ... "slot39") when count
// is above 1; rows stand in the order in which the file is written. A number's default and
// range are its setting's own (settings.cpp), so the table keeps no second copy of them.
struct config_entry {
    const char *key;
    entry_kind kind;
    void *record;
    int count = 1;
    size_t stride = 0;  // bytes from one record of a run to the next
};

// A key as read or written: one of a row's records.
struct config_item {
    const char *key;
    entry_kind kind;
    void *record;
};

static const int LINE_SIZE = 1024;         // 1023 characters; a longer line goes on as the next
static const int MAX_REPORTED_LINES = 32;  // a hostile file must not flood the console and log
static const int HISTORY_VALUE_MAX = 126;
static const int KEY_SIZE = 40;

static const config_entry entries[] = {
    {"xres", ENTRY_INTEGER, &cfg_xres},
    {"yres", ENTRY_INTEGER, &cfg_yres},
    {"draw_fps", ENTRY_INTEGER, &cfg_draw_fps},
    {"draw_time", ENTRY_INTEGER, &cfg_draw_time},
    {"draw_ping", ENTRY_INTEGER, &cfg_draw_ping},
    {"spy", ENTRY_INTEGER, &cfg_spy},
    {"record", ENTRY_CHOICE, &cfg_record},
    {"skill", ENTRY_CHOICE, &cfg_skill},
    {"minutes", ENTRY_NUMBER, &cfg_minutes},
    {"laps", ENTRY_NUMBER, &cfg_laps},
    {"slot", ENTRY_CHOICE, gate_slot_choices, GATE_CHOICES, sizeof gate_slot_choices[0]},
    {"ghost_fade_distance", ENTRY_NUMBER, &cfg_ghost_fade_distance},
    {"time_trial_abort", ENTRY_CHOICE, &cfg_time_trial_abort},
    {"bike", ENTRY_CHOICE, &cfg_bike},
    {"name", ENTRY_TEXT, &cfg_name},
    {"number", ENTRY_TEXT, &cfg_number},
    {"rider_texture", ENTRY_CHOICE, &cfg_rider_texture},
    {"head_texture", ENTRY_CHOICE, &cfg_head_texture},
    {"bike_texture", ENTRY_CHOICE, &cfg_bike_texture},
    {"wheel_texture", ENTRY_CHOICE, &cfg_wheel_texture},
    {"stability", ENTRY_NUMBER, &cfg_stability},
    {"leveling", ENTRY_NUMBER, &cfg_leveling},
    {"roll_damping", ENTRY_NUMBER, &cfg_roll_damping},
    {"roll_limit_angle", ENTRY_NUMBER, &cfg_roll_limit_angle},
    {"roll_limit_factor", ENTRY_NUMBER, &cfg_roll_limit_factor},
    {"steering_damping", ENTRY_NUMBER, &cfg_steering_damping},
    {"steering_strength", ENTRY_NUMBER, &cfg_steering_strength},
    {"max_steering_force", ENTRY_NUMBER, &cfg_max_steering_force},
    {"direct_steering", ENTRY_NUMBER, &cfg_direct_steering},
    {"slow_damping_speed", ENTRY_NUMBER, &cfg_slow_damping_speed},
    {"slow_damping_factor", ENTRY_NUMBER, &cfg_slow_damping_factor},
    {"land_damping_falloff", ENTRY_NUMBER, &cfg_land_damping_falloff},
    {"land_damping_factor", ENTRY_NUMBER, &cfg_land_damping_factor},
    {"arcade", ENTRY_CHOICE, &cfg_arcade},
    {"front_brake", ENTRY_CHOICE, &cfg_front_brake},
    {"rear_brake", ENTRY_CHOICE, &cfg_rear_brake},
    {"stop_wheelies", ENTRY_CHOICE, &cfg_stop_wheelies},
    {"auto_shift", ENTRY_CHOICE, &cfg_auto_shift},
    {"auto_dab", ENTRY_CHOICE, &cfg_auto_dab},
    {"sticky_dab", ENTRY_CHOICE, &cfg_sticky_dab},
    {"reverse_steering", ENTRY_CHOICE, &cfg_reverse_steering},
    {"lean_indicator", ENTRY_CHOICE, &cfg_lean_indicator},
    {"auto_clutch_rpms", ENTRY_NUMBER, &cfg_auto_clutch_rpms},
    {"brake_torque", ENTRY_NUMBER, &cfg_brake_torque},
    {"rear_brake_torque", ENTRY_NUMBER, &cfg_rear_brake_torque},
    {"max_dab_speed", ENTRY_NUMBER, &cfg_max_dab_speed},
    {"front_sprocket_adjustment", ENTRY_NUMBER, &cfg_front_sprocket_adjustment},
    {"rear_sprocket_adjustment", ENTRY_NUMBER, &cfg_rear_sprocket_adjustment},
    {"fork_compression_adjustment", ENTRY_NUMBER, &cfg_fork_compression_adjustment},
    {"fork_rebound_adjustment", ENTRY_NUMBER, &cfg_fork_rebound_adjustment},
    {"fork_spring_rate_adjustment", ENTRY_NUMBER, &cfg_fork_spring_rate_adjustment},
    {"fork_preload_adjustment", ENTRY_NUMBER, &cfg_fork_preload_adjustment},
    {"fork_oil_level_adjustment", ENTRY_NUMBER, &cfg_fork_oil_level_adjustment},
    {"shock_compression_adjustment", ENTRY_NUMBER, &cfg_shock_compression_adjustment},
    {"shock_rebound_adjustment", ENTRY_NUMBER, &cfg_shock_rebound_adjustment},
    {"shock_spring_rate_adjustment", ENTRY_NUMBER, &cfg_shock_spring_rate_adjustment},
    {"shock_preload_adjustment", ENTRY_NUMBER, &cfg_shock_preload_adjustment},
    {"rider_yspring", ENTRY_NUMBER, &cfg_rider_yspring},
    {"rider_ydamping", ENTRY_NUMBER, &cfg_rider_ydamping},
    {"rider_zspring", ENTRY_NUMBER, &cfg_rider_zspring},
    {"rider_zdamping", ENTRY_NUMBER, &cfg_rider_zdamping},
    {"rider_mass_distribution", ENTRY_NUMBER, &cfg_rider_mass_distribution},
    {"video_mode", ENTRY_CHOICE, &cfg_video_mode},
    {"server_name", ENTRY_TEXT, &cfg_server_name},
    {"server_name_hist", ENTRY_HISTORY, server_name_history, SERVER_HISTORY, sizeof server_name_history[0]},
    {"ground_detail", ENTRY_NUMBER, &cfg_ground_detail},
    {"ground_texture_detail", ENTRY_NUMBER, &cfg_ground_texture_detail},
    {"ground_texture_dim", ENTRY_CHOICE, &cfg_ground_texture_dim},
    {"ground_mipmaps", ENTRY_CHOICE, &cfg_ground_mipmaps},
    {"use_fbo", ENTRY_CHOICE, &cfg_use_fbo},
    {"use_shader", ENTRY_CHOICE, &cfg_use_shader},
    {"roost_density", ENTRY_NUMBER, &cfg_roost_density},
    {"lens_flare", ENTRY_CHOICE, &cfg_lens_flare},
    {"hide_rider", ENTRY_CHOICE, &cfg_hide_rider},
    {"rigid_camera", ENTRY_CHOICE, &cfg_rigid_camera},
    {"model_detail", ENTRY_NUMBER, &cfg_model_detail},
    {"model_texture_detail", ENTRY_NUMBER, &cfg_model_texture_detail},
    {"fov", ENTRY_NUMBER, &cfg_fov},
    {"first_person_height", ENTRY_NUMBER, &cfg_first_person_height},
    {"first_person_angle", ENTRY_NUMBER, &cfg_first_person_angle},
    {"volume", ENTRY_NUMBER, &cfg_volume},
    {"playback_mode", ENTRY_CHOICE, &cfg_playback_mode},
    {"billboard_optimize_lookahead", ENTRY_INTEGER, &cfg_billboard_optimize_lookahead},
    {"throttle_key", ENTRY_BINDING, &cfg_throttle_key},
    {"front_brake_key", ENTRY_BINDING, &cfg_front_brake_key},
    {"rear_brake_key", ENTRY_BINDING, &cfg_rear_brake_key},
    {"left_key", ENTRY_BINDING, &cfg_left_key},
    {"right_key", ENTRY_BINDING, &cfg_right_key},
    {"clutch_key", ENTRY_BINDING, &cfg_clutch_key},
    {"upshift_key", ENTRY_BINDING, &cfg_upshift_key},
    {"downshift_key", ENTRY_BINDING, &cfg_downshift_key},
    {"dab_key", ENTRY_BINDING, &cfg_dab_key},
    {"back_up_key", ENTRY_BINDING, &cfg_back_up_key},
    {"lean_forward_key", ENTRY_BINDING, &cfg_lean_forward_key},
    {"lean_backward_key", ENTRY_BINDING, &cfg_lean_backward_key},
    {"pause_key", ENTRY_BINDING, &cfg_pause_key},
    {"step_key", ENTRY_BINDING, &cfg_step_key},
    {"rewind_key", ENTRY_BINDING, &cfg_rewind_key},
    {"skip_key", ENTRY_BINDING, &cfg_skip_key},
    {"prev_key", ENTRY_BINDING, &cfg_prev_key},
    {"next_key", ENTRY_BINDING, &cfg_next_key},
    {"console_key", ENTRY_BINDING, &cfg_console_key},
    {"screenshot_key", ENTRY_BINDING, &cfg_screenshot_key},
};

static int row_count(const config_entry &e) { return e.count > 1 ? e.count : 1; }

// Record i of a row, and its key into key_text (the row's own key when it is a single one).
static config_item row_item(const config_entry &e, int i, char (&key_text)[KEY_SIZE])
{
    if (e.count <= 1)
        return {e.key, e.kind, e.record};
    snprintf(key_text, sizeof key_text, "%s%02d", e.key, i);
    return {key_text, e.kind, (char *)e.record + (size_t)i * e.stride};
}

int config_parse_binding(menu_binding *binding, const char *text)
{
    while (isspace((unsigned char)*text))
        text++;
    if (binding->axis_id)
        vorn_axis_close(binding->axis_id);
    binding->key_name = nullptr;
    binding->key_code = 0;
    binding->axis_name = nullptr;
    binding->axis_id = nullptr;
    binding->axis_a = 0.0f;
    binding->axis_b = 1.0f;
    const char *close = strchr(text, ')');
    float a, b;
    // Non-finite ends would make every reading of the axis meaningless: such a text is a key name.
    if (text[0] == '(' && close && sscanf(text, "(%f,%f)", &a, &b) == 2 && std::isfinite(a) &&
        std::isfinite(b)) {
        binding->axis_a = a;
        binding->axis_b = b;
        binding->axis_name = string_intern(close + 1);
    }
    if (!binding->axis_name)
        binding->key_name = string_intern(strncmp(text, "(k)", 3) == 0 ? text + 3 : text);
    return 1;
}

// Reading

static int line_number;
static int reported_lines;

const char *config_printable(const char *text, char *out)
{
    int n = 0;
    for (; text[n] && n < CONFIG_SHOWN_LENGTH; n++)
        out[n] = isprint((unsigned char)text[n]) ? text[n] : '?';
    out[n] = 0;
    return out;
}

static void report(const char *problem, const char *key, const char *value)
{
    if (++reported_lines > MAX_REPORTED_LINES)
        return;
    char k[CONFIG_SHOWN_LENGTH + 1], v[CONFIG_SHOWN_LENGTH + 1];
    if (value)
        console_printf("config line %d: %s: %s=%s\n", line_number, problem, config_printable(key, k),
                       config_printable(value, v));
    else
        console_printf("config line %d: %s: %s\n", line_number, problem, config_printable(key, k));
}

// A run's key is its row's key and two digits of an index within the run.
static int find_item(const char *key, config_item *item)
{
    for (const config_entry &e : entries) {
        size_t n = strlen(e.key);
        if (e.count <= 1) {
            if (strcmp(e.key, key) == 0) {
                *item = {key, e.kind, e.record};
                return 1;
            }
        } else if (strncmp(e.key, key, n) == 0 && isdigit((unsigned char)key[n]) &&
                   isdigit((unsigned char)key[n + 1]) && !key[n + 2]) {
            int i = (key[n] - '0') * 10 + key[n + 1] - '0';
            if (i < e.count) {
                *item = {key, e.kind, (char *)e.record + (size_t)i * e.stride};
                return 1;
            }
        }
    }
    return 0;
}

static void read_integer(int *record, const char *key, const char *value)
{
    char *end;
    errno = 0;
    long v = strtol(value, &end, 10);
    if (end == value)
        report("not a number", key, value);
    else if (errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L)
        report("number out of range", key, value);
    else
        *record = (int)v;
}

// 1 when the value was set.
static int read_number(menu_number *record, const char *key, const char *value)
{
    float v;
    if (sscanf(value, "%f", &v) != 1) {
        report("not a number", key, value);
        return 0;
    }
    if (!std::isfinite(v)) {
        report("not a finite number", key, value);
        return 0;
    }
    if (!menu_number_parse(record, value))
        return 0;
    if (v < (float)record->minimum || v > (float)record->maximum)
        report("out of range, kept within it", key, value);
    return 1;
}

static void read_bike(const char *key, const char *value)
{
    for (const auto &rename : bike_name_renames)
        if (strcmp(value, rename[0]) == 0)
            value = rename[1];
    if (!menu_choice_select(&cfg_bike, value)) {
        report("no such entry", key, value);
        return;
    }
    settings_refresh_bike_skins();
}

static void read_entry(const config_item *e, const char *value)
{
    switch (e->kind) {
    case ENTRY_INTEGER:
        read_integer((int *)e->record, e->key, value);
        break;
    case ENTRY_NUMBER:
        read_number((menu_number *)e->record, e->key, value);
        break;
    case ENTRY_CHOICE:
        if (!menu_choice_select((menu_choice *)e->record, value))
            report("no such entry", e->key, value);
        break;
    case ENTRY_TEXT:
        menu_text_set((menu_text *)e->record, value);
        break;
    case ENTRY_HISTORY:
        if (strlen(value) > (size_t)HISTORY_VALUE_MAX)
            report("server name too long", e->key, value);
        else
            strcpy((char *)e->record, value);
        break;
    case ENTRY_BINDING: {
        menu_binding *b = (menu_binding *)e->record;
        config_parse_binding(b, value);
        // Nothing bound would stay so for good, as the file is written back.
        const char *name = b->axis_name ? b->axis_name : b->key_name;
        if (!name || !*name) {
            b->axis_name = nullptr;
            b->key_name = controls_default_key(b);
            char problem[80];
            snprintf(problem, sizeof problem, "nothing bound, back to '%.40s'", b->key_name ? b->key_name : "");
            report(problem, e->key, value);
        }
        break;
    }
    }
}

static int blank(const char *text)
{
    for (; *text; text++)
        if (!isspace((unsigned char)*text))
            return 0;
    return 1;
}

static void read_line(char *line)
{
    char *end = line + strlen(line);
    while (end > line && (end[-1] == '\r' || end[-1] == '\n'))
        *--end = 0;
    char *equals = strchr(line, '=');
    if (!equals) {
        if (!blank(line))
            report("no '='", line, nullptr);
        return;
    }
    char *value = equals + 1;
    *equals = 0;
    const char *key = line;
    if (strcmp(key, "ground_texture_distance") == 0)
        return;  // an older setting, accepted and ignored
    if (strcmp(key, "bike") == 0) {
        read_bike(key, value);
        return;
    }
    config_item e;
    if (!find_item(key, &e)) {
        report("unknown setting", key, value);
        return;
    }
    // Later riding-aid keys override the preset values this gives.
    if (e.record == &cfg_stability) {
        if (read_number(&cfg_stability, key, value))
            config_apply_stability((int)cfg_stability.value);
        return;
    }
    read_entry(&e, value);
}

// Up to LINE_SIZE - 1 bytes through the next line feed; 0 at the end of the file. A NUL byte
// ends the text early but not the line, so that line numbers stay right.
static int read_piece(stream *s, char *line, int *ends_line)
{
    int n = 0, c = 0;
    *ends_line = 0;
    while (n < LINE_SIZE - 1 && (c = stream_getc(s)) >= 0) {
        line[n++] = (char)c;
        if (c == '\n') {
            *ends_line = 1;
            break;
        }
    }
    line[n] = 0;
    return n > 0;
}

// The user's file as the player knows it: "@config" in full.
static std::string shown_path(const char *name)
{
    const char *folder = search_path_user_folder();
    return std::string(folder ? folder : "") + (name[0] == '@' ? name + 1 : name);
}

// The file is rewritten at quit from what could be read: the damaged one is kept beside it,
// linked rather than copied (nothing more is read), and still in place should the game never
// get to its quit.
static void keep_damaged_copy(stream *s)
{
    const char *name = stream_read_name(s);  // "@config" for the user folder's own
    char kept[PATH_MAX_LENGTH + 1];
    if (!name || name[0] != '@' || !search_path_user_folder() || !stream_keep_aside(s, ".bad", 0, kept, sizeof kept))
        return;
    console_printf("config: the damaged file is kept as '%.900s'\n", shown_path(kept).c_str());
}

// The user's file could not be read nor moved aside: it stays as it is, and this run's
// settings are not saved over it.
static int users_file_stays;

// A file the user can't read (root's after a run as root) is moved aside unread, which needs
// only the folder, so the settings of this run can still be saved in its place at quit.
static void keep_unreadable(const char *name)
{
    char kept[PATH_MAX_LENGTH + 1];
    if (stream_keep_name_aside(name, ".bad", 1, kept, sizeof kept)) {
        console_warn("config: the file that can't be read is kept as '%.900s'; this run's settings are saved "
                     "in its place\n", shown_path(kept).c_str());
        return;
    }
    users_file_stays = 1;
    console_warn("config: '%.900s' is left as it is: this run's settings won't be saved\n", shown_path(name).c_str());
}

void config_read(void)
{
    users_file_stays = 0;
    stream *s = stream_open("@config", "rb");
    stream_unreadable unreadable = stream_last_unreadable();  // said already, with the reason
    if (unreadable.error && unreadable.name && unreadable.name[0] == '@')
        keep_unreadable(unreadable.name);
    if (!s)
        return;
    line_number = 0;
    reported_lines = 0;
    char line[LINE_SIZE];
    int line_start = 1, ends_line;
    stream_limit(s, STREAM_SETTINGS_MOST);
    while (!stream_past_limit(s) && read_piece(s, line, &ends_line)) {
        if (line_start)
            line_number++;
        line_start = ends_line;
        read_line(line);
    }
    if (reported_lines > MAX_REPORTED_LINES)
        console_printf("config: %d more bad lines not shown\n", reported_lines - MAX_REPORTED_LINES);
    if (stream_past_limit(s))
        stream_limit_say("config", "config", STREAM_SETTINGS_MOST);
    if (reported_lines > 0 || stream_past_limit(s))
        keep_damaged_copy(s);
    stream_close(s);
}

// Writing

static void write_binding(stream *s, const char *key, const menu_binding *b)
{
    if (b->key_name)
        stream_printf(s, "%s=(k)%s\n", key, b->key_name);
    else if (b->axis_name)
        stream_printf(s, "%s=(%f,%f)%s\n", key, b->axis_a, b->axis_b, b->axis_name);
}

static void write_entry(stream *s, const config_item *e)
{
    switch (e->kind) {
    case ENTRY_INTEGER:
        stream_printf(s, "%s=%d\n", e->key, *(const int *)e->record);
        break;
    case ENTRY_NUMBER:
        stream_printf(s, "%s=%f\n", e->key, ((const menu_number *)e->record)->value);
        break;
    case ENTRY_CHOICE: {
        const menu_choice *c = (const menu_choice *)e->record;
        if (c->count > 0) {
            int i = c->current >= 0 && c->current < c->count ? c->current : 0;
            stream_printf(s, "%s=%s\n", e->key, c->names[i]);
        }
        break;
    }
    case ENTRY_TEXT:
        stream_printf(s, "%s=%s\n", e->key, ((const menu_text *)e->record)->text);
        break;
    case ENTRY_HISTORY:
        stream_printf(s, "%s=%s\n", e->key, (const char *)e->record);
        break;
    case ENTRY_BINDING:
        write_binding(s, e->key, (const menu_binding *)e->record);
        break;
    }
}

int config_write(void)
{
    if (users_file_stays) {
        console_warn("config: not saved over '%.900s', which can't be read\n", shown_path("@config").c_str());
        return 0;
    }
    stream *s = stream_open_replace("@config");  // says itself on the console when it can't
    if (!s)
        return 0;
    for (const config_entry &e : entries)
        for (int i = 0; i < row_count(e); i++) {
            char key[KEY_SIZE];
            config_item item = row_item(e, i, key);
            write_entry(s, &item);
        }
    return stream_commit(s);  // the old file goes only when the new one is complete
}


// A setting's value: a choice by its entry only (its name list may have been rebuilt since),
// a text by its characters, a binding with its axis closed.
struct config_saved_item {
    config_item item;
    int integer;
    menu_number number;
    char text[LINE_SIZE];
    menu_binding binding;
};

struct config_saved {
    int count;
    config_saved_item *items;
};

static int config_item_count(void)
{
    int n = 0;
    for (const config_entry &e : entries)
        n += row_count(e);
    return n;
}

config_saved *config_settings_save(void)
{
    config_saved *saved = (config_saved *)mem_alloc(sizeof(config_saved));
    saved->count = 0;
    saved->items = (config_saved_item *)mem_alloc(sizeof(config_saved_item) * (size_t)config_item_count());
    for (const config_entry &e : entries)
        for (int i = 0; i < row_count(e); i++) {
            char key[KEY_SIZE];
            config_saved_item *c = &saved->items[saved->count++];
            memset(c, 0, sizeof *c);
            c->item = row_item(e, i, key);
            switch (e.kind) {
            case ENTRY_INTEGER:
                c->integer = *(int *)c->item.record;
                break;
            case ENTRY_NUMBER:
                c->number = *(menu_number *)c->item.record;
                break;
            case ENTRY_CHOICE:
                c->integer = ((menu_choice *)c->item.record)->current;
                break;
            case ENTRY_TEXT:
                snprintf(c->text, sizeof c->text, "%s", ((menu_text *)c->item.record)->text);
                break;
            case ENTRY_HISTORY:
                snprintf(c->text, sizeof c->text, "%s", (const char *)c->item.record);
                break;
            case ENTRY_BINDING:
                c->binding = *(menu_binding *)c->item.record;
                break;
            }
        }
    return saved;
}

void config_settings_restore(config_saved *saved)
{
    for (int i = 0; i < saved->count; i++) {
        config_saved_item *c = &saved->items[i];
        switch (c->item.kind) {
        case ENTRY_INTEGER:
            *(int *)c->item.record = c->integer;
            break;
        case ENTRY_NUMBER:
            *(menu_number *)c->item.record = c->number;
            break;
        case ENTRY_CHOICE: {
            menu_choice *choice = (menu_choice *)c->item.record;
            choice->current = c->integer < choice->count ? c->integer : 0;
            break;
        }
        case ENTRY_TEXT:
            menu_text_set((menu_text *)c->item.record, c->text);
            break;
        case ENTRY_HISTORY:
            strcpy((char *)c->item.record, c->text);
            break;
        case ENTRY_BINDING: {
            menu_binding *b = (menu_binding *)c->item.record;
            axis_handle *open = b->axis_id;
            *b = c->binding;
            if (open != c->binding.axis_id) {
                // The one saved may have been closed since; the binding opens its axis again.
                if (open)
                    vorn_axis_close(open);
                b->axis_id = nullptr;
            }
            break;
        }
        }
    }
    free(saved->items);
    free(saved);
}
