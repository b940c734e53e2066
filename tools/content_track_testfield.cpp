// tools/content_track_testfield.cpp: "testfield", a small level track for tests and
// measurements: one tile type, starting gates and an oval of checkpoints, and nothing on
// the line from the centre towards -z, where a bike placed without gates rides off. One
// statue, one billboard and one decal give the editor's tools something to pick; the two
// objects stand in corners far outside the oval, where no ride or race goes.
#include "tools/content.h"
#include "tools/track_write.h"
#include <cmath>

static const float TESTFIELD_HEIGHT = 10.0f;
static const float OVAL_X = 200, OVAL_Z = 130;  // half axes, feet
static const int OVAL_GATES = 8;
static const int START_GATES = 40;
static const float GATE_SPACING = 4.5f;  // feet
static const float START_X = 20.0f;      // ft from the centre along +x
static const float GATE_RADIUS = 20.0f;
// The first gate after the start spans the whole row, so every rider leaves it straight
// ahead, and the next one is wider than the others: the field merges through the first
// turn instead of aiming at one corner of it.
static const float FIRST_GATE_RADIUS = 108.0f, SECOND_GATE_RADIUS = 48.0f, THIRD_GATE_RADIUS = 32.0f;

void content_track_testfield_write(data_set *set)
{
    tool_track track;
    track.name = "testfield";
    track.desc = "Test Field\nLevel ground for tests and measurements.\n";
    track.field = field_make(7, 2.0f, TESTFIELD_HEIGHT);
    int tiles = (track.field.side - 1) / 2;
    track.tile_map.assign((size_t)tiles * tiles, 0);
    track.tile_types.push_back({"@ground/dirt.ppm", {{1.0f, 1}}, {{5, 15, 1}}, {"texture=@roost-clump.w7 count=10"}});
    track.bake_shadows = 0;
    float c = field_size(&track.field) / 2;
    // The oval, clockwise seen from above with -z up: (c + X sin a, c - Z cos a). Gates sit
    // between the axes, so none is on the -z line.
    const float PI = 3.14159265f;
    const int first = OVAL_GATES / 2;  // the first gate after the start
    for (int k = 0; k < OVAL_GATES; k++) {
        float a = (k + 0.5f) * 2 * PI / OVAL_GATES;
        float dx = OVAL_X * std::cos(a), dz = OVAL_Z * std::sin(a), l = std::hypot(dx, dz);
        float r = k == first ? FIRST_GATE_RADIUS : k == first + 1 ? SECOND_GATE_RADIUS
                : k == first + 2 ? THIRD_GATE_RADIUS : GATE_RADIUS;
        float x = c + OVAL_X * std::sin(a), z = c - OVAL_Z * std::cos(a);
        track.gates.push_back({r, {x, TESTFIELD_HEIGHT, z}, {dx / l, 0, dz / l}});
    }
    // One row of starting gates across the oval's +z end, riders heading -x along it, far
    // enough apart that neighbours leave the gate without touching.
    for (int g = 0; g < START_GATES; g++)
        track.start_gates.push_back({c + START_X, 0, c + OVAL_Z + (g - (START_GATES - 1) / 2.0f) * GATE_SPACING, PI / 2});
    for (int k = 0; k < OVAL_GATES; k++) {
        int gate = (k + first) % OVAL_GATES;
        int value = k % 2 ? gate : gate + 100000;
        track.first_lap.push_back(value);
        track.normal_lap.push_back(value);
    }
    // The far +x/+z corner for the statue, the far -x/+z corner for the tree, and a start
    // line painted just ahead of the gates (a decal is only a picture on the ground).
    const float CORNER = 190;
    track.statues = data_format("[%f %f %f] %f @objects/haybale.wq @objects/haybale.ppm @objects/haybale.shp\n",
                                c + CORNER, 0.0, c + CORNER, 0.0);
    track.billboards = data_format("[%f %f %f] %f %f @billboards/oak.w7\n", c - CORNER, -0.5, c + CORNER, 28.0, 1.0);
    track.decals = data_format("[%f %f] %f %f %f @decals/startline.w7\n", c + START_X - 8, c + OVAL_Z, PI / 2, 4.0, 4.0);
    track_write(set, &track);
}
