// terrain/lighting.h: sun, ambient light, sky box, environment map, lens flares and fog of a
// track ("lighting").
#pragma once
#include "core/growable_array.h"

constexpr int FLARE_ELEMENTS = 8;

struct track_lighting {
    float sun_vector[3];  // unit length after reading
    float sun_colour[3];
    float ambient[3];
    float global_ambient[3];
};

struct lens_flare {
    float position[3];         // the light's point, or its direction when at_infinity
    float screen_position[2];  // written each frame by the flare drawing
    float offsets[FLARE_ELEMENTS][2];
    float colours[FLARE_ELEMENTS][3];
    float sizes[FLARE_ELEMENTS];
    unsigned int textures[FLARE_ELEMENTS];
    int element_count;
    int at_infinity;
    float visibility;          // 0..1, written each frame by the flare drawing
};

enum sky_side { SKY_NORTH, SKY_EAST, SKY_SOUTH, SKY_WEST, SKY_UP, SKY_SIDES };

extern track_lighting lighting;
extern unsigned int sky_textures[SKY_SIDES];
extern unsigned int sky_env_texture;   // the environment map of reflections
extern float fog_colour[3];            // white at start-up, kept between tracks
extern float fog_density;              // exponential fog, 0 = none
extern growable_array lens_flares;     // of lens_flare

// A missing file leaves the defaults, without sky textures or fog set-up.
void lighting_read(const char *path);
