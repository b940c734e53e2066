// frontend/menus_setup.h: what the setup pages offer other modules: the capture of a binding
// and the drawing of a binding row.
#pragma once
#include "gfx/menu_items.h"

// net_info_changed: set when the rider's name, number, bike or appearance changed.
#include "net/net_client.h"

// One binding row: the caption box, then the key or axis bound (or "<<PRESS A KEY>>").
void menu_draw_binding_row(menu_binding *row, int selected, float pen[2], const float scale[2], float width,
                           float align, float split);
// Starts the binding watch on the row with every centred absolute axis open.
void menu_watch_axes(menu_binding *row);

// The rectangles the mouse can point at, in item order.
extern const ui_rect *const menu_bike_setup_hover[];
extern const ui_rect *const menu_suspension_hover[];
extern const ui_rect *const menu_stability_hover[];
extern const ui_rect *const menu_controls_hover[];
extern const ui_rect *const menu_graphics_hover[];
