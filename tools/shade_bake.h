// tools/shade_bake.h: the lit colours and shadows of a field, baked as the game lights it.
#pragma once
#include "tools/height_field.h"
#include <cstdint>
#include <string>
#include <vector>

struct tool_lighting {
    float sun[3] = {1, 1, 1};  // towards the sun; made unit length by lighting_text
    float sun_colour[3] = {1, 1, 1};
    float ambient[3] = {0.5f, 0.5f, 0.5f};
    float global_ambient[3] = {0.2f, 0.2f, 0.2f};
    float fog[4] = {0, 0, 0, 0};  // colour and density; density 0 writes no fog line
    std::string flares;           // "flare_element" lines, each flare ended by its point or vector
};

// The "lighting" file: no blank lines, no trailing blanks, every line ended by "\n".
std::string lighting_text(tool_lighting *lighting);
// Shadow amount per vertex (0 lit .. 255 full shadow) from the sun over the heights.
std::vector<uint8_t> shadow_bake(const tool_field *field, const tool_lighting *lighting);
// "shadows.pgm" holds the inverse: white where lit.
std::vector<uint8_t> shadow_pgm_bytes(const tool_field *field, const std::vector<uint8_t> &shadows);
// Half-intensity lit colour of every vertex, RGB, side x side (the "shadingx2.ppm" form),
// lit by the game's own vertex lighting.
std::vector<uint8_t> shade_bake(const tool_field *field, const tool_lighting *lighting,
                                const std::vector<uint8_t> &shadows);
std::vector<uint8_t> shade_ppm_bytes(const tool_field *field, const std::vector<uint8_t> &rgb);
