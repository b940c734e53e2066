// frontend/net_answers.cpp
#include "frontend/net_answers.h"
#include "core/game_state.h"
#include "frontend/frame_loop.h"
#include "frontend/menu.h"
#include "frontend/race_lists.h"
#include "frontend/riding_aids.h"
#include "frontend/settings.h"
#include "core/growable_array.h"
#include "net/net_client.h"
#include "net/net_frontend.h"
#include <cstring>

// Real time: the game's own time runs slow while a connected race waits for the server's
// clock, and the hello and the resends must still go out every second.
static double clock_now(void) { return clock_seconds(); }

// Turns a missing skin file into an empty string, so the rider settings never carry a null skin
// name.
static const char *skin_or_empty(const menu_choice *choice, const growable_array *files)
{
    const char *file = settings_skin_file(choice, files);
    return file ? file : "";
}

static void rider_settings(net_rider_settings *out)
{
    // A choice outside the list, such as -1 or BIKE_CHOICES itself, falls back to the first bike
    // instead of reading past the names.
    int bike = cfg_bike.current >= 0 && cfg_bike.current < BIKE_CHOICES ? cfg_bike.current : 0;
    out->model = bike_choice_names[bike];
    out->gear = skin_or_empty(&cfg_rider_texture, &rider_skin_files);
    out->bike = skin_or_empty(&cfg_bike_texture, &bike_skin_files);
    out->wheels = skin_or_empty(&cfg_wheel_texture, &wheel_skin_files);
    out->helmet = skin_or_empty(&cfg_head_texture, &head_skin_files);
    out->number = cfg_number.text;
    out->name = cfg_name.text;
}

// The list number selects rider, bike, wheel or helmet skins, in that order; any other number
// counts as unknown.
static int skin_known(int list, const char *name)
{
    const growable_array *files[4] = {&rider_skin_files, &bike_skin_files, &wheel_skin_files,
                                      &head_skin_files};
    if (list < 0 || list > 3)
        return 0;
    for (int i = 0; i < files[list]->count; i++) {
        const char **entry = (const char **)growable_array_at(files[list], i);
        // Entries may be missing or null and are passed over. The name must match exactly,
        // including case.
        if (entry && *entry && strcmp(*entry, name) == 0)
            return 1;
    }
    return 0;
}

// Gives back the installed track's own id string rather than the caller's, or null when no id
// matches or no ids are loaded.
static const char *track_find(const char *id)
{
    for (int i = 0; i < track_choice.count; i++)
        if (track_ids && track_ids[i] && strcmp(track_ids[i], id) == 0)
            return track_ids[i];
    return nullptr;
}

// The chooser counts as well as the bike page.
static int appearance_menu_open(void)
{
    return menu_screen == MENU_BIKE_SETUP || menu_screen == MENU_CHOOSER;
}

static int record_demo(void) { return cfg_record.current != 0; }
static int arcade_setting(void) { return cfg_arcade.current != 0; }

void net_answers_install(void)
{
    // The entries are matched by position, so their order must follow the members of net_frontend.
    // Being static, the table outlives this call.
    static const net_frontend answers = {clock_now,  rider_settings, skin_known,   track_find,
                                         appearance_menu_open, record_demo, arcade_setting};
    // The answers are handed over first so that they are in place when net_init runs.
    net_set_frontend(&answers);
    net_init();
}
