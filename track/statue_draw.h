// track/statue_draw.h: the track's statues in two passes: lit and textured with their normal
// and specular maps, then the environment reflection of the reflective ones.
#pragma once

struct statue;

// The opacity of track objects is the bikes' draw_alpha (bike/bike_draw.h); binds are counted
// in texture_bind_count (gfx/texture.h).

void statues_draw(const float viewer[3]);
// The same, leaving out the statues that lie wholly outside the perspective view from viewer
// with the camera's orientation (row by row): the scene's frame.
void statues_draw_in_view(const float viewer[3], const float orientation[9]);
