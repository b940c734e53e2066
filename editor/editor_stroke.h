// editor/editor_stroke.h: a left press on the map, the tool of the current mode each tick
// while it is held, and the release; the cursor as a world point (x, z).
#pragma once

// editor_left_state becomes EDITOR_LEFT_STROKE and the mode's press action runs.
void editor_stroke_press(float x, float z);
// One tick of the stroke: counts editor_tick_counter and applies the mode's tool at its rate.
// k is world feet per screen pixel (editor_world_per_pixel).
void editor_stroke_tick(float x, float z, float k);
// The mode's release action; editor_left_state back to EDITOR_LEFT_UP.
void editor_stroke_release(void);
