// track/track_hooks.h: what the track load needs from the front end and the editor, which
// come later; until then these do nothing.
#pragma once

struct window;
struct terrain;

extern int editor_enabled;  // "--editor"

void scene_set_projection(float width, float height);
void loading_screen_draw(const char *message);
// The editor's begin (after a load) and end (at every unload), handed over by the editor at
// start-up; without them the track load does without.
typedef void (*track_editor_begin_fn)(window *w, terrain *t);
typedef void (*track_editor_end_fn)(void);
void track_set_editor_hooks(track_editor_begin_fn begin, track_editor_end_fn end);
// The Track choice's label of the track with this id, or null.
const char *track_choice_label(const char *id);
