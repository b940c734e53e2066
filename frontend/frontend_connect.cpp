// frontend/frontend_connect.cpp
#include "frontend/frontend_connect.h"
#include "frontend/cameras.h"
#include "frontend/frame_loop.h"
#include "frontend/menus_series.h"
#include "frontend/riding_aids.h"
#include "frontend/scene.h"
#include "frontend/settings.h"
#include "race/race.h"
#include "track/track.h"

// Fills entries in the race and track modules' upcall tables with front-end functions, so those
// modules reach player settings, the free camera and sounds through pointers alone. It only stores
// pointers, and one loading-frame presenter serves both tables.
void frontend_connect(void)
{
    race_up.player_look = settings_player_look;
    race_up.apply_player_settings = config_apply_to_bike;
    race_up.progress_frame = loading_frame_present;
    race_up.free_camera_above = free_camera_above;
    race_up.engine_sound_init = slot_engine_sound_init;
    race_up.engine_sound_free = slot_engine_sound_free;
    race_up.series_loaded = series_rows_fill;
    track_up.progress_frame = loading_frame_present;
}
