// tools/bike_atlas.h: where each kind of surface lies in the bike and wheel textures, shared
// by the models that map them and the painters that fill them.
#pragma once
#include "tools/part_mesh.h"
#include "tools/sprite_paint.h"

constexpr int BIKE_ATLAS_SIZE = 256;
constexpr int WHEEL_ATLAS_SIZE = 128;

// Pixel rectangles x0, y0, x1, y1 (y down).
enum bike_region {
    BIKE_GRAPHIC,   // plastic with the stripes: shrouds, side panels
    BIKE_PLASTIC,   // plain plastic: fenders, tank
    BIKE_SECOND,    // the second colour: fork guards, airbox cover
    BIKE_SEAT,
    BIKE_FRAME,
    BIKE_ENGINE,
    BIKE_BLACK,     // grips, rubber, hoses
    BIKE_CHROME,    // exhaust, bar
    BIKE_FORK,      // anodised fork tubes
    BIKE_PLATE,     // number plate background
    BIKE_RADIATOR,
    BIKE_REGIONS
};
enum wheel_region { WHEEL_TYRE, WHEEL_RIM, WHEEL_HUB, WHEEL_SPOKE, WHEEL_DISC, WHEEL_REGIONS };

extern const int BIKE_REGION_PIXELS[BIKE_REGIONS][4];
extern const int WHEEL_REGION_PIXELS[WHEEL_REGIONS][4];

uv_rect bike_uv(bike_region region);
uv_rect wheel_uv(wheel_region region);

// The colours of one bike skin.
struct bike_scheme {
    sprite_colour plastic, second, stripe, frame, seat;
};
// Paints a whole bike texture in a scheme; `seed` varies the grain.
tool_image bike_paint(const bike_scheme *scheme, unsigned seed);
