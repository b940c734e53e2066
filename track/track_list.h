// track/track_list.h: the tracks found at start-up, which the race menus and the series offer.
#pragma once
#include "gfx/menu_items.h"

// Parallel lists sorted by display name; track_choice shows track_names (its count is theirs).
extern const char **track_ids;    // track folders, e.g. "rabbithill"
extern const char **track_names;  // display names from each folder's "desc"
extern menu_choice track_choice;  // "Track"

// The track id of the Track choice; null when no track is listed.
const char *track_choice_id(void);
const char *track_name_of(const char *id);  // the display name of a listed track; null if unlisted
