// track/track_hooks.cpp: stand-ins for the front end's and the editor's functions.
#include "track/track_hooks.h"
#include "frontend/race_lists.h"

int editor_enabled = 0;

void editor_begin(window *, terrain *) {}

void editor_end(void) {}

const char *track_choice_label(const char *id) { return track_name_of(id); }
