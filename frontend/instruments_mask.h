// frontend/instruments_mask.h: the scene's pixels under the opaque track map left unshaded.
#pragma once

// Window pixels x0 <= x < x1, y0 <= y < y1 (y up, as GL counts them).
struct hud_rect {
    int x0, y0, x1, y1;
};

// 1 while the frame being drawn will draw the instruments over its scene.
extern int hud_mask_frame;

// After the scene's clear: the nearest depth where the track map alone decides the pixels,
// so that the scene's depth-tested drawing skips them. Nothing when the map lets any of the
// scene through or a lens flare reads a pixel there. Returns the pixels masked.
int hud_mask_scene(const float position[3], const float orientation[9]);

// Only the tests call these:
int hud_map_opaque(void);  // every sample the map's filter can take has alpha 1
// The whole pixels of a width x height window that the map's square covers.
int hud_map_pixels(int width, int height, hud_rect *out);
