// frontend/particle_fog.h: the fog of camera-facing particles taken once per particle instead
// of at every pixel. A particle's colour is mixed towards the fog's by the fog at its centre
// (its own colour scaled down, the fog's share added through the secondary colour) and GL's fog
// is off while such particles are drawn: a particle's depth varies little across it, so the
// pixels stay within the rounding of GL's exponential fog, without an exponential per pixel.
#pragma once

// 1 when the particles drawn until particle_fog_end are to be fogged here (GL's exponential
// fog is on and the driver has a secondary colour); 0: leave it to GL's fog.
int particle_fog_begin(void);
// The colours of a particle of this tint (r, g, b, a) whose centre is at (x, y, z) under the
// model-view of particle_fog_begin.
void particle_fog_colour(const unsigned char tint[4], float x, float y, float z);
// GL's fog back on, the colour sum off.
void particle_fog_end(void);
// A new GL context: its entry point is fetched again.
void particle_fog_forget(void);
