// tests/frontend/menu_fixture.h: navigation codes bound to test values, and a 4:3 window's
// overlay so that drawn items get their mouse rectangles.
#pragma once
#include "gfx/view_state.h"
#include "frontend/menu.h"
#include "gfx/menu_items.h"
#include <initializer_list>

enum test_code { UP = 3001, DOWN, LEFT, RIGHT, ENTER, KEYPAD_ENTER, ESC, PAUSE, CLICK, CURSOR_RIGHT, PAGE_UP, PAGE_DOWN };

inline void menu_test_bind(void)
{
    for (int i = 0; i < MENU_NAV_COUNT; i++)
        menu_nav_keys[i] = UP + i;
    screen_width = 640;
    screen_height = 480;
    view_half_width = 0.4f * 4 / 3;
    view_half_height = 0.4f;
    menu_screen_changed = 0;
}

// The mouse strictly inside (dx, dy pixels in from the top-left corner) of a rectangle.
inline void mouse_at(const ui_rect *r, int dx, int dy)
{
    cursor_x = r->x0 + dx;
    cursor_y = r->y0 + dy;
}

inline void keys(std::initializer_list<int> codes)
{
    for (int c : codes)
        menu_handle_key(c);
}
