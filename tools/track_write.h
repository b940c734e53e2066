// tools/track_write.h: the files of one track folder, from a description of the track.
#pragma once
#include "tools/data_set.h"
#include "tools/height_field.h"
#include "tools/shade_bake.h"
#include <string>
#include <vector>

struct tool_tile_type {
    std::string texture;                       // "@" path of the ground texture
    std::vector<std::vector<float>> friction;  // (coefficient, sliding speed) points
    std::vector<std::vector<float>> roll;      // (light, full, speed) points
    std::vector<std::string> roost;            // "key=value ..." roost lines
};

struct tool_timing_gate {
    float radius;
    float position[3];
    float direction[3];
};

struct tool_start_gate {
    float x, y, z, heading;  // y is the offset above the ground
};

struct tool_track {
    std::string name;  // folder
    std::string desc;  // "desc": first line is the display name
    tool_field field;
    std::vector<uint8_t> tile_map;  // N x N tile types
    std::vector<tool_tile_type> tile_types;
    tool_lighting lighting;
    int bake_shadows = 1;
    std::vector<tool_start_gate> start_gates;
    std::vector<tool_timing_gate> gates;
    std::vector<int> first_lap, normal_lap;  // 100000 + gate: does not end a line segment
    std::string statues, billboards, flaggers, decals;  // file texts; empty: no file
    std::vector<uint8_t> map_png;                         // empty: no "map.png"
};

std::string tileinfo_text(const std::vector<tool_tile_type> &types);
std::string timing_gates_text(const tool_track *track);
// Writes every file of the track under "<name>/"; large ones as ".gz" twins.
void track_write(data_set *set, tool_track *track);
