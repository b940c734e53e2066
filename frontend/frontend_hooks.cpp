// frontend/frontend_hooks.cpp: stand-ins for the parts that come later, and the editor's hooks.
#include "frontend/frontend_hooks.h"
#include "frontend/capture.h"
#include "frontend/cmdline.h"
#include "frontend/menu.h"
#include "race/demo.h"
#include "race/series.h"
#include "frontend/menus_race.h"
#include "frontend/overlay_text.h"
#include "frontend/instruments.h"
#include "net/net_client.h"

// Forwards the hooks to the instrument, menu, network, demo, series and capture functions that do
// the work. The editor is reached through three static pointers instead, null until
// frontend_set_editor_hooks stores them, and each editor hook tests its pointer before calling.
void frontend_hook_hud_draw(int slot) { hud_draw(slot); }
void frontend_hook_hud_draw_overlay(int slot) { hud_draw_overlay(slot); }

void frontend_hook_menu_draw(void) { menu_draw(); }
void frontend_hook_menu_handle_key(int code) { menu_handle_key(code); }
void frontend_hook_menu_hover(void) { menu_hover(); }
void frontend_hook_playback_rows_fill(void) { playback_rows_fill(); }

static frontend_editor_draw_fn editor_draw_hook;
static frontend_editor_event_fn editor_event_hook;
static frontend_editor_tick_fn editor_tick_hook;

// Stores all three pointers as given, so a null argument clears an earlier entry and brings back
// that hook's idle behaviour.
void frontend_set_editor_hooks(frontend_editor_draw_fn draw, frontend_editor_event_fn handle_event,
                               frontend_editor_tick_fn tick)
{
    editor_draw_hook = draw;
    editor_event_hook = handle_event;
    editor_tick_hook = tick;
}

void frontend_hook_editor_draw(void)
{
    if (editor_draw_hook)
        editor_draw_hook();
}

int frontend_hook_editor_handle_event(uint32_t code, int pressed)
{
    // With no handler the event reports 0, not taken.
    return editor_event_hook ? editor_event_hook(code, pressed) : 0;
}

void frontend_hook_editor_tick(void)
{
    if (editor_tick_hook)
        editor_tick_hook();
}

void frontend_hook_net_tick(void) { net_tick(); }
void frontend_hook_net_disconnect(void) { net_disconnect(); }
void frontend_hook_net_shutdown(void) { net_shutdown(); }
// A negative net_socket stands for offline; net_target_tick is then ignored, whatever it holds.
int frontend_hook_net_target_tick(void) { return net_socket >= 0 ? net_target_tick : 0; }

void frontend_hook_demo_seek(float seconds) { demo_seek(seconds, accurate_skip); }
void frontend_hook_demo_choose(const char *path) { demo_choose(path); }
const char *frontend_hook_demo_header_track(const char *path)
{
    // A failed open returns without calling demo_play_close; only a successful one is paired with
    // a close.
    if (!demo_play_open(path))
        return nullptr;
    // Read before the close, so the result does not depend on what closing does to demo_track
    // itself.
    const char *track = demo_track;  // interned: outlives the closed file
    demo_play_close();
    return track;
}
void frontend_hook_series_load_all(void) { series_load_all(); }

void frontend_hook_screenshot_save(void) { screenshot_save(); }
void frontend_hook_video_frame_write(void) { capture_video_frame_write(); }
