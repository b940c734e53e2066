// frontend/menus_multiplayer.cpp: the Multiplayer page while the game has no network client:
// it says so plainly and offers the way back.
#include "frontend/frame_loop.h"
#include "frontend/menu.h"
#include "frontend/menu_pages.h"
#include "gfx/font.h"
#include "gfx/menu_items.h"

static menu_button unbuilt_back = {"Back to Main Menu", {-1, -1, -1, -1}};
const ui_rect *const menu_unbuilt_hover[] = {&unbuilt_back.rect, nullptr};

static void unbuilt_draw(const char *title, const char *notice)
{
    float pen[2], scale[2];
    menu_page_begin(title, pen, scale);
    menu_button_draw(&unbuilt_back, menu_item == 0, pen, scale, ui_item_width, 0.5f);
    ui_translate(pen, scale, 0.33f, -2.375f);
    text_draw_white_shadowed(notice);
    ui_end();
}

static void unbuilt_key(int code)
{
    menu_navigate(code, 0);
    if (menu_button_activated(&unbuilt_back, code))
        menu_open(MENU_MAIN);
}

void menu_draw_multiplayer(void) { unbuilt_draw("Multiplayer", "Network races are not available in this version."); }
void menu_key_multiplayer(int code) { unbuilt_key(code); }
void menu_net_disconnect(void) { frontend_up.net_disconnect(); }

