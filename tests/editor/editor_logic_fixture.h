// tests/editor/editor_logic_fixture.h: a small terrain in memory with shading and a tile set,
// handed to the editor as a track load would, without GL.
#pragma once
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>
#include "editor/editor_controls.h"
#include "editor/editor_session.h"
#include "editor/editor_terrain_tools.h"
#include "terrain/terrain_shade.h"
#include "tests/terrain/terrain_fixture.h"
#include "terrain/lighting.h"

// 2^n tiles a side (n = 3: 17 x 17 vertices), cells of 4 ft, a 64 ft field.
inline terrain *editor_fixture(int n = 3, float cell = 4.0f,
                               const std::function<float(int, int)> &f = [](int, int) { return 10.0f; })
{
    terrain *t = fixture_terrain(n, cell, f);
    lighting.sun_vector[0] = 0.3f;
    lighting.sun_vector[1] = 0.9f;
    lighting.sun_vector[2] = 0.3f;
    for (int k = 0; k < 3; k++) {
        lighting.sun_colour[k] = 1.0f;
        lighting.ambient[k] = 0.2f;
    }
    t->shading = (uint8_t *)calloc((size_t)t->side * t->side, 3);
    terrain_shade_rect(t, 0, 0, t->side, t->side);
    // Two plain ground types and no transitions.
    t->tile_type_count = 2;
    for (int k = 0; k < 2; k++)
        t->tile_code[k] = (k << 16) | (k << 8);
    editor_controls_defaults();
    return t;
}

inline std::vector<float> heights_of(const terrain *t)
{
    return std::vector<float>(t->heights, t->heights + t->side * t->side);
}

inline std::vector<uint8_t> shading_of(const terrain *t)
{
    return std::vector<uint8_t>(t->shading, t->shading + t->side * t->side * 3);
}

inline float height_at_vertex(const terrain *t, int i, int j) { return t->heights[j * t->side + i]; }
