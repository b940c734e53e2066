// track/track_hooks.cpp: stand-ins for the front end's and the editor's functions.
#include "track/track_hooks.h"
#include "frontend/race_lists.h"

int editor_enabled = 0;


const char *track_choice_label(const char *id) { return track_name_of(id); }
