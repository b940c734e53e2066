// frontend/frontend_hooks.cpp: stand-ins for the parts that come later.
#include "frontend/frontend_hooks.h"
#include "frontend/menu.h"
#include "gfx/menu_items.h"

void frontend_hook_hud_draw(int) {}
void frontend_hook_hud_draw_overlay(int) {}

// Without menu pages the Escape that opens the main menu ends the game; any other key puts
// the unseen page away.
void frontend_hook_menu_draw(void) {}
void frontend_hook_menu_handle_key(int code)
{
    if (menu_screen == MENU_MAIN && code == menu_nav_keys[MENU_NAV_ESC])
        quit_requested = 1;
    else
        menu_screen = MENU_NONE;
}
void frontend_hook_menu_hover(void) {}
void frontend_hook_playback_rows_fill(void) {}

void frontend_hook_editor_draw(void) {}
int frontend_hook_editor_handle_event(uint32_t, int) { return 0; }
void frontend_hook_editor_tick(void) {}

void frontend_hook_net_tick(void) {}
void frontend_hook_net_disconnect(void) {}
void frontend_hook_net_shutdown(void) {}
int frontend_hook_net_target_tick(void) { return 0; }

void frontend_hook_demo_seek(float) {}
void frontend_hook_demo_choose(const char *) {}
const char *frontend_hook_demo_header_track(const char *) { return nullptr; }
void frontend_hook_series_load_all(void) {}

void frontend_hook_screenshot_save(void) {}
void frontend_hook_video_frame_write(void) {}
