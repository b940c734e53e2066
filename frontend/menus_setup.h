// frontend/menus_setup.h: what the setup pages offer other modules: the capture of a binding
// and the drawing of a binding row.
#pragma once
#include "gfx/menu_items.h"

// net_info_changed: set when the rider's name, number, bike or appearance changed.
#include "net/net_client.h"

// Starts the binding watch on the row with every centred absolute axis open.
void menu_watch_axes(menu_binding *row);

// The rectangles the mouse can point at, in item order.
extern const ui_rect *const menu_bike_setup_hover[];
extern const ui_rect *const menu_suspension_hover[];
extern const ui_rect *const menu_stability_hover[];
extern const ui_rect *const menu_controls_hover[];
extern const ui_rect *const menu_graphics_hover[];
