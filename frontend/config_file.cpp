// frontend/config_file.cpp: "@config" read at start-up and rewritten at shutdown.
#include "frontend/config_file.h"
#include "frontend/controls.h"
#include "frontend/riding_aids.h"
#include "frontend/settings.h"
#include "core/console.h"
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

enum entry_kind { ENTRY_INTEGER, ENTRY_NUMBER, ENTRY_CHOICE, ENTRY_TEXT, ENTRY_HISTORY, ENTRY_BINDING };

struct config_entry {
    const char *key;
    entry_kind kind;
    void *record;
};

static const int MAX_ENTRIES = 200;
static const int LINE_SIZE = 1024;         // 1023 characters; a longer line goes on as the next
static const int MAX_REPORTED_LINES = 32;  // a hostile file must not flood the console and log
static const int HISTORY_VALUE_MAX = 126;

static config_entry entries[MAX_ENTRIES];
static int entry_count;
static char slot_keys[GATE_CHOICES][8];
static char history_keys[SERVER_HISTORY][24];

static void add(const char *key, entry_kind kind, void *record)
{
    entries[entry_count++] = {key, kind, record};
}

static void add_numbers(const char *const *keys, menu_number *const *records, int n)
{
    for (int i = 0; i < n; i++)
        add(keys[i], ENTRY_NUMBER, records[i]);
}

static void add_choices(const char *const *keys, menu_choice *const *records, int n)
{
    for (int i = 0; i < n; i++)
        add(keys[i], ENTRY_CHOICE, records[i]);
}

// Keys and records in the order in which the file is written.
static void build_table(void)
{
    if (entry_count)
        return;
    add("xres", ENTRY_INTEGER, &cfg_xres);
    add("yres", ENTRY_INTEGER, &cfg_yres);
    add("draw_fps", ENTRY_INTEGER, &cfg_draw_fps);
    add("draw_time", ENTRY_INTEGER, &cfg_draw_time);
    add("draw_ping", ENTRY_INTEGER, &cfg_draw_ping);
    add("spy", ENTRY_INTEGER, &cfg_spy);
    add("record", ENTRY_CHOICE, &cfg_record);
    add("skill", ENTRY_CHOICE, &cfg_skill);
    add("minutes", ENTRY_NUMBER, &cfg_minutes);
    add("laps", ENTRY_NUMBER, &cfg_laps);
    for (int i = 0; i < GATE_CHOICES; i++) {
        snprintf(slot_keys[i], sizeof slot_keys[i], "slot%02d", i);
        add(slot_keys[i], ENTRY_CHOICE, &gate_slot_choices[i]);
    }
    add("ghost_fade_distance", ENTRY_NUMBER, &cfg_ghost_fade_distance);
    add("time_trial_abort", ENTRY_CHOICE, &cfg_time_trial_abort);
    add("bike", ENTRY_CHOICE, &cfg_bike);
    add("name", ENTRY_TEXT, &cfg_name);
    add("number", ENTRY_TEXT, &cfg_number);
    add("rider_texture", ENTRY_CHOICE, &cfg_rider_texture);
    add("head_texture", ENTRY_CHOICE, &cfg_head_texture);
    add("bike_texture", ENTRY_CHOICE, &cfg_bike_texture);
    add("wheel_texture", ENTRY_CHOICE, &cfg_wheel_texture);
    static const char *const aid_keys[] = {
        "stability", "leveling", "roll_damping", "roll_limit_angle", "roll_limit_factor",
        "steering_damping", "steering_strength", "max_steering_force", "direct_steering",
        "slow_damping_speed", "slow_damping_factor", "land_damping_falloff", "land_damping_factor",
    };
    static menu_number *const aid_numbers[] = {
        &cfg_stability, &cfg_leveling, &cfg_roll_damping, &cfg_roll_limit_angle,
        &cfg_roll_limit_factor, &cfg_steering_damping, &cfg_steering_strength,
        &cfg_max_steering_force, &cfg_direct_steering, &cfg_slow_damping_speed,
        &cfg_slow_damping_factor, &cfg_land_damping_falloff, &cfg_land_damping_factor,
    };
    add_numbers(aid_keys, aid_numbers, 13);
    static const char *const aid_choice_keys[] = {
        "arcade", "front_brake", "rear_brake", "stop_wheelies", "auto_shift", "auto_dab",
        "sticky_dab", "reverse_steering", "lean_indicator",
    };
    static menu_choice *const aid_choices[] = {
        &cfg_arcade, &cfg_front_brake, &cfg_rear_brake, &cfg_stop_wheelies, &cfg_auto_shift,
        &cfg_auto_dab, &cfg_sticky_dab, &cfg_reverse_steering, &cfg_lean_indicator,
    };
    add_choices(aid_choice_keys, aid_choices, 9);
    static const char *const setup_keys[] = {
        "auto_clutch_rpms", "brake_torque", "rear_brake_torque", "max_dab_speed",
        "front_sprocket_adjustment", "rear_sprocket_adjustment", "fork_compression_adjustment",
        "fork_rebound_adjustment", "fork_spring_rate_adjustment", "fork_preload_adjustment",
        "fork_oil_level_adjustment", "shock_compression_adjustment", "shock_rebound_adjustment",
        "shock_spring_rate_adjustment", "shock_preload_adjustment", "rider_yspring",
        "rider_ydamping", "rider_zspring", "rider_zdamping", "rider_mass_distribution",
    };
    static menu_number *const setup_numbers[] = {
        &cfg_auto_clutch_rpms, &cfg_brake_torque, &cfg_rear_brake_torque, &cfg_max_dab_speed,
        &cfg_front_sprocket_adjustment, &cfg_rear_sprocket_adjustment,
        &cfg_fork_compression_adjustment, &cfg_fork_rebound_adjustment,
        &cfg_fork_spring_rate_adjustment, &cfg_fork_preload_adjustment,
        &cfg_fork_oil_level_adjustment, &cfg_shock_compression_adjustment,
        &cfg_shock_rebound_adjustment, &cfg_shock_spring_rate_adjustment,
        &cfg_shock_preload_adjustment, &cfg_rider_yspring, &cfg_rider_ydamping,
        &cfg_rider_zspring, &cfg_rider_zdamping, &cfg_rider_mass_distribution,
    };
    add_numbers(setup_keys, setup_numbers, 20);
    add("video_mode", ENTRY_CHOICE, &cfg_video_mode);
    add("server_name", ENTRY_TEXT, &cfg_server_name);
    for (int i = 0; i < SERVER_HISTORY; i++) {
        snprintf(history_keys[i], sizeof history_keys[i], "server_name_hist%02d", i);
        add(history_keys[i], ENTRY_HISTORY, server_name_history[i]);
    }
    add("ground_detail", ENTRY_NUMBER, &cfg_ground_detail);
    add("ground_texture_detail", ENTRY_NUMBER, &cfg_ground_texture_detail);
    add("ground_texture_dim", ENTRY_CHOICE, &cfg_ground_texture_dim);
    add("ground_mipmaps", ENTRY_CHOICE, &cfg_ground_mipmaps);
    add("use_fbo", ENTRY_CHOICE, &cfg_use_fbo);
    add("use_shader", ENTRY_CHOICE, &cfg_use_shader);
    add("roost_density", ENTRY_NUMBER, &cfg_roost_density);
    add("lens_flare", ENTRY_CHOICE, &cfg_lens_flare);
    add("hide_rider", ENTRY_CHOICE, &cfg_hide_rider);
    add("rigid_camera", ENTRY_CHOICE, &cfg_rigid_camera);
    static const char *const view_keys[] = {
        "model_detail", "model_texture_detail", "fov", "first_person_height",
        "first_person_angle", "volume",
    };
    static menu_number *const view_numbers[] = {
        &cfg_model_detail, &cfg_model_texture_detail, &cfg_fov, &cfg_first_person_height,
        &cfg_first_person_angle, &cfg_volume,
    };
    add_numbers(view_keys, view_numbers, 6);
    add("playback_mode", ENTRY_CHOICE, &cfg_playback_mode);
    add("billboard_optimize_lookahead", ENTRY_INTEGER, &cfg_billboard_optimize_lookahead);
    static const char *const binding_keys[] = {
        "throttle_key", "front_brake_key", "rear_brake_key", "left_key", "right_key",
        "clutch_key", "upshift_key", "downshift_key", "dab_key", "back_up_key",
        "lean_forward_key", "lean_backward_key", "pause_key", "step_key", "rewind_key",
        "skip_key", "prev_key", "next_key", "console_key", "screenshot_key",
    };
    static menu_binding *const binding_records[] = {
        &cfg_throttle_key, &cfg_front_brake_key, &cfg_rear_brake_key, &cfg_left_key,
        &cfg_right_key, &cfg_clutch_key, &cfg_upshift_key, &cfg_downshift_key, &cfg_dab_key,
        &cfg_back_up_key, &cfg_lean_forward_key, &cfg_lean_backward_key, &cfg_pause_key,
        &cfg_step_key, &cfg_rewind_key, &cfg_skip_key, &cfg_prev_key, &cfg_next_key,
        &cfg_console_key, &cfg_screenshot_key,
    };
    for (int i = 0; i < BINDING_COUNT; i++)
        add(binding_keys[i], ENTRY_BINDING, binding_records[i]);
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

static const config_entry *find_entry(const char *key)
{
    for (int i = 0; i < entry_count; i++)
        if (strcmp(entries[i].key, key) == 0)
            return &entries[i];
    return nullptr;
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

static void read_entry(const config_entry *e, const char *value)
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
            char problem[64];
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
    const config_entry *e = find_entry(key);
    if (!e) {
        report("unknown setting", key, value);
        return;
    }
    // Later riding-aid keys override the preset values this gives.
    if (e->record == &cfg_stability) {
        if (read_number(&cfg_stability, key, value))
            config_apply_stability((int)cfg_stability.value);
        return;
    }
    read_entry(e, value);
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

// The file is rewritten at quit from what could be read: the damaged one is kept beside it.
static void keep_damaged_copy(void)
{
    const char *folder = search_path_user_folder();
    if (!folder)
        return;
    char *copy = path_join(folder, "config.bad");
    if (stream_copy_file("@config", copy))
        console_printf("config: the damaged file is kept as '%.900s'\n", copy);
    free(copy);
}

void config_read(void)
{
    stream *s = stream_open("@config", "rb");
    if (!s)
        return;
    build_table();
    line_number = 0;
    reported_lines = 0;
    char line[LINE_SIZE];
    int line_start = 1, ends_line;
    while (read_piece(s, line, &ends_line)) {
        if (line_start)
            line_number++;
        line_start = ends_line;
        read_line(line);
    }
    stream_close(s);
    if (reported_lines > MAX_REPORTED_LINES)
        console_printf("config: %d more bad lines not shown\n", reported_lines - MAX_REPORTED_LINES);
    if (reported_lines > 0)
        keep_damaged_copy();
}

// Writing

static void write_binding(stream *s, const char *key, const menu_binding *b)
{
    if (b->key_name)
        stream_printf(s, "%s=(k)%s\n", key, b->key_name);
    else if (b->axis_name)
        stream_printf(s, "%s=(%f,%f)%s\n", key, b->axis_a, b->axis_b, b->axis_name);
}

static void write_entry(stream *s, const config_entry *e)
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
    const char *folder = search_path_user_folder();
    if (!folder)
        return 0;
    build_table();
    char *target = path_join(folder, "config");
    stream *s = stream_open_replace(target);
    int written = 0;
    if (s) {
        for (int i = 0; i < entry_count; i++)
            write_entry(s, &entries[i]);
        written = stream_commit(s);  // the old file goes only when the new one is complete
    } else {
        vorn_log("Can't write the configuration to '%.400s'\n", target);
    }
    free(target);
    return written;
}
