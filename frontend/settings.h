// frontend/settings.h: the user's settings as menu records, and the appearance (skin) lists.
#pragma once
#include "core/growable_array.h"
#include "gfx/menu_items.h"
#include "gfx/view_state.h"

struct rider_look;

constexpr int GATE_CHOICES = 40;          // one line-up choice per rider slot
constexpr int BIKE_CHOICES = 17;
constexpr int SERVER_HISTORY = 16;
constexpr int SERVER_NAME_LENGTH = 127;   // characters of a server name

// Plain integers.
extern int cfg_xres, cfg_yres;            // window size of "Windowed"
extern int cfg_draw_fps, cfg_draw_time, cfg_draw_ping;
extern int cfg_spy;                       // the viewed rider may change while racing
extern int cfg_billboard_optimize_lookahead;

// Race.
extern menu_choice cfg_record, cfg_skill;
extern menu_number cfg_minutes, cfg_laps;
extern menu_choice gate_slot_choices[GATE_CHOICES];  // entry index = the slot's line-up kind
extern menu_number cfg_ghost_fade_distance;
extern menu_choice cfg_time_trial_abort;

// Rider and bike.
extern menu_choice cfg_bike;
extern menu_text cfg_name, cfg_number;
extern menu_choice cfg_rider_texture, cfg_head_texture, cfg_bike_texture, cfg_wheel_texture;

// Multiplayer.
extern menu_choice cfg_video_mode;        // the start-up fills in the display modes
extern menu_text cfg_server_name;
extern char server_name_history[SERVER_HISTORY][SERVER_NAME_LENGTH + 1];

// Graphics and sound.
extern menu_number cfg_ground_detail, cfg_ground_texture_detail;
extern menu_choice cfg_ground_texture_dim, cfg_ground_mipmaps, cfg_use_fbo, cfg_use_shader;
extern menu_number cfg_roost_density;
extern menu_choice cfg_lens_flare, cfg_hide_rider, cfg_rigid_camera;
extern menu_number cfg_model_texture_detail, cfg_fov;  // cfg_model_detail: gfx/view_state.h
extern menu_number cfg_first_person_height, cfg_first_person_angle, cfg_volume;
extern menu_choice cfg_playback_mode;

// "Bike" entries, their skin prefixes ("crf250-", ...) and the older names the reader accepts.
extern const char *const bike_choice_names[BIKE_CHOICES];
extern const char *const bike_skin_prefixes[BIKE_CHOICES];
extern const char *const bike_name_renames[4][2];

// Appearance lists: files ("@" paths, entry 0 null = the model's own texture) and names
// ("default" first), both growable arrays of pointers; the choices show the name lists.
extern growable_array rider_skin_files, rider_skin_names;
extern growable_array head_skin_files, head_skin_names;
extern growable_array bike_skin_files, bike_skin_names;
extern growable_array wheel_skin_files, wheel_skin_names;

// The four appearance lists and their choices (start-up, before the configuration is read).
void settings_build_skins(void);
// "Bike Graphics" offers the skins of the selected bike, and is set back to "default".
void settings_refresh_bike_skins(void);
// The "@" file of an appearance choice's current entry; null for "default".
const char *settings_skin_file(const menu_choice *choice, const growable_array *files);
// The player's rider as the Bike Setup page sets it: number, bike and the four looks.
void settings_player_look(rider_look *out);

// Only the tests call these:
// Rebuilds both lists from the file index for a file-name prefix.
void skins_list(growable_array *files, growable_array *names, const char *prefix);
