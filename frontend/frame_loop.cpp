// frontend/frame_loop.cpp: frame time and the fixed ticks: input events routed in their
// order, the channels to the bike or the camera, the network and race steps.
#include "frontend/capture.h"
#include "net/net_client.h"
#include "race/demo.h"
#include "frontend/frame_loop.h"
#include "frontend/cmdline.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "frontend/menu.h"
#include "frontend/menus_multiplayer.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "bike/bike_build.h"
#include "bike/collide.h"
#include "bike/physics_world.h"
#include "core/stream.h"
#include "gfx/menu_items.h"
#include "platform/vorn_audio.h"
#include "platform/vorn_clock.h"
#include "platform/vorn_events.h"
#include "race/race.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/race_reset.h"
#include "terrain/terrain_lod.h"
#include "track/track.h"
#include "track/track.h"
#include <cmath>

// Turns measured frame time into fixed ticks and routes input through them. frame_time_measure
// waits and returns the frame's time, and frame_run_ticks adds it to target_time and runs ticks
// until sim_time has caught up. A tick takes the events due by its real time, sums the channels,
// applies them to the bike or a camera, and then does the network and race steps unless a menu,
// the editor or a pause holds it. Events and ticks share the view in frame_loop_state and globals
// such as menu_screen and viewed_slot.
frame_loop_state game_loop;

static void no_call(void) {}
static int not_taken(uint32_t, int) { return 0; }
// Defaults that let the hooks be called without a null test; not_taken returns 0, so an event goes
// on to the ordinary keys.
frontend_upcalls frontend_up = {no_call, not_taken, no_call};

// A null argument puts that hook's default back.
void frontend_set_editor_hooks(frontend_editor_draw_fn draw, frontend_editor_event_fn handle_event,
                               frontend_editor_tick_fn tick)
{
    frontend_up.editor_draw = draw ? draw : no_call;
    frontend_up.editor_handle_event = handle_event ? handle_event : not_taken;
    frontend_up.editor_tick = tick ? tick : no_call;
}

// 0 without a socket; tick_run does not step an online race while this is 0 or less.
int frame_net_target_tick(void) { return net_socket >= 0 ? net_target_tick : 0; }
// They start at the wrong extremes so that the first measured frame replaces both.
double frame_time_min = 1e9, frame_time_max = 0.0;

double clock_seconds(void)
{
    int32_t s = 0, us = 0;
    vorn_clock_now(&s, &us);
    return (double)s + (double)us * 1e-6;
}

static void frame_time_record(double dt)
{
    if (dt < frame_time_min)
        frame_time_min = dt;
    if (dt > frame_time_max)
        frame_time_max = dt;
}

// 1.25 becomes 1 second and 250000 microseconds.
static void sleep_seconds(double t)
{
    if (t <= 0)
        return;
    int32_t s = (int32_t)t;
    vorn_clock_sleep(s, (int32_t)((t - s) * 1e6));
}

// A locked rate and warp give a fixed time whatever the clock measured: lock_fps 50 gives 0.02.
// Otherwise the cap keeps a long stall from being made up with a burst of ticks.
double frame_time_for(const run_options *o, double dt)
{
    if (o->lock_fps > 0)
        return 1.0 / o->lock_fps;
    if (o->warp)
        return WARP_TICKS * (double)tick_seconds;
    return dt < FRAME_TIME_CAP ? dt : FRAME_TIME_CAP;
}

double frame_time_measure(frame_loop_state *s, const run_options *o)
{
    double now = clock_seconds(), dt = now - s->frame_clock;
    if (o->lock_fps > 0) {
        if (dt < 1.0 / o->lock_fps)
            sleep_seconds(1.0 / o->lock_fps - dt);
        now = clock_seconds();
        dt = now - s->frame_clock;
        frame_time_record(dt);
    } else {
        frame_time_record(dt);
        // Repeats because a sleep may end early; a frame lasts at least one tick unless warping.
        while (!o->warp && dt < tick_seconds) {
            sleep_seconds(tick_seconds - dt);
            now = clock_seconds();
            dt = now - s->frame_clock;
            frame_time_record(dt);
        }
    }
    // Taken after the wait, so the time slept belongs to this frame and is not counted again in
    // the next.
    s->frame_clock = now;
    return frame_time_for(o, dt);
}

// Scales frame time so that the local race drifts towards the network's target tick instead of
// jumping.
float frame_catch_up_factor(int target_tick, int tick, int start_tick)
{
    // Seconds behind the target. The -1 makes one tick behind count as level, which gives factor
    // 1.
    float d = (float)((double)(target_tick - tick - 1) * tick_seconds);
    // Ahead of the target the race slows: 0.5 seconds ahead gives 0.75, and a second or more gives
    // 0.5.
    if (d < 0)
        return 0.5f + 0.5f * clampf(d + 1, 0, 1);
    // Before the start it may hurry far more: half a second behind gives 2.5, a second or more
    // gives 4.
    if (tick < start_tick)
        return 1.0f + 3.0f * clampf(d, 0, 1);
    // Once racing, the speed-up is slight: it reaches its limit of 1.125 at an eighth of a second
    // behind.
    return 1.0f + 0.125f * clampf(8 * d, 0, 1);
}

static bike *viewed_bike(void) { return race_slot_valid(viewed_slot) ? bike_slots[viewed_slot] : nullptr; }
static int viewed_is_local(void) { return race_slot_valid(viewed_slot) && slot_control[viewed_slot] == CONTROL_LOCAL; }
static int key_is(const menu_binding &b, uint32_t code) { return b.key_code != 0 && (uint32_t)b.key_code == code; }

// The tests run in order and later ones win: a missing bike forces the free view, and a missing
// track overrides everything else.
void frame_settle_view(frame_loop_state *s)
{
    if (current_track && s->view == VIEW_NO_TRACK)
        s->view = VIEW_FIRST_PERSON;
    if (viewed_is_local() && s->view != VIEW_EDITOR && s->view != VIEW_FIRST_PERSON && s->view != VIEW_CHASE)
        s->view = VIEW_FIRST_PERSON;
    if (!viewed_bike())
        s->view = VIEW_FREE;
    if (!current_track)
        s->view = VIEW_NO_TRACK;
}

// Back from the editor the ground may have moved under the bikes: lift each clear of it.
static void bikes_reseat(void)
{
    // The ground is brought up to date first, since the bikes are then tested against it.
    terrain_update_full(track_terrain);
    for (bike *b : bike_slots) {
        if (!b)
            continue;
        bike_translate(b, 0, 0.125f, 0);
        // Raises the bike in quarter steps until it no longer touches, then takes back the first
        // eighth. Two touching tests leave it 0.5 higher, and a bike already clear ends where it
        // began. The count bounds the loop if contact never ends.
        for (int i = 0; i < 4096 && bike_collide_terrain(b); i++) {
            bike_translate(b, 0, 0.25f, 0);
            // Drops the contacts of this test so that they don't pile up over the steps.
            dJointGroupEmpty(contact_group);
        }
        bike_translate(b, 0, -0.125f, 0);
        dJointGroupEmpty(contact_group);
    }
}

static void view_cycle(frame_loop_state *s)
{
    switch (s->view) {
    case VIEW_FIRST_PERSON: s->view = editor_enabled ? VIEW_EDITOR : VIEW_CHASE; break;
    case VIEW_EDITOR:
        bikes_reseat();
        s->view = VIEW_CHASE;
        break;
    // For the local rider frame_settle_view turns the free view into first person before the next
    // frame, so the cycle seems to skip it.
    case VIEW_CHASE: s->view = VIEW_FREE; break;
    case VIEW_FREE: s->view = VIEW_FIRST_PERSON; break;
    default: break;
    }
}

static void viewed_rider_step(int direction)
{
    if (standings_count <= 0)
        return;
    // A local rider may look at others only in online warmup or with cfg_spy set.
    if (viewed_is_local() && !(race_online() && race_start_position() >= MAX_RIDERS) && !cfg_spy)
        return;
    // One past the end stands for a viewed slot that is not in the standings; from there both
    // directions land on the last entry.
    int p = standings_count;
    for (int i = 0; i < standings_count; i++)
        if (standings[i].slot == viewed_slot)
            p = i;
    // Stops at either end instead of wrapping: with 5 entries, next from index 4 stays at 4.
    p = direction < 0 ? (p - 1 > 0 ? p - 1 : 0) : (p + 1 < standings_count - 1 ? p + 1 : standings_count - 1);
    viewed_slot = standings[p].slot;
}

static int menu_remembered = MENU_NONE;

void frame_handle_event(frame_loop_state *s, uint32_t code, int pressed)
{
    // Notes that an earlier event of this tick changed the screen; pointer_read clears the flag
    // once per frame.
    if (menu_screen != menu_remembered) {
        menu_remembered = menu_screen;
        menu_screen_changed = 1;
    }
    // Comes before the menus and the watch can take the event. Otherwise a key released while a
    // menu is open would stay held.
    controls_key_event(s->rows, code, pressed);
    if (code == (uint32_t)menu_nav_keys[MENU_NAV_CLICK])
        s->mouse_left_held = pressed;
    // Ahead of the menu's Esc, so that Esc during a watch cancels the watch and leaves the menu
    // open.
    if (controls_watch_event(game_window, code, pressed))
        return;
    // The press is not used up here: when it opens the main menu, menu_handle_key below gets it
    // too.
    if (pressed && code == (uint32_t)menu_nav_keys[MENU_NAV_ESC]) {
        menu_screen = menu_screen == MENU_NONE ? MENU_MAIN : MENU_NONE;
        menu_item = 0;
    }
    if (menu_screen != MENU_NONE) {
        if (pressed)
            menu_handle_key((int)code);
        // Handling the key may have left the game without a track.
        if (!current_track)
            s->view = VIEW_NO_TRACK;
        return;
    }
    if (pressed && key_is(cfg_console_key, code) && s->view != VIEW_EDITOR) {
        menu_screen = MENU_CONSOLE;
        menu_item = 0;
        return;
    }
    if (s->view == VIEW_NO_TRACK)
        return;
    // The editor is offered releases as well as presses, so this precedes the test for pressed.
    if (s->view == VIEW_EDITOR && frontend_up.editor_handle_event(code, pressed))
        return;
    if (!pressed)
        return;
    if (key_is(cfg_pause_key, code) && !net_host)
        s->paused = !s->paused;
    // Steps the race straight from the event, outside tick_run, so ticks_run does not count it.
    if (key_is(cfg_step_key, code) && s->paused)
        race_step();
    if (code == 9)
        view_cycle(s);
    if (key_is(cfg_rewind_key, code))
        demo_seek(-1.0f, accurate_skip);
    if (key_is(cfg_skip_key, code))
        demo_seek(1.0f, accurate_skip);
    if (key_is(cfg_prev_key, code))
        viewed_rider_step(-1);
    if (key_is(cfg_next_key, code))
        viewed_rider_step(1);
    if (key_is(cfg_screenshot_key, code) && s->view != VIEW_EDITOR)
        screenshot_save();
}

// In double: a float of the clock's seconds since boot steps by more than a tick within
// about a day and a half, and events would land in the wrong tick or be held back.
double frame_tick_real_time(const frame_loop_state *s)
{
    // The wall time at which this tick falls: with frame_clock 100.00 and 0.03 seconds still to
    // simulate, it is 99.97.
    return s->frame_clock - (s->target_time - s->sim_time);
}

void frame_clock_split(double t, int32_t *seconds, int32_t *microseconds)
{
    // Rounding down keeps the microseconds positive for negative times too: -0.25 becomes -1 and
    // 750000.
    double whole = floor(t);
    int32_t micro = (int32_t)((t - whole) * 1e6);
    *seconds = (int32_t)whole;
    *microseconds = micro < 0 ? 0 : micro > 999999 ? 999999 : micro;
}

static void tick_events(frame_loop_state *s, double real_time)
{
    if (!game_window)
        return;
    uint32_t code;
    int pressed;
    int32_t seconds, micro;
    frame_clock_split(real_time, &seconds, &micro);
    // Ticks before the frame's end take only events up to their own time. The last one has caught
    // up with frame_clock and takes whatever is waiting.
    int bounded = real_time < s->frame_clock;
    while (bounded ? vorn_event_next_until(game_window, &code, &pressed, seconds, micro)
                   : vorn_event_next(game_window, &code, &pressed))
        frame_handle_event(s, code, pressed);
}

// The channels steer the player's bike, or the camera of a rider who is not the player's.
static void channels_apply(frame_loop_state *s)
{
    bike *b = viewed_bike();
    if (viewed_is_local()) {
        if (time_trial && s->channels[CHANNEL_BACK_UP] > 0.5f && cfg_time_trial_abort.current == 1)
            race_reset_practice();
        // Looked up again after the possible reset, so that a bike pointer from before it is not
        // used.
        b = viewed_bike();
        if (b)
            controls_apply_to_bike(s->channels, b);
    } else if (s->view == VIEW_CHASE) {
        camera_chase_control(&s->chase, s->channels);
    } else if (s->view == VIEW_FREE) {
        // b can be null here, since the free view is also the one chosen when the slot has no
        // bike.
        camera_free_control(s->channels, b, s->paused);
    }
}

// Writes one block per race tick, so the recorded sound follows simulated time, not the frame
// rate.
static void audio_capture_tick(void)
{
    if (!audio_capture_file || !game_audio)
        return;
    const uint8_t *block = vorn_audio_render(game_audio);
    if (block)
        stream_write(audio_capture_file, block, samples_per_tick * 2);
}

static void tick_run(frame_loop_state *s)
{
    // Advanced before any early return; a held tick that left it alone would keep frame_run_ticks
    // looping forever.
    s->sim_time += tick_seconds;
    double real_time = frame_tick_real_time(s);
    // controls_sum only adds, so last tick's values have to go first.
    for (float &c : s->channels)
        c = 0.0f;
    menu_remembered = menu_screen;
    tick_events(s, real_time);
    // After the events, so a key pressed in the same tick wins over a moved axis: it has already
    // ended the watch.
    controls_watch_axes();
    controls_sum(s->rows, s->channels);
    if (menu_screen != MENU_NONE && viewed_is_local() && !net_host)
        return;  // offline an open menu holds the game
    int editor = s->view == VIEW_EDITOR;
    if (editor) {
        frontend_up.editor_tick();
        // Online the editor does not hold the game, and the network and race steps below go on.
        if (!net_host)
            return;
    }
    if (!editor && menu_screen == MENU_NONE && s->view != VIEW_NO_TRACK)
        channels_apply(s);
    // Lifts a pause that was set before net_host was.
    if (net_host)
        s->paused = 0;
    net_tick();
    multiplayer_contact_watch();
    // Checked again after the network step, so that race_step is not reached without a track.
    if (!current_track)
        s->view = VIEW_NO_TRACK;
    if (s->paused || s->view == VIEW_NO_TRACK)
        return;
    if (race_online() && frame_net_target_tick() <= 0)
        return;
    race_step();
    s->ticks_run++;
    audio_capture_tick();
}

// Overshoot carries over. If a tick were 0.01, a frame of 0.025 would run 3 ticks to 0.03, and the
// next such frame only 2 to reach 0.05. The returned count includes held ticks.
int frame_run_ticks(frame_loop_state *s, double frame_time)
{
    s->target_time += frame_time;
    game_time += frame_time;
    int n = 0;
    while (s->sim_time < s->target_time) {
        tick_run(s);
        n++;
    }
    return n;
}
