// bench/qv_ride.cpp: builds N bikes of a model on a track, feeds each the scripted input, runs
// the fixed ticks in the race step's order and prints telemetry.
#include "bench/ride.h"
#include "bench/ride_exit.h"
#include "bench/ride_rows.h"
#include "bike/contacts.h"
#include "frontend/frontend_connect.h"
#include "ai/ai_connect.h"
#include "bike/bike_build.h"
#include "bike/bike_ride.h"
#include "bike/dynamics.h"
#include "bike/physics_world.h"
#include "core/search_path.h"
#include "gfx/gl_ext.h"
#include "platform/vorn_os.h"
#include "platform/vorn_window.h"
#include "race/race.h"
#include "terrain/terrain.h"
#include "track/track.h"
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>

static void print_rows(bike **bikes, int count, int tick)
{
    for (int i = 0; i < count; i++) {
        bike *b = bikes[i];
        printf("%.3f %d %.2f %.0f %d %.3f %.3f %.3f %d\n", tick * tick_seconds, i, bike_forward_speed(b),
               bike_get_rpm(b), bike_get_gear(b) + 1, body_lean_angle(bike_get_frame_body(b)),
               b->front_wheel.contact_depth, b->rear_wheel.contact_depth, b->crash_timer);
    }
}

int main(int argc, char **argv)
{
    ride_exit_install();
    vorn_os_catch_quit_signals();  // SIGTERM, SIGINT, SIGHUP: the ride ends as when its time is up
    ride_options o;
    ai_connect();  // as the game's start-up: computer riders, line learning, the player's side
    frontend_connect();
    if (!ride_parse_options(argc, argv, &o))
        return 2;
    if (o.info_shown)
        return 0;
    std::stable_sort(o.input.begin(), o.input.end(),
                     [](const ride_input_step &a, const ride_input_step &b) { return a.time < b.time; });

    user_folder_name_log();  // "lastlog.txt" in the user folder, as the game writes it
    user_folder_check();
    // The number plates are textures, so the bikes need a GL context (a display or xvfb-run).
    window *w = vorn_gl_open("qv-ride", 64, 64, 24, 0, 16, 0, 0);
    if (!w) {
        fprintf(stderr, "qv-ride: can't open a window for the GL context (no display? try xvfb-run -a)\n");
        return 1;
    }
    gl_extensions_init();
    physics_world_open();
    current_track = o.track.c_str();
    if (!track_load()) {
        fprintf(stderr, "qv-ride: can't load track '%s'\n", o.track.c_str());
        vorn_gl_close(w);
        return 1;
    }
    float centre = track_terrain->field_size * 0.5f;
    if (!o.placed)
        o.x = o.z = centre;

    bike *bikes[RIDE_MAX_BIKES];
    race_tick = 0;
    for (int i = 0; i < o.bikes; i++) {
        char number[12];
        snprintf(number, sizeof number, "%d", i + 1);
        bikes[i] = bike_create(o.model.c_str(), i, number, nullptr, nullptr, nullptr, nullptr);
        ride_apply_aids(bikes[i], o.aids);
        bike_set_auto_shift(bikes[i], o.auto_shift);
        // Side by side, 4 ft apart across the heading, centred on the place.
        float across = ((float)i - 0.5f * (float)(o.bikes - 1)) * 4.0f;
        bike_ride_place(bikes[i], o.x + across * std::cos(o.heading), o.z - across * std::sin(o.heading),
                        o.heading, o.lean, o.drop);
    }

    int code = -1;
    if (ride_extension_hook && ride_extension_hook->run)
        code = ride_extension_hook->run(&o, bikes, o.bikes);
    if (code < 0) {
        float values[RIDE_MAX_BIKES][RIDE_CONTROLS] = {};
        for (int i = 0; i < o.bikes; i++)
            values[i][RIDE_CLUTCH] = 1;  // lever released unless the script pulls it
        int ticks = (int)(o.seconds * 128.0f + 0.5f);
        printf("t slot speed rpm gear lean front rear crash\n");
        auto start = std::chrono::steady_clock::now();
        std::clock_t cpu_start = std::clock();
        long contacts_before = contact_joints_made;
        ride_motor_count motors;
        ride_motor_count_start(&motors);
        for (int tick = 0; tick < ticks && !vorn_os_quit_signalled(); tick++) {
            for (int i = 0; i < o.bikes; i++)
                ride_apply_input(bikes[i], o.input, tick * tick_seconds, values[i]);
            bike_ride_tick(bikes, o.bikes);
            ride_motor_count_tick(&motors, bikes, o.bikes);
            if ((tick + 1) % o.every == 0)
                print_rows(bikes, o.bikes, tick + 1);
        }
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double cpu = (double)(std::clock() - cpu_start) / CLOCKS_PER_SEC;
        printf("ticks_per_second %.0f bikes %d contacts_per_bike_tick %.2f cpu_ticks_per_second %.0f "
               "motors_per_bike_tick %.2f\n",
               wall > 0 ? ticks / wall : 0.0, o.bikes,
               ticks > 0 && o.bikes > 0 ? (double)(contact_joints_made - contacts_before) / ticks / o.bikes : 0.0,
               cpu > 0 ? ticks / cpu : 0.0, ride_motor_count_per_bike_tick(&motors, ticks, o.bikes));
        code = 0;
    }
    for (int i = 0; i < o.bikes; i++)
        bike_destroy(bikes[i]);
    track_unload();
    physics_world_close();
    vorn_gl_close(w);
    ride_say_failed_saves();
    ride_exit_now(code);
}
