// bench/ride_race.cpp: the race mode of qv-ride (--race --laps L [--minutes M],
// --driver gates --pace P).
#include "bench/ride_race.h"
#include "bike/contacts.h"
#include "bench/ride_connect.h"
#include "bench/ride_rows.h"
#include "bench/ride_robots.h"
#include "bench/ride_watch.h"
#include "bike/bike_build.h"
#include "bike/physics_world.h"
#include "core/search_path.h"
#include "race/gate_driver.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/race_reset.h"
#include "race/results_file.h"
#include "platform/vorn_os.h"
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

// Runs a whole race without a display, either on this machine or through the online client, and
// prints the classification and speed figures. It plugs into qv-ride through an extension of two
// functions: race_option collects settings in ride_race while the command line is parsed, and
// race_run uses them afterwards. An offline run resets the race, rebuilds the human slots, then
// sets the controls of the local bikes before each race step until the results are final, the time
// is up or a quit signal arrives. The slots, the race tick and the standings are globals shared
// with the race code, so the reset has to come before the slot setup, and the slots are emptied
// last.
ride_race_options ride_race;

// Used when --seconds is not given, online too; at 128 ticks a second it allows 460800 ticks.
static const float RACE_SECONDS_CAP = 3600.0f;  // a race that never ends still stops

// Accepts a null text and refuses it, so callers can pass the value of an option that stands last
// on the line. Both limits are included.
static int parse_number(const char *text, float lo, float hi, float *out)
{
    char *end = nullptr;
    float v = text ? strtof(text, &end) : 0.0f;
    if (!text || end == text || *end || !std::isfinite(v) || v < lo || v > hi)
        return 0;
    *out = v;
    return 1;
}

// Arguments of the race mode; -1 for a bad value (after a message).
static int race_option(int argc, char **argv, int i)
{
    const char *a = argv[i], *v = i + 1 < argc ? argv[i + 1] : nullptr;
    float x;
    // The robot and online options are tried first, and any nonzero answer, a -1 included, goes
    // straight back to the parser. Only a 0 from both lets the race options be compared.
    int ok = ride_robots_option(argc, argv, i);
    if (!ok)
        ok = ride_connect_option(argc, argv, i);
    if (ok)
        return ok;
    if (!strcmp(a, "--race")) {
        ride_race.race = 1;
        return 1;
    }
    if (!strcmp(a, "--watch")) {
        ride_race.watch = 1;
        return 1;
    }
    if (!strcmp(a, "--seconds")) {
        ride_race.seconds_given = 1;
        return 0;  // qv-ride reads the value
    }
    if (!strcmp(a, "--laps")) {
        // The floor test lets only whole laps through: 3 and 3.0 pass, 2.5 does not.
        ok = parse_number(v, 1, 1000, &x) && x == std::floor(x);
        ride_race.laps = (int)x;
    } else if (!strcmp(a, "--minutes")) {
        ok = parse_number(v, 0, 600, &x);
        ride_race.minutes = x;
    } else if (!strcmp(a, "--pace")) {
        ok = parse_number(v, 0, 1, &x);
        ride_race.pace = x;
    } else if (!strcmp(a, "--grid")) {
        char tail;
        // Exactly two conversions are wanted, so "0,2" passes while "0,2x" gives three and "0"
        // gives one. The step starts at 1, which keeps neighbouring slots from asking for the same
        // place.
        ok = v && sscanf(v, "%d,%d%c", &ride_race.grid_first, &ride_race.grid_step, &tail) == 2 &&
             ride_race.grid_first >= 0 && ride_race.grid_first < MAX_RIDERS &&
             ride_race.grid_step >= 1 && ride_race.grid_step < MAX_RIDERS;
    } else if (!strcmp(a, "--reset-tick")) {
        // The game resets a race at whatever tick the last one reached, and that tick seeds
        // the roster's order and the drop of the gates: another tick is another start.
        ok = parse_number(v, 0, 1000000, &x) && x == std::floor(x);
        ride_race.reset_tick = (int)x;
    } else if (!strcmp(a, "--after")) {
        ok = parse_number(v, 0, 600, &x);
        ride_race.after = x;
    } else if (!strcmp(a, "--trace")) {
        ok = v && ride_watch_trace(v);
    } else if (!strcmp(a, "--driver")) {
        ok = v && (!strcmp(v, "gates") || !strcmp(v, "script"));
        // "script" stores 0, so the last --driver on the line decides.
        ride_race.gates_driver = ok && !strcmp(v, "gates");
    } else {
        return 0;
    }
    if (!ok) {
        fprintf(stderr, "qv-ride: bad option '%s'%s%s (race mode: --race --laps L [--minutes M]"
                        " [--driver gates|script] [--pace 0..1] [--grid FIRST,STEP] [--reset-tick T] [--after S] [--trace FILE])\n", a, v ? " with " : "", v ? v : "");
        return -1;
    }
    return 2;
}

// Prints minutes, seconds and milliseconds. At 128 ticks a second, 7872 ticks are 61500 ms and
// give "1:01.500". A negative count, from a newest tick before the race start, prints as zero.
static void format_time(int ticks, char *out, int size)
{
    int ms = (int)((float)ticks * tick_seconds * 1000.0f);
    if (ms < 0)
        ms = 0;
    snprintf(out, size, "%d:%02d.%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
}

void ride_print_classification(void)
{
    const standings_entry *order = results_final ? final_standings : standings;
    int count = results_final ? final_standings_count : standings_count;
    printf("pos slot laps total_time best_lap\n");
    for (int i = 0; i < count; i++) {
        const bike *b = bike_slots[order[i].slot];
        // An empty slot is left out but still uses up its position, since the number printed is
        // the index in the standings.
        if (!b)
            continue;
        char total[32], best[32];
        format_time(order[i].newest_tick - race_start_tick, total, sizeof total);
        int lap_ticks = 0;
        race_best_lap(b, &lap_ticks);
        format_time(lap_ticks, best, sizeof best);
        printf("%d %d %d %s %s\n", i + 1, order[i].slot, race_laps_of(order[i].crossings), total, best);
    }
}

// The grid place of human slot k: FIRST + k x STEP of --grid, around the starting gates.
static int human_grid_place(int k)
{
    int gates = start_gate_count > 0 ? start_gate_count : MAX_RIDERS;
    // Places wrap around the gates: with --grid 3,2 and 8 gates, slot 3 asks for 3 + 6 = 9 and
    // gets place 1. The second modulo keeps the result from 0 to gates - 1 even for a negative
    // sum.
    return ((ride_race.grid_first + k * ride_race.grid_step) % gates + gates) % gates;
}

void ride_race_setup_slots(const ride_options *o)
{
    // Every human slot is built here, the first too: the reset gave slot 0 the player's
    // configuration, and a ride compares like with like.
    for (int p = 0; p < o->bikes && p < MAX_RIDERS; p++) {
        if (p == 0 && (!bike_slots[0] || slot_control[0] != CONTROL_LOCAL))
            break;  // robots only: the reset placed them all
        char number[8];
        snprintf(number, sizeof number, "%d", p + 1);
        // The new bike is made before the old one is destroyed, so when creation fails the slot
        // keeps the bike that the reset gave it.
        bike *b = bike_create(o->model.c_str(), p, number, nullptr, nullptr, nullptr, nullptr);
        if (!b)
            continue;
        if (bike_slots[p])
            bike_destroy(bike_slots[p]);
        float x, z, heading;
        // The bike is set on its grid place before it is enabled and put in the slot, so the race
        // never steps it from where it was created.
        race_grid_place(human_grid_place(p), &x, &z, &heading);
        race_place_on_ground(b, x, z, heading);
        bike_enable(b);
        bike_slots[p] = b;
        slot_control[p] = CONTROL_LOCAL;
    }
    // Drops the contact joints made up to now, so that none from the replaced bikes is carried
    // into the first race step.
    dJointGroupEmpty(contact_group);
    for (int p = 0; p < MAX_RIDERS; p++)
        if (bike_slots[p]) {
            // This loop covers all slots, the computer riders' as well, and comes after the
            // rebuilding because a new bike starts without these settings.
            ride_apply_aids(bike_slots[p], o->aids);
            bike_set_auto_shift(bike_slots[p], o->auto_shift);
        }
    ride_robots_assign_lanes();
    race_update_standings();
}

// Returns -1 when neither --race nor --connect was given, which leaves the ride to qv-ride;
// otherwise the result is the exit code. Offline that is 1 only when the track can't be loaded; a
// race stopped early still gives 0.
static int race_run(const ride_options *o, bike **ride_bikes, int count)
{
    if (!ride_race.race && ride_connect.host.empty())
        return -1;
    for (int i = 0; i < count; i++)
        bike_disable(ride_bikes[i]);  // qv-ride's own bikes sit out the race
    if (!ride_connect.host.empty()) {
        int code = ride_connect_run(o, ride_race.pace, ride_race.seconds_given ? o->seconds : RACE_SECONDS_CAP);
        race_empty_slots_from(0);
        return code;
    }
    race_chosen_track = o->track.c_str();
    race_player_look = {"1", o->model.c_str(), nullptr, nullptr, nullptr, nullptr};
    int *lineup = (int *)calloc(MAX_RIDERS, sizeof(int));
    ride_robots_lineup(lineup, o);
    // Minutes become ticks: 1.5 minutes are 11520. With 0 minutes the limit is 0 and the laps
    // alone decide.
    int limit = (int)(ride_race.minutes * 60.0f * 128.0f);
    // Has to be set before race_reset, which takes its start from this tick.
    race_tick = ride_race.reset_tick;
    int reset = race_reset(lineup, 0, 0, limit, ride_race.laps, ride_robots.skill);
    free(lineup);
    if (!reset) {
        fprintf(stderr, "qv-ride: can't load track '%s'\n", o->track.c_str());
        return 1;
    }
    ride_race_setup_slots(o);
    float values[MAX_RIDERS][RIDE_CONTROLS] = {};
    // The scripted clutch starts at 1 and the other controls at 0. Each slot has its own row
    // because ride_apply_input carries values over from tick to tick.
    for (int p = 0; p < MAX_RIDERS; p++)
        values[p][RIDE_CLUTCH] = 1;
    float seconds = ride_race.seconds_given ? o->seconds : RACE_SECONDS_CAP;
    // Adding a half rounds to the nearest tick. tick is declared outside the loop because the
    // rates below need the number of ticks really run.
    int ticks = (int)(seconds * 128.0f + 0.5f), tick = 0;
    if (ride_race.watch)
        ride_watch_start();
    // The clocks start after the track is loaded and the bikes are built, so the rates cover the
    // race steps alone.
    auto start = std::chrono::steady_clock::now();
    std::clock_t cpu_start = std::clock();
    long contacts_before = contact_joints_made;
    ride_motor_count motors;
    ride_motor_count_start(&motors);
    for (; tick < ticks && !results_final && !vorn_os_quit_signalled(); tick++) {
        for (int p = 0; p < MAX_RIDERS; p++) {
            // Only locally controlled slots get input here; it is set before race_step so that it
            // acts in the same tick.
            if (!bike_slots[p] || slot_control[p] != CONTROL_LOCAL)
                continue;
            if (ride_race.gates_driver)
                ride_robots_drive(bike_slots[p], ride_race.pace);
            else
                ride_apply_input(bike_slots[p], o->input, tick * tick_seconds, values[p]);
        }
        race_step();
        ride_motor_count_tick(&motors, bike_slots, MAX_RIDERS);
        if (ride_race.watch)
            ride_watch_tick();
    }
    // Both times are taken before the printing and before the --after steps, so neither slows the
    // rates: 12800 ticks in 2 seconds print as 6400.
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu = (double)(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    ride_print_classification();
    if (ride_race.watch)
        ride_watch_print();
    if (results_final && ride_race.after > 0.0f) {
        // Where the finished riders came to rest, after the classification is printed.
        int rest_ticks = (int)(ride_race.after * 128.0f + 0.5f);
        for (int t = 0; t < rest_ticks && !vorn_os_quit_signalled(); t++) {
            race_step();
            ride_watch_trace_tick();
        }
        ride_watch_print_rest();
    }
    ride_watch_end();
    int riders = 0;
    for (int p = 0; p < MAX_RIDERS; p++)
        riders += bike_slots[p] != nullptr;
    printf("ticks_per_second %.0f bikes %d contacts_per_bike_tick %.2f cpu_ticks_per_second %.0f "
           "motors_per_bike_tick %.2f\n",
           wall > 0 ? tick / wall : 0.0, riders,
           tick > 0 && riders > 0 ? (double)(contact_joints_made - contacts_before) / tick / riders : 0.0,
           cpu > 0 ? tick / cpu : 0.0, ride_motor_count_per_bike_tick(&motors, tick, riders));
    const char *folder = search_path_user_folder();
    ride_say_failed_saves();
    // A finished race is tested before the quit signal, so a signal that comes during the --after
    // steps doesn't turn the message into "stopped".
    if (results_final && results_file_saved == 0)
        fprintf(stderr, "qv-ride: race over; the results could not be saved\n");
    else if (results_final)
        fprintf(stderr, "qv-ride: race over; results in %sresults.txt\n", folder ? folder : "");
    else if (vorn_os_quit_signalled())
        fprintf(stderr, "qv-ride: stopped by signal %d before the race was over (running order shown)\n",
                vorn_os_quit_signalled());
    else
        fprintf(stderr, "qv-ride: stopped before the race was over (running order shown)\n");
    ride_robots_finish();
    // Comes last because the rider count and the robots' finish run while the bikes still exist.
    race_empty_slots_from(0);
    return 0;
}

// Holds just two function addresses, set before any start-up code runs, as is the null in
// ride_extension_hook. The assignment below therefore holds whichever source file is initialised
// first.
const ride_extension ride_race_extension = {race_option, race_run};

// qv-ride asks its hook for other modes; the race mode puts itself there at start-up.
static const int ride_race_installed = (ride_extension_hook = &ride_race_extension, 1);
