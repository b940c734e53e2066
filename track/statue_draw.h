// track/statue_draw.h: the track's statues in two passes: lit and textured with their normal
// and specular maps, then the environment reflection of the reflective ones.
#pragma once

struct statue;

// Until the scene and the texture module own them: the opacity of track objects (lowered for
// time-trial ghosts) and the texture binds of the frame, for the render statistics.
extern float draw_alpha;
extern int texture_bind_count;

void statues_draw(const float viewer[3]);
// pass 0 ordinary, 1 reflection; turns a statue with a turn distance to face a far viewer.
void statue_draw(statue *s, const float viewer[3], int pass);
