// terrain/ground_program.h: the ground's own GLSL programs. They give what the fixed-function
// pipeline gives the ground (its texture replacing the colour, then the exponential fog, when
// fog is on) with fewer values interpolated per pixel: the texture coordinates without the
// projective q, and the fog's exponent instead of the eye distance and its scaling.
#pragma once

// Selects the program for the current fog state; 1 when one now draws the ground, 0 when the
// fixed-function pipeline does (shaders off or not built, or a fog mode other than GL_EXP).
int ground_program_begin(void);
// Selects the sky's program (its texture as a decal over white, unfogged); 1 when it now draws
// the sky, 0 when the fixed-function pipeline does.
int ground_program_begin_sky(void);
// Selects the program of the billboards on the ground for the current fog state: their texture
// times the current colour, then the fog; 0 as ground_program_begin.
int ground_program_begin_tinted(void);
// Selects the dust's program: its texture times the current colour plus the secondary colour,
// what GL's colour sum gives, unfogged; 0 as ground_program_begin_sky.
int ground_program_begin_dust(void);
// Back to the program the shader module had selected.
void ground_program_end(void);
