// frontend/frame_draw.cpp: one pass of the loop: the frame of the view, the engine sounds,
// the frame time, the pointer, the ticks and the per-frame upkeep.
#include "frontend/capture.h"
#include "frontend/overlay_text.h"
#include "frontend/instruments.h"
#include "frontend/instruments_mask.h"
#include "frontend/frame_loop.h"
#include "frontend/cmdline.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "frontend/menu.h"
#include "frontend/menus_race.h"
#include "frontend/scene.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "bike/bike.h"
#include "bike/engine_sound.h"
#include "bike/physics_world.h"
#include "core/console.h"
#include "gfx/font.h"
#include "gfx/gl_ext.h"
#include "gfx/ui.h"
#include "platform/vorn_audio.h"
#include "platform/vorn_input.h"
#include "platform/vorn_window.h"
#include "race/race.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/race_reset.h"
#include "terrain/terrain_lod.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include "platform/vorn_os.h"

void frame_loop_start(frame_loop_state *s)
{
    s->view = VIEW_FIRST_PERSON;
    s->paused = 0;
    s->target_time = s->sim_time = 0.0;
    s->last_frame_time = 0.0;
    s->mouse_left_held = 0;
    s->frame_clock = clock_seconds();
    chase_state_default(&s->chase);
}

static void notice_draw(const char *text, float down)
{
    ui_begin_lines(30);
    glTranslatef(0, -down, 0);
    float width = 30.0f * view_half_width / view_half_height;
    text_draw_centred_shadowed(1, 1, 1, 1, 0, width, text);
    ui_end();
}

void frame_view_draw(frame_loop_state *s)
{
    // The sky box has no floor and the menus draw over whatever is there: a view past the
    // field's edge would show the last frames through. The riders' and the free view clear in
    // the scene, after its ground textures were rendered off screen (which would hand a clear
    // made here over to the driver as a pass of its own).
    glDepthMask(GL_TRUE);
    if (s->view != VIEW_FIRST_PERSON && s->view != VIEW_CHASE && s->view != VIEW_FREE)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    bike *b = race_slot_valid(viewed_slot) ? bike_slots[viewed_slot] : nullptr;
    int local = race_slot_valid(viewed_slot) && slot_control[viewed_slot] == CONTROL_LOCAL;
    hud_mask_frame = run.show_hud && (s->view == VIEW_FIRST_PERSON || s->view == VIEW_CHASE);
    switch (s->view) {
    case VIEW_FIRST_PERSON:
        scene_draw_first_person(bike_get_rider_body(b), viewed_slot);
        if (run.show_hud)
            hud_draw(viewed_slot);
        break;
    case VIEW_CHASE:
        scene_draw_chase(b, local, &s->chase, run.chase_center);
        if (run.show_hud)
            hud_draw(viewed_slot);
        break;
    case VIEW_FREE: scene_draw_free(); break;
    case VIEW_EDITOR: frontend_up.editor_draw(); break;
    default: loading_screen_draw(""); break;
    }
    hud_mask_frame = 0;
}

// 0 when the buffer swap failed.
static int frame_draw(frame_loop_state *s)
{
    frame_info *frame = vorn_gl_begin_frame(game_window);
    if (!frame)
        return 1;  // nothing to draw on this frame
    screen_width = frame->width;
    screen_height = frame->height;
    if (video_mode_opened == 1) {
        cfg_xres = screen_width;
        cfg_yres = screen_height;
    }
    scene_set_projection((float)screen_width, (float)screen_height);
    frame_view_draw(s);
    if (run.show_hud)
        hud_draw_overlay(viewed_slot);
    if (run.record_video && !s->paused && s->view != VIEW_NO_TRACK)
        capture_video_frame_write();
    int local = race_slot_valid(viewed_slot) && slot_control[viewed_slot] == CONTROL_LOCAL;
    if (s->paused && run.show_pause)
        notice_draw("Paused", 1);
    if (local && race_online() && race_start_position() >= MAX_RIDERS)
        notice_draw("Warmup mode - collisions disabled", 28);
    menu_draw();
    if (run.use_glfinish)
        glFinish();
    return vorn_gl_end_frame(game_window) != 0;
}

static void engine_sounds_feed(frame_loop_state *s)
{
    if (!game_audio)
        return;
    float factor = 1.0f;
    int local = race_slot_valid(viewed_slot) && slot_control[viewed_slot] == CONTROL_LOCAL;
    if (s->paused || s->view == VIEW_EDITOR)
        factor = 0.0f;
    else if (menu_screen != MENU_NONE)
        factor = local ? 0.0f : 0.25f;
    float volume = factor * (float)cfg_volume.value * 0.1f;
    // The sounds are made once per frame: enough for the ticks of a frame like the last one.
    engine_sound_set_lead((float)s->last_frame_time + 0.1f);
    for (int i = 0; i < MAX_RIDERS; i++)
        if (bike_slots[i] && engine_sounds[i].sound)
            engine_sound_update(bike_slots[i], &engine_sounds[i], volume);
    vorn_audio_update(game_audio);
}

static void pointer_read(frame_loop_state *s)
{
    cursor_x = s->cursor_axes[0] ? vorn_axis_read(s->cursor_axes[0]) : 0;
    cursor_y = s->cursor_axes[1] ? vorn_axis_read(s->cursor_axes[1]) : 0;
    if (menu_screen != MENU_NONE) {
        if (!s->mouse_left_held)
            menu_hover();
        else if (cursor_x != s->last_cursor[0] || cursor_y != s->last_cursor[1])
            menu_handle_key(MENU_CODE_HELD);
    }
    s->last_cursor[0] = cursor_x;
    s->last_cursor[1] = cursor_y;
    menu_screen_changed = 0;
}

// "--warp": once the leader has the laps, the next race with the grid moved on by one.
static void warp_restart(void)
{
    if (standings_count <= 0 || lap_gates <= 0)
        return;  // without laps there is nothing to finish
    int n = standings[0].crossings;
    int laps = n < first_lap_gates ? 0 : (n - first_lap_gates) / lap_gates + 1;
    if (laps < race_last_lap)
        return;
    int last = slot_lineup[MAX_RIDERS - 1];
    for (int i = MAX_RIDERS - 1; i > 0; i--)
        slot_lineup[i] = slot_lineup[i - 1];
    slot_lineup[0] = last;
    race_reset(slot_lineup, 0, cfg_record.current == 1, (int)(cfg_minutes.value * 60 / tick_seconds),
               (int)cfg_laps.value, cfg_skill.current);
}

int frame_once(frame_loop_state *s)
{
    frame_settle_view(s);
    if (!frame_draw(s))
        return 0;
    engine_sounds_feed(s);
    double frame_time = frame_time_measure(s, &run);
    if (race_online())
        frame_time *= frame_catch_up_factor(frame_net_target_tick(), race_tick, race_start_tick);
    s->last_frame_time = frame_time;
    pointer_read(s);
    frame_run_ticks(s, frame_time);
    if (run.warp && s->view != VIEW_NO_TRACK)
        warp_restart();
    if (s->view == VIEW_NO_TRACK)
        return 1;
    terrain_update(track_terrain);
    console_age();
    return 1;
}

void frame_loop_run(frame_loop_state *s)
{
    // A logout or a kill (SIGTERM, SIGINT, SIGHUP) ends the game as its Quit does.
    while (!quit_requested && !vorn_os_quit_signalled() && frame_once(s)) {
    }
}

void slot_engine_sound_init(int slot)
{
    if (race_slot_valid(slot) && bike_slots[slot])
        engine_sound_init(&engine_sounds[slot], bike_slots[slot], nullptr);
}

void slot_engine_sound_free(int slot)
{
    if (race_slot_valid(slot))
        engine_sound_free(&engine_sounds[slot]);
}
