// race/race_reset.cpp: closing the old race and building the new one on its starting grid.
#include "race/race_reset.h"
#include "race/race.h"
#include "track/racing_lines.h"
#include "race/series.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "track/lap_structure.h"
#include "race/robot_roster.h"
#include "race/rider_rescue.h"
#include "bike/bike.h"
#include "bike/bike_build.h"
#include "bike/collide.h"
#include "bike/physics_world.h"
#include "core/console.h"
#include "core/random.h"
#include "core/string_table.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "platform/vorn_log.h"
#include "track/roost.h"
#include "terrain/terrain.h"
#include "track/track.h"
#include "track/timing_gates.h"
#include <cmath>
#include <cstdio>
#include <cstring>

// Closes the running race and sets up the next one on its grid. The reset stores lines and results
// while the old track and bikes still exist, destroys the bikes, sets the clock and race length,
// settles track and line-up, then plans, creates and places one bike per occupied slot. The steps
// communicate through globals such as bike_slots, slot_control, viewed_slot and the race_ clock
// values, so their order matters. Calls through race_up reach the parts of the game above the
// race. Practice reuses the placement code to put slot 0 back near the end of the opening lap.
const char *race_chosen_track = "rabbithill";
int race_lines_skill = 0;

static const int TIME_TRIAL_START_TICK = 38400;  // 300 s: the ghost's clock never starts at 0
static const int MAX_GROUND_STEPS = 16384;

void race_grid_place(int p, float *x, float *z, float *heading)
{
    start_grid_place(p, track_terrain->field_size, x, z, heading);
}

// Takes the grid sample at the truncated cell index without interpolating, so on a slope the
// result can lie below the real ground. With cells of 2.0, x = 5.0 reads column 2. Positions off
// the field are clamped to the border samples.
static float height_sample(float x, float z)
{
    const terrain *t = track_terrain;
    if (!t->heights || t->cell_size <= 0.0f)
        return 0.0f;
    int last = t->side - 1;
    int i = (int)(x / t->cell_size), j = (int)(z / t->cell_size);
    i = i < 0 ? 0 : i > last ? last : i;
    j = j < 0 ? 0 : j > last ? last : j;
    return t->heights[j * t->side + i];
}

// Starts at the sampled height and lifts the bike by GROUND_STEP until no part touches the
// terrain. Each try begins with bike_reset because h is a full height, not an increment on the
// last pose. On failure the bike stays at the last height tried.
int race_place_on_ground(bike *b, float x, float z, float heading)
{
    // The joints the tests leave behind go with the group's next emptying.
    float h = height_sample(x, z);
    for (int step = 0; step < MAX_GROUND_STEPS; step++) {
        bike_reset(b);
        bike_rotate(b, 0.0f, 1.0f, 0.0f, heading);
        bike_translate(b, x, h, z);
        if (!bike_collide_terrain(b))
            return 1;
        h += GROUND_STEP;
    }
    console_print("Can't place a bike above the ground\n");
    return 0;
}

// The reset passes 0 to clear everything; practice passes 1 to keep the bike in slot 0. Cleared
// slots become external, so none stays marked local or robot without a bike.
void race_empty_slots_from(int first)
{
    for (int slot = first; slot < MAX_RIDERS; slot++) {
        race_up.engine_sound_free(slot);
        if (bike_slots[slot])
            bike_destroy(bike_slots[slot]);
        bike_slots[slot] = nullptr;
        slot_control[slot] = CONTROL_EXTERNAL;
    }
}

// Track of the new race: the demo's, the server's or the menus' choice; loaded when it changed.
static int settle_track(const char *name, int network)
{
    // The loaded track is kept if the name matches, but an online race reloads it when the terrain
    // has been changed.
    if (current_track && name && strcmp(current_track, name) == 0 &&
        !(network && track_terrain->changed))
        return 1;
    if (current_track)
        track_unload();
    texture_generation++;
    model_generation++;
    texture_memory = 0;
    current_track = name ? string_intern(name) : nullptr;
    if (!current_track || !track_load())
        return 0;
    if (network)
        track_terrain->locked = 1;
    return 1;
}

// Line-up copy with the viewed rider chosen and only one human.
static void settle_lineup(const int *given, int *lineup, int demo_playing)
{
    for (int i = 0; i < MAX_RIDERS; i++)
        lineup[i] = given ? given[i] : SLOT_EMPTY;
    if (!given)
        lineup[0] = SLOT_HUMAN;
    int k = 0;
    while (k < MAX_RIDERS && lineup[k] == SLOT_EMPTY)
        k++;
    // An entirely empty line-up gets one computer rider in slot 0. viewed_slot is left as it was,
    // and race_reset corrects it at the end if that slot has no bike.
    if (demo_playing)
        viewed_slot = k < MAX_RIDERS ? k : 0;
    else if (k == MAX_RIDERS)
        lineup[0] = SLOT_ROBOT;
    else
        viewed_slot = k;
    // The first human takes the view from whoever was found above, and later humans are emptied.
    // Robot, human, human in slots 0 to 2 gives viewed_slot 1 and an empty slot 2.
    int human = 0;
    for (int i = 0; i < MAX_RIDERS; i++) {
        if (lineup[i] != SLOT_HUMAN)
            continue;
        if (human)
            lineup[i] = SLOT_EMPTY;
        else
            viewed_slot = i;
        human = 1;
    }
}

// The roster row that wears the player's number in a race the player rides; -1: none. The
// computer riders leave it out, so that one number names one rider in the race and its demo.
static int player_row = -1;

// A wanted number must match as exact text, and model_part is then ignored. Only the search by
// model leaves out the player's row.
static int row_matches(int row, const char *model_part, const char *number)
{
    if (number)
        return strcmp(robot_roster[row].number, number) == 0;
    return row != player_row && strstr(robot_roster[row].model, model_part) != nullptr;
}

static void find_player_row(const int *lineup)
{
    player_row = -1;
    int human = 0;
    for (int i = 0; i < MAX_RIDERS; i++)
        human |= lineup[i] == SLOT_HUMAN;
    if (!human || race_online())
        return;
    rider_look look = {};
    race_up.player_look(&look);
    for (int row = 0; row < ROBOT_ROSTER_ROWS && look.number; row++)
        if (strcmp(robot_roster[row].number, look.number) == 0)
            player_row = row;
}

// Brings the first wanted row from the back of the order into order[next].
static void pull_row(int *order, int next, const char *model_part, const char *number)
{
    // Entries before next are already in use, so the scan stops short of them. Swapping keeps each
    // row in the order exactly once; without a match order[next] stays as it was.
    for (int i = ROBOT_ROSTER_ROWS - 1; i > next; i--)
        if (row_matches(order[i], model_part, number)) {
            int t = order[i];
            order[i] = order[next];
            order[next] = t;
            return;
        }
}

// look.number may point into this struct's own number buffer, so a plan must stay in place until
// bike_create has returned. look is filled only when plan_slot returns nonzero.
struct slot_plan {
    int control;
    int robot_row;  // -1 for riders that are not computer riders
    rider_look look;
    char number[16];
};

// What a line-up kind makes of a slot; 0 when the slot stays empty.
static int plan_slot(int slot, int kind, int *order, int next, int demo_riders, slot_plan *plan)
{
    plan->robot_row = -1;
    plan->control = CONTROL_EXTERNAL;
    if (kind == SLOT_HUMAN) {
        plan->control = CONTROL_LOCAL;
        if (!(race_online() && race_net_rider(slot, &plan->look)))
            race_up.player_look(&plan->look);
        return 1;
    }
    if (kind == SLOT_NETWORK)
        return race_net_rider(slot, &plan->look);
    int robot = kind == SLOT_ROBOT || kind == SLOT_ROBOT_2STROKE || kind == SLOT_ROBOT_4STROKE ||
                kind >= SLOT_ROBOT_NUMBER;
    // While a demo plays, slots without a line-up rider, and robots beyond the end of the roster,
    // take the next rider of its header.
    if (!robot || next >= ROBOT_ROSTER_ROWS)
        return demo_riders && demo_next_rider(&plan->look);
    const char *number = nullptr;
    if (kind >= SLOT_ROBOT_NUMBER) {
        snprintf(plan->number, sizeof plan->number, "%d", kind - SLOT_ROBOT_NUMBER);
        number = plan->number;
    }
    if (kind != SLOT_ROBOT)
        pull_row(order, next, kind == SLOT_ROBOT_2STROKE ? "125" : "250", number);
    // Pushes the player's row one place back, where the next robot meets it again: with player row
    // 5, order 5 2 7 becomes 2 5 7, then 2 7 5. In the last place it cannot be pushed further and
    // is used. A robot asked for by number skips this.
    if (!number && order[next] == player_row && next + 1 < ROBOT_ROSTER_ROWS) {
        order[next] = order[next + 1];
        order[next + 1] = player_row;
    }
    const robot_entry &row = robot_roster[order[next]];
    plan->control = CONTROL_ROBOT;
    plan->robot_row = order[next];
    // A requested number is worn even if no roster row has it; the rest of the look then comes
    // from whichever row stands at order[next].
    plan->look = {number ? number : row.number, row.model, row.gear_skin, row.helmet_skin,
                  row.bike_skin, row.wheel_skin};
    return 1;
}

static void grid_place_of_slot(int p, int network, float *x, float *z, float *heading)
{
    if (!network) {
        race_grid_place(p, x, z, heading);
        return;
    }
    int local = race_local_slot();
    // Online, the other riders are parked in a row by slot, slot 3 at x = 100. Only the local
    // rider gets a grid place, by the server's position or, if that is no valid slot, by its own
    // slot number.
    if (p != local) {
        *x = 25.0f * (float)(p + 1);
        *z = 25.0f;
        *heading = 0.0f;
        return;
    }
    int position = race_start_position();
    race_grid_place(race_slot_valid(position) ? position : p, x, z, heading);
}

static void load_bikes(const int *lineup, int *order, int network, int demo_riders)
{
    find_player_row(lineup);
    int next = 0;
    for (int p = 0; p < MAX_RIDERS; p++) {
        slot_control[p] = CONTROL_EXTERNAL;
        slot_plan plan;
        if (!plan_slot(p, lineup[p], order, next, demo_riders, &plan))
            continue;
        float x, z, heading;
        grid_place_of_slot(p, network, &x, &z, &heading);
        bike *b = bike_create(race_renamed_model(plan.look.model), p, plan.look.number,
                              plan.look.gear_skin, plan.look.helmet_skin, plan.look.bike_skin,
                              plan.look.wheel_skin);
        if (!b)
            continue;
        bike_slots[p] = b;
        slot_control[p] = plan.control;
        race_up.engine_sound_init(p);
        race_place_on_ground(b, x, z, heading);
        if (plan.control == CONTROL_LOCAL) {
            // Read after the placement, so that start_position holds the frame where it really
            // stands on the grid.
            const dReal *pos = dBodyGetPosition(b->bodies[BODY_FRAME]);
            for (int i = 0; i < 3; i++)
                start_position[i] = (float)pos[i];
            false_start_hold = 0;
        }
        if (plan.control == CONTROL_EXTERNAL)
            bike_disable(b);
        else
            bike_enable(b);
        if (plan.control == CONTROL_ROBOT) {
            bike_set_personality(b, ai_practice ? "tester"
                                                         : robot_roster[plan.robot_row].personality);
            // Advances only once a bike exists, so a failed creation leaves its roster row to the
            // next robot.
            next++;
        }
    }
}

// A null line-up means a time trial with one human. Returns 0 when the track cannot be loaded; the
// old bikes are already gone by then.
int race_reset(const int *given, int play_demo, int record_demo, int time_limit, int laps,
               int skill)
{
    bike_set_finished_query(bike_check_finished);
    series_record_result();
    race_up.progress_frame("Resetting...");
    int order[ROBOT_ROSTER_ROWS];
    // Uses the old race's tick, so it must run before race_tick is zeroed.
    robot_roster_shuffle(order, race_tick);
    race_up.progress_frame("Remembering lines...");
    if (current_track) {
        race_up.lines_write();
        lines_clear();
        demo_play_close();
    }
    demo_record_stop();
    race_up.progress_frame("Cleaning up...");
    vorn_log("Deallocating bikes\n");
    race_empty_slots_from(0);
    vorn_log("Finished deallocating bikes\n");
    standings_count = 0;

    int network = race_online();
    race_tick = 0;
    race_time_limit = time_limit;
    race_laps = laps;
    race_prestart_ticks = 640;
    uint32_t word = random_next() & 0x7FFFFFFFu;
    double u = (double)word * (1.0 / 2147483648.0);
    // u lies in [0, 1), so the gate drops between tick 1664 and 1919, 13 to just under 15 seconds;
    // u = 0.5 gives 1792. Online the server's delay replaces it.
    race_start_tick = (int)((13.0 + 2.0 * u) * 128.0);
    int delay;
    if (network && race_net_start_delay(&delay))
        race_start_tick = delay;
    time_trial = given == nullptr;

    // Opened after the length is set from the arguments, which would otherwise overwrite the one
    // the demo brings.
    int demo_playing = play_demo && demo_play_open(nullptr);
    const char *track = demo_playing ? demo_track
                        : network    ? race_net_track()
                                     : race_chosen_track;
    if (!settle_track(track, network))
        return 0;
    if (time_trial) {
        last_lap_ticks = best_lap_ticks = 0;
        race_tick = TIME_TRIAL_START_TICK;
    }
    int lineup[MAX_RIDERS];
    settle_lineup(given, lineup, demo_playing);

    race_lines_skill = skill;
    race_up.lines_load(skill);
    race_up.progress_frame("Analyzing lines...");
    race_up.lines_analyze();
    race_up.progress_frame("Loading bikes...");
    load_bikes(lineup, order, network, demo_playing);

    if (record_demo)
        demo_record_start();
    roost_particles_reset();
    lines_forget_picks();
    console_printf("%d MB texture memory used\n", (int)(texture_memory / (1024 * 1024)));
    texture_purge();
    model_purge();
    // Halfway is rounded up: 5 laps give lap 3, 4 give lap 2. In a timed race both laps stay
    // unknown until update_race_length derives them from the leader.
    if (race_time_limit <= 0) {  // a playing demo brought the race length it was ridden with
        race_last_lap = race_laps;
        race_halfway_lap = (race_laps + 1) / 2;
    } else {
        race_last_lap = race_halfway_lap = RACE_LAP_UNKNOWN;
    }
    race_raise_start_gates();
    if (time_trial)
        race_reset_practice();
    demo_write_frame();
    if (demo_playing)
        demo_play_frames();
    // race_update_standings returns at once while results_final is set, so the old result must be
    // cleared first.
    race_progress_clear();
    race_rescue_clear();
    race_update_standings();
    if (!race_slot_valid(viewed_slot) || !bike_slots[viewed_slot])
        viewed_slot = standings_count > 0 ? standings[0].slot : 0;
    dJointGroupEmpty(contact_group);
    bike *viewed = bike_slots[viewed_slot];
    if (viewed && slot_control[viewed_slot] == CONTROL_LOCAL)
        race_up.apply_player_settings(viewed);
    if (viewed)
        race_up.free_camera_above(viewed);
    return 1;
}

// Returns slot 0 to two crossings before the end of lap 1. With first_lap_gates = 6, c is 4: the
// bike stands at the gate of crossing 4, and crossing 5 completes the lap. Short first laps clamp
// c to 0. best_lap_ticks is kept.
void race_reset_practice(void)
{
    demo_play_close();
    demo_record_stop();
    race_empty_slots_from(1);
    bike *b = bike_slots[0];
    int c = first_lap_gates - 2 > 0 ? first_lap_gates - 2 : 0;
    if (b && timing_gate_count > 0) {
        const timing_gate *g = lap_gate_of_crossing(c);
        if (g)
            race_place_on_ground(b, g->position[0], g->position[2],
                                 std::atan2(-g->direction[0], -g->direction[2]));
    }
    dJointGroupEmpty(contact_group);
    // Drops crossings from c on and clears the crashed flag, and the finished flag too if the
    // count goes down.
    if (b)
        bike_set_gate_count(b, c);
    last_lap_ticks = 0;
    race_update_standings();
}
