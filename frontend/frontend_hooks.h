// frontend/frontend_hooks.h: what start-up and the frame loop call in parts of the front end,
// the network client and the editor that come later. Each stand-in keeps the game going.
#pragma once
#include <cstdint>

// In-race instruments and overlay text
void frontend_hook_hud_draw(int slot);
void frontend_hook_hud_draw_overlay(int slot);
// Menus
void frontend_hook_menu_draw(void);
void frontend_hook_menu_handle_key(int code);
void frontend_hook_menu_hover(void);
void frontend_hook_playback_rows_fill(void);  // the first page of the Playback list
// Editor: it stands above the front end and hands over its view, event handler and tick at
// start-up; without them the editor view draws nothing and takes no event.
typedef void (*frontend_editor_draw_fn)(void);
typedef int (*frontend_editor_event_fn)(uint32_t code, int pressed);
typedef void (*frontend_editor_tick_fn)(void);
void frontend_set_editor_hooks(frontend_editor_draw_fn draw, frontend_editor_event_fn handle_event,
                               frontend_editor_tick_fn tick);
void frontend_hook_editor_draw(void);
int frontend_hook_editor_handle_event(uint32_t code, int pressed);  // 1 when the editor took it
void frontend_hook_editor_tick(void);
// Network client
void frontend_hook_net_tick(void);
void frontend_hook_net_disconnect(void);
void frontend_hook_net_shutdown(void);   // the socket library, at the very end
int frontend_hook_net_target_tick(void); // the server's tick to catch up with; 0 offline
// Demos and the points series
void frontend_hook_demo_seek(float seconds);
void frontend_hook_demo_choose(const char *path);  // the demo the next reset plays; null: none
// The track of the demo file's header (the file is closed again); null when unreadable.
const char *frontend_hook_demo_header_track(const char *path);
void frontend_hook_series_load_all(void);
// Screenshots and capture outputs
void frontend_hook_screenshot_save(void);
void frontend_hook_video_frame_write(void);  // the drawn frame to standard output
