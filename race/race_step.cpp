// race/race_step.cpp: one fixed tick of the whole race. The order of the stages is the contract
// between the racing, bike and terrain code: contacts before the world step, the dynamics and the
// progress after it, the demo frame at the end.
#include "race/race.h"
#include "bike/roost_emit.h"
#include "race/demo.h"
#include "race/gate_passing.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/rider_frame.h"
#include "race/rider_history.h"
#include "race/rider_rescue.h"
#include "race/time_trial.h"
#include "bike/bike.h"
#include "bike/bike_build.h"
#include "bike/collide.h"
#include "bike/dynamics.h"
#include "bike/physics_world.h"
#include "bike/body_query.h"
#include "core/console.h"
#include "core/heap_sort.h"
#include "track/roost.h"
#include "terrain/terrain.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include <cmath>

static const int WATCH_DELAY_TICKS = 127;  // remote riders are shown about 1 s late
static const int EXTRAPOLATE_MAX_TICKS = 64;
static const int STATE_FRESH_TICKS = 128;  // a remote state 1 s old leaves the collisions
static const int FALSE_START_TICKS = 1920; // 15 s
static const float FALSE_START_DISTANCE_SQ = 9.0f;
static const float GATE_TILT = 0.5890486f; // 3 pi / 16 at full lift
static const float GATE_DROP_RATE = 8.0f;  // lift per second
static const float GATES_MOVE_SECONDS = 10.0f;

// Heap sort comparator over two bike pointers: the fastest frame body first.
static int rider_compare_speed(const void *pa, const void *pb)
{
    const bike *a = *(bike *const *)pa;
    const bike *b = *(bike *const *)pb;
    float sa = length(body_velocity(a->bodies[BODY_FRAME]));
    float sb = length(body_velocity(b->bodies[BODY_FRAME]));
    return sa < sb ? 1 : sa > sb ? -1 : 0;
}

static int external(int slot) { return slot_control[slot] == CONTROL_EXTERNAL; }

// 1. Remote riders: watched 127 ticks late, or moved on along their newest state.
static void pose_remote_riders(void)
{
    if (!race_online())
        return;
    uint8_t frame[RIDER_FRAME_BYTES];
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
        bike *b = bike_slots[slot];
        if (!b || !external(slot))
            continue;
        if (!race_has_start_position()) {
            rider_history_frame_at(slot, frame, race_tick - WATCH_DELAY_TICKS);
            rider_frame_apply(b, frame, 5, 1);
            continue;
        }
        int newest = rider_history_newest_tick(slot);
        int n = race_tick - newest;
        if (newest >= 0 && n > 0)
            bike_extrapolate(b, n < EXTRAPOLATE_MAX_TICKS ? n : EXTRAPOLATE_MAX_TICKS);
    }
}

static void collide_pairs(bike **list, int count)
{
    heap_sort(list, count, sizeof(bike *), rider_compare_speed);
    bikes_collide_pairs(list, count);
}

// 3. Contacts with the ground, the statues and each other, fastest rider first.
static void collide_riders(void)
{
    bike *list[MAX_RIDERS];
    int count = 0;
    if (!race_online()) {
        for (int slot = 0; slot < MAX_RIDERS; slot++) {
            if (!bike_slots[slot] || external(slot))
                continue;
            statues_collide_bike(bike_slots[slot]);
            // A computer rider that has finished stops at the end of its path, on the course:
            // the riders still racing pass through it, or a pile of them in a turn would
            // keep the race from ever ending.
            if (!race_rider_parked(slot))
                list[count++] = bike_slots[slot];
        }
        collide_pairs(list, count);
        return;
    }
    int local = race_local_slot();
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
        int newest = rider_history_newest_tick(slot);
        if (bike_slots[slot] && external(slot) && newest >= 0 &&
            race_tick - newest < STATE_FRESH_TICKS)
            list[count++] = bike_slots[slot];
    }
    if (!race_slot_valid(local) || !bike_slots[local])
        return;
    statues_collide_bike(bike_slots[local]);
    if (!race_has_start_position())
        return;
    heap_sort(list, count, sizeof(bike *), rider_compare_speed);
    bike *me = bike_slots[local];
    for (int i = 0; i < count; i++) {
        // The faster bike of a pair goes first.
        if (rider_compare_speed(&me, &list[i]) <= 0)
            bike_collide_bike(me, list[i]);
        else
            bike_collide_bike(list[i], me);
    }
}

// 4. Roost; the first bike served rotates with the clock.
static void throw_roost(void)
{
    int slots[MAX_RIDERS], n = 0;
    for (int slot = 0; slot < MAX_RIDERS; slot++)
        if (bike_slots[slot])
            slots[n++] = slot;
    if (n == 0)
        return;
    int first = race_tick_mod(n);
    for (int k = 0; k < n; k++) {
        int slot = slots[(first + k) % n];
        bike_emit_roost(bike_slots[slot], !external(slot));
    }
}

static void save_remote_velocities(int restore)
{
    if (!race_online())
        return;
    for (int slot = 0; slot < MAX_RIDERS; slot++)
        if (bike_slots[slot] && external(slot)) {
            if (restore)
                bike_restore_velocities(bike_slots[slot]);
            else
                bike_save_velocities(bike_slots[slot]);
        }
}

// 6. The world step; the tick's joints go with it.
static void step_world(void)
{
    dWorldStep(physics_world, tick_seconds);
    dJointGroupEmpty(contact_group);
}

static void hold_rider(bike *b)
{
    bike_set_front_brake(b, 1.0f);
    bike_set_rear_brake(b, 1.0f);
    bike_set_back_up(b, 0.0f);
    bike_set_clutch(b, 0.0f);
    bike_set_throttle(b, 0.0f);
    bike_set_dab(b, 1.0f);
}

// Online only: leaving the grid before the drop holds the rider until 15 s after it.
static void false_start_rule(bike *b)
{
    if (false_start_hold > 0) {
        false_start_hold--;
        hold_rider(b);
        return;
    }
    if (race_tick > race_start_tick)
        return;
    vec3 d = body_position(b->bodies[BODY_FRAME]) - v3(start_position);
    if (length_sq(d) >= FALSE_START_DISTANCE_SQ) {
        false_start_hold = FALSE_START_TICKS + race_start_tick - race_tick;
        console_print("15 second false start penalty");
    }
}

// 8. Per rider, in slot order: auto pilot, false start, dynamics, progress.
static void advance_riders(void)
{
    int online = race_online();
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
        bike *b = bike_slots[slot];
        if (!b)
            continue;
        if (!online)
            race_rescue_check(b);
        if (slot_control[slot] == CONTROL_ROBOT)
            race_up.auto_pilot(b);
        if (online && external(slot))
            bike_disable(b);
        if (online && slot_control[slot] == CONTROL_LOCAL)
            false_start_rule(b);
        bike_dynamics_tick(b, !external(slot));
        if (!online || slot_control[slot] == CONTROL_LOCAL)
            rider_progress_tick(b);
    }
}

static void pose_start_gate(const statue *s, float lift)
{
    float ground[9];
    terrain_orientation_at(ground, s->x, s->z, s->heading);
    float theta = lift * GATE_TILT, c = std::cos(theta), sn = std::sin(theta);
    const float tilt[9] = {1, 0, 0, 0, c, sn, 0, -sn, c};
    float *out = ((statue *)s)->orientation;
    for (int r = 0; r < 3; r++)
        for (int col = 0; col < 3; col++)
            out[r * 3 + col] = ground[r * 3] * tilt[col] + ground[r * 3 + 1] * tilt[3 + col] +
                               ground[r * 3 + 2] * tilt[6 + col];
}

// 10. The starting gates fall after the drop. A falling gate is no obstacle: a bike that
// touches it at the drop (a wheel under its edge, held against it on the throttle) would
// stop it halfway and stay wedged under it for the whole race. Down, it is the plate that
// the riders of every later lap cross.
static void move_start_gates(void)
{
    if ((float)race_tick * tick_seconds > (float)race_start_tick * tick_seconds + GATES_MOVE_SECONDS)
        return;
    int count = start_gate_count < MAX_START_GATES ? start_gate_count : MAX_START_GATES;
    for (int g = 0; g < count; g++) {
        statue *s = statue_at(start_gate_object[g]);
        if (!s || start_gate_lift[g] <= 0.0f)
            continue;
        int dropped = race_tick > race_start_tick;
        if (dropped)
            start_gate_lift[g] = std::fmax(start_gate_lift[g] - GATE_DROP_RATE * tick_seconds, 0.0f);
        s->passable = dropped && start_gate_lift[g] > 0.0f;
        pose_start_gate(s, start_gate_lift[g]);
    }
}

void race_raise_start_gates(void)
{
    for (int g = 0; g < MAX_START_GATES; g++) {
        start_gate_lift[g] = 1.0f;
        statue *s = g < start_gate_count ? statue_at(start_gate_object[g]) : nullptr;
        if (s)
            s->passable = 0;
    }
}

void race_step(void)
{
    pose_remote_riders();
    time_trial_note_laps();
    collide_riders();
    throw_roost();
    save_remote_velocities(0);
    step_world();
    save_remote_velocities(1);
    // A replayed rider takes the pose this tick ends with before the gates are checked, so
    // that its crossings fall on the ticks the live race gave them.
    demo_progress_note();
    demo_play_frames();
    advance_riders();
    race_end_if_only_stalled_left();
    roost_update();
    move_start_gates();
    race_tick++;
    demo_write_frame();
    demo_record_end_if_over();
    time_trial_lap_end();
}
