// frontend/settings.cpp: the settings records with their defaults, and the appearance lists.
#include "frontend/settings.h"
#include "core/helpers.h"
#include "frontend/settings_records.h"
#include "core/file_index.h"
#include "core/mem.h"
#include "core/string_table.h"
#include "race/race.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A choice stores only an index into its table, so the order of the entries is part of their
// meaning: here 0 is off and 1 is on. The counts are passed by hand below and must change with the
// tables.
static const char *NO_YES[] = {"No", "Yes"};
static const char *SKILLS[] = {"Novice", "Amateur", "Expert"};
// The index is the slot's line-up kind; the default gates below rely on 1 being a human and 2 a
// robot.
static const char *SLOT_KINDS[] = {"Empty", "Human", "Robot", "Robot (2 stroke)", "Robot (4 stroke)"};
// window_open takes entry 1 as windowed and every other entry as fullscreen, so "Windowed" has to
// stay second.
static const char *VIDEO_MODES_FIXED[] = {"Default Fullscreen", "Windowed"};
static const char *TEXTURE_DIMS[] = {"32x32", "64x64", "128x128", "256x256", "512x512", "1024x1024"};
static const char *PLAYBACK_MODES[] = {"Playback Only", "Race Against"};
// Until the skin lists are built every appearance offers only the model's own texture.
static const char *DEFAULT_ONLY[] = {"default"};

// window_open replaces both sizes with the desktop's when either is below 1 or too large for the
// display.
int cfg_xres = 640, cfg_yres = 480;
int cfg_draw_fps = 0, cfg_draw_time = 0, cfg_draw_ping = 1;
int cfg_spy = 0;
int cfg_billboard_optimize_lookahead = 8;

menu_choice cfg_record = settings_choice("Record Demo", NO_YES, 2, 0);
menu_choice cfg_skill = settings_choice("Robot Skill", SKILLS, 3, 0);
// The numbers are the default, the step, the minimum and the maximum.
menu_number cfg_minutes = settings_number("Minutes", 0, 1, 0, 60);
menu_number cfg_laps = settings_number("Laps", 5, 1, 0, 50);

// A first New Race has the player at gate 20 among five robots; all gates empty would start a
// race with nobody in it.
#define GATE(n) settings_choice("Gate " #n, SLOT_KINDS, 5, 0)
// The gate number becomes part of the label and the kind becomes the current entry: GATE_AS(20, 1)
// is "Gate 20" set to "Human".
#define GATE_AS(n, kind) settings_choice("Gate " #n, SLOT_KINDS, 5, kind)
// Entries count from 0 while labels count from 1, so "Gate 20" is entry 19. A gate left out of the
// list would shift those after it and leave a record without a label at the end.
menu_choice gate_slot_choices[GATE_CHOICES] = {
    GATE(1), GATE(2), GATE(3), GATE(4), GATE(5), GATE(6), GATE(7), GATE(8),
    GATE(9), GATE(10), GATE(11), GATE(12), GATE(13), GATE(14), GATE(15), GATE(16),
    GATE(17), GATE_AS(18, 2), GATE_AS(19, 2), GATE_AS(20, 1), GATE_AS(21, 2), GATE_AS(22, 2), GATE_AS(23, 2), GATE(24),
    GATE(25), GATE(26), GATE(27), GATE(28), GATE(29), GATE(30), GATE(31), GATE(32),
    GATE(33), GATE(34), GATE(35), GATE(36), GATE(37), GATE(38), GATE(39), GATE(40),
};
#undef GATE
#undef GATE_AS

menu_number cfg_ghost_fade_distance = settings_number("Ghost Fade Distance", 10, 1, 0, 40);
menu_choice cfg_time_trial_abort = settings_choice("Backing Up Aborts Attempt", NO_YES, 2, 1);

// The index in cfg_bike selects from this table and from bike_skin_prefixes alike, so both must
// keep the same order and length.
const char *const bike_choice_names[BIKE_CHOICES] = {
    "crf250(2009)", "kx250f(2009)", "rmz250(2009)", "yz250f(2009)",
    "crf250(2008)", "kx250f(2008)", "rmz250(2008)", "yz250f(2008)",
    "crf250(2007)", "kx250f(2007)", "rmz250(2007)", "yz250f(2007)",
    "yz250f_se(2006)", "cr125", "kx125", "rm125", "yz125",
};
// Model years with the same prefix share their skins. The closing dash keeps similar names apart:
// "yz250f-" does not match a file that begins with "yz250f_se-".
const char *const bike_skin_prefixes[BIKE_CHOICES] = {
    "crf250-", "kx250f-", "rmz250-", "yz250f-", "crf250-", "kx250f-", "rmz250-", "yz250f-",
    "crf250-", "kx250f-", "rmz250-", "yz250f-", "yz250f_se-", "cr125-", "kx125-", "rm125-",
    "yz125-",
};
// Each pair is the older name, then the current one; a name without a year becomes the 2008 model.
const char *const bike_name_renames[4][2] = {
    {"crf250", "crf250(2008)"},
    {"kx250f", "kx250f(2008)"},
    {"rmz250", "rmz250(2008)"},
    {"yz250f", "yz250f(2008)"},
};

menu_choice cfg_bike = settings_choice("Bike", bike_choice_names, BIKE_CHOICES, 0);

// The menu records point at these buffers, so they must be writable and one character longer than
// the limit given below, for the terminator.
static char name_text[64] = "Zed Berming";
static char number_text[4] = "999";
menu_text cfg_name = settings_text("Name", name_text, 63);
menu_text cfg_number = settings_text("Number", number_text, 3);

menu_choice cfg_rider_texture = settings_choice("Riding Gear", DEFAULT_ONLY, 1, 0);
menu_choice cfg_head_texture = settings_choice("Helmet", DEFAULT_ONLY, 1, 0);
menu_choice cfg_bike_texture = settings_choice("Bike Graphics", DEFAULT_ONLY, 1, 0);
menu_choice cfg_wheel_texture = settings_choice("Wheel Graphics", DEFAULT_ONLY, 1, 0);

menu_choice cfg_video_mode = settings_choice("Video Mode", VIDEO_MODES_FIXED, 2, 0);
// No public race server is run for the game: the default is a qv-server on this machine, so a
// first connect never sends the rider's name to a host nobody here controls.
static char server_text[SERVER_NAME_LENGTH + 1] = "localhost";
menu_text cfg_server_name = settings_text("Server", server_text, SERVER_NAME_LENGTH);
char server_name_history[SERVER_HISTORY][SERVER_NAME_LENGTH + 1];

menu_number cfg_ground_detail = settings_number("Ground Geometric Detail", 50, 1, 0, 100);
menu_number cfg_ground_texture_detail = settings_number("Ground Texture Levels", 9, 1, 0, 10);
menu_choice cfg_ground_texture_dim = settings_choice("Ground Texture Resolution", TEXTURE_DIMS, 6, 2);
menu_choice cfg_ground_mipmaps = settings_choice("Enable Ground Mipmaps", NO_YES, 2, 1);
// graphics_prepare only clears the capability flag when this is "No"; "Yes" cannot turn on what
// the driver lacks.
menu_choice cfg_use_fbo = settings_choice("Use Framebuffer Objects", NO_YES, 2, 1);
menu_choice cfg_use_shader = settings_choice("Use Shader Programs", NO_YES, 2, 1);
menu_number cfg_roost_density = settings_number("Roost Density", 250, 10, 0, 1000);
menu_choice cfg_lens_flare = settings_choice("Enable Lens Flares", NO_YES, 2, 1);
menu_choice cfg_hide_rider = settings_choice("Hide 1st Person Rider", NO_YES, 2, 0);
menu_choice cfg_rigid_camera = settings_choice("Rigid 3rd person camera", NO_YES, 2, 0);
// cfg_model_detail lives with the view (gfx/view_state.h): statue drawing reads it.
menu_number cfg_model_texture_detail = settings_number("Model Texture Detail", 9, 1, 0, 10);
menu_number cfg_fov = settings_number("Field Of View", 110, 1, 10, 170);
// The step is 1/32, which a double holds exactly, so 32 steps lead from 0 to 1 without rounding
// error.
menu_number cfg_first_person_height = settings_number("1st Person Height", 0, 0.03125, 0, 1);
menu_number cfg_first_person_angle = settings_number("1st Person Angle", 0, 1, 0, 40);
menu_number cfg_volume = settings_number("Volume", 10, 1, 0, 10);
menu_choice cfg_playback_mode = settings_choice("Playback Mode", PLAYBACK_MODES, 2, 0);

// Entry i of a files list belongs to entry i of its names list, which lets one choice index serve
// both.
growable_array rider_skin_files, rider_skin_names;
growable_array head_skin_files, head_skin_names;
growable_array bike_skin_files, bike_skin_names;
growable_array wheel_skin_files, wheel_skin_names;

// The elements are the pointers themselves, hence the address of p. Callers need no check of their
// own, since a failed append goes to mem_out_of_memory.
static void append_pointer(growable_array *list, const char *p)
{
    if (!growable_array_append(list, &p))
        mem_out_of_memory();
}


void skins_list(growable_array *files, growable_array *names, const char *prefix)
{
    // An element size of 0 marks an array not created yet, as these globals start out; later calls
    // only reset the count and fill the array again.
    if (files->elem_size == 0)
        growable_array_create(files, sizeof(const char *));
    if (names->elem_size == 0)
        growable_array_create(names, sizeof(const char *));
    files->count = 0;
    names->count = 0;
    // The default takes entry 0 in both lists, so they hold one valid entry even when no file
    // matches or there is no index.
    append_pointer(files, nullptr);
    append_pointer(names, string_intern("default"));
    const char *const *list = file_index_list();
    size_t prefix_length = strlen(prefix);
    for (int i = 0; list && list[i]; i++) {
        const char *name = list[i];
        size_t n = strlen(name);
        // The "_norm" and "_spec" images end in ".png" too and would otherwise be offered as
        // skins.
        if (!ends_with(name, ".png") || ends_with(name, "_norm.png") || ends_with(name, "_spec.png"))
            continue;
        const char *slash = strrchr(name, '/');
        const char *base = slash ? slash + 1 : name;
        size_t base_length = strlen(base);
        // The 4 is the length of ".png". The test also keeps skin_length from wrapping below zero:
        // "wheels-red.png" has 14 characters, the prefix 7, which leaves 3 for "red".
        if (base_length < prefix_length + 4 || strncmp(base, prefix, prefix_length) != 0)
            continue;
        // Two extra bytes hold the "@" and the terminator. The buffer then serves for the skin
        // name as well, which is always shorter than the path.
        char *path = (char *)mem_alloc(n + 2);
        path[0] = '@';
        memcpy(path + 1, name, n + 1);
        append_pointer(files, string_intern(path));
        size_t skin_length = base_length - prefix_length - 4;
        memcpy(path, base + prefix_length, skin_length);
        path[skin_length] = 0;
        append_pointer(names, string_intern(path));
        free(path);
    }
}

// The choice shows the name list; a current entry beyond a shorter list returns to "default".
static void choice_use_list(menu_choice *choice, const growable_array *names)
{
    // The choice takes the array's data pointer and count as they are now, so this must follow
    // every rebuild of the list.
    choice->names = (const char *const *)names->data;
    choice->count = names->count;
    if (choice->current < 0 || choice->current >= choice->count)
        choice->current = 0;
}

void settings_refresh_bike_skins(void)
{
    int bike = cfg_bike.current >= 0 && cfg_bike.current < BIKE_CHOICES ? cfg_bike.current : 0;
    skins_list(&bike_skin_files, &bike_skin_names, bike_skin_prefixes[bike]);
    choice_use_list(&cfg_bike_texture, &bike_skin_names);
    // The same index would mean another skin in the new bike's list, so it is reset even when it
    // is still in range.
    cfg_bike_texture.current = 0;
}

void settings_build_skins(void)
{
    skins_list(&rider_skin_files, &rider_skin_names, "rider_body-");
    choice_use_list(&cfg_rider_texture, &rider_skin_names);
    skins_list(&head_skin_files, &head_skin_names, "rider_head-");
    choice_use_list(&cfg_head_texture, &head_skin_names);
    skins_list(&wheel_skin_files, &wheel_skin_names, "wheels-");
    choice_use_list(&cfg_wheel_texture, &wheel_skin_names);
    // At start-up this runs before config_read, so the list is that of the default bike; a change
    // of cfg_bike needs another refresh.
    settings_refresh_bike_skins();
}

const char *settings_skin_file(const menu_choice *choice, const growable_array *files)
{
    // An index without an entry gives null, the same answer as "default".
    const char **entry = (const char **)growable_array_at(files, choice->current);
    return entry ? *entry : nullptr;
}

void settings_player_look(rider_look *out)
{
    // This is the same fallback as in settings_refresh_bike_skins, so the model and its skin list
    // agree even for an index out of range.
    int bike = cfg_bike.current >= 0 && cfg_bike.current < BIKE_CHOICES ? cfg_bike.current : 0;
    out->number = cfg_number.text ? cfg_number.text : "";
    out->model = bike_choice_names[bike];
    out->gear_skin = settings_skin_file(&cfg_rider_texture, &rider_skin_files);
    out->helmet_skin = settings_skin_file(&cfg_head_texture, &head_skin_files);
    out->bike_skin = settings_skin_file(&cfg_bike_texture, &bike_skin_files);
    out->wheel_skin = settings_skin_file(&cfg_wheel_texture, &wheel_skin_files);
}
