// frontend/particle_layer.h: the blended particles drawn at half the screen's resolution, into
// a layer of their own that is then laid over the scene: a quarter of the pixels to blend.
#pragma once

// 1 when the layer can be used for a screen of this size (made or remade here); 0 without
// frame buffer objects or when the driver refuses it: draw the particles as before.
int particle_layer_ready(int width, int height);
// 1 when the particles are to be drawn now, into the layer (the scene's depth copied in, the
// colour cleared), within bounds (x0, y0, x1, y1: the screen pixels, bottom up, that they
// can touch); 0 when the copy failed (the layer is then given up for good). coarse_bounds,
// when given: the same for the nearest particles, drawn after particle_layer_to_coarse.
int particle_layer_begin(const int bounds[4], const int coarse_bounds[4] = nullptr);
// The particles drawn from now on, the nearest, whose texels span four screen pixels or more,
// go into a second layer at a quarter of the screen's resolution, which the end lays into the
// first over what was drawn there before: the farthest-first order holds. 1 when they go
// there; 0 when they stay in the first layer (no coarse bounds were given, or the driver
// refused the second layer).
int particle_layer_to_coarse(void);
// The screen rectangle (as bounds) that one particle can touch, given before the layer's
// begin: the lay-over then stays within the cells such rectangles touch, else within bounds.
void particle_layer_cover(const int rect[4]);
// As particle_layer_cover, for a particle of the coarse layer, whose filtering reaches further.
void particle_layer_cover_coarse(const int rect[4]);
// The layer over the scene, and the scene's frame buffer and viewport back.
void particle_layer_end(void);
// Blending of a billboard into the layer: colour premultiplied, alpha the light let through;
// one colour per billboard (flat shading until the end).
void particle_layer_blend(void);
// A new GL context: the layer of the last one went with it.
void particle_layer_forget(void);
