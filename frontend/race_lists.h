// frontend/race_lists.h: the demos found at start-up, which the race menus offer (the tracks:
// track/track_list.h).
#pragma once
#include "gfx/menu_items.h"
#include "track/track_list.h"

extern const char **demo_paths;   // file index names, "demos/....qvdemo"
extern const char **demo_names;   // display names
extern int demo_count;

