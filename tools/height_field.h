// tools/height_field.h: a height field being made, and its "terrain.hf" bytes.
#pragma once
#include <cstdint>
#include <vector>

struct tool_field {
    int n = 7;          // level count: 2^n tiles per side
    float cell = 2.0f;  // feet between vertices
    int side = 0;       // 2^(n+1) + 1 vertices per side
    std::vector<float> heights;  // side x side, row z major
};

tool_field field_make(int n, float cell, float height);
float field_vertex(const tool_field *field, int i, int j);  // indices clamped
float field_height_at(const tool_field *field, float x, float z);  // the game's own query
// The game's terrain record over the field's heights, for the game's ground queries and
// lighting; valid until the field changes or the next call.
struct terrain;
terrain *field_terrain(const tool_field *field);
float field_size(const tool_field *field);  // feet per side
// "terrain.hf" with the heights inline after ":". The field's heights become the values
// the game will read back, so everything baked from them afterwards matches the load.
std::vector<uint8_t> field_hf_bytes(tool_field *field);
