// editor/editor_view.h: the editor's top view of the track, the mapping between screen pixels
// and world points that every tool uses, and the flat markers drawn over the ground.
#pragma once

// Coarse ground pictures re-rendered per frame of the view: a brush over the whole field dirties
// all of them, and rendering them at once would stall the frame after every application.
constexpr int EDITOR_COARSE_TILES_PER_FRAME = 1;

// World (x, z) of a window pixel (y down) at the current Zoom around the view centre.
void editor_screen_to_world(int px, int py, float out[2]);
void editor_cursor_world(float out[2]);  // of cursor_x, cursor_y

// One frame of the editor view: ground, statues, the mode's markers and the panel. The frame
// loop has set the projection values and swaps the buffers itself.
void editor_draw(void);

// A flat ring at height 0 between radius - width / 2 and radius + width / 2.
void editor_draw_ring(float x, float z, float radius, float width);
// At the origin in the x-z plane: rings of radius a at (0, 0) and (0, -b), the bar between them
// and an arrow head at the second; the callers place, turn and scale it.
void editor_draw_arrow(float a, float b, float width);
