// track/track_hooks.h: what the track load needs from the front end and the editor, which
// come later; until then these do nothing.
#pragma once

struct window;
struct terrain;

extern int editor_enabled;  // "--editor"

void scene_set_projection(float width, float height);
void loading_screen_draw(const char *message);
void editor_begin(window *w, terrain *t);
void editor_end(void);
// The Track choice's label of the track with this id, or null.
const char *track_choice_label(const char *id);
