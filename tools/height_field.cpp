// tools/height_field.cpp
#include "tools/height_field.h"
#include "tools/data_set.h"
#include "terrain/terrain.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

// Holds a square grid of heights, lends it to the terrain code for lookups and encodes it as
// 16-bit samples behind a text header. field_make gives each side (2 << n) + 1 vertices: n = 7
// makes 257, or 512 ft with 2 ft cells. field_hf_bytes also writes the quantised heights back, so
// later lookups see the stored ground.
tool_field field_make(int n, float cell, float height)
{
    tool_field field;
    field.n = n;
    field.cell = cell;
    field.side = (2 << n) + 1;
    field.heights.assign((size_t)field.side * field.side, height);
    return field;
}

float field_vertex(const tool_field *field, int i, int j)
{
    i = std::clamp(i, 0, field->side - 1);
    j = std::clamp(j, 0, field->side - 1);
    return field->heights[(size_t)j * field->side + i];
}

float field_size(const tool_field *field) { return (float)(field->side - 1) * field->cell; }

terrain *field_terrain(const tool_field *field)
{
    // One view serves all calls and points into the field's own heights: the next call overwrites
    // it, and resizing the heights invalidates it.
    static terrain view;
    view.heights = const_cast<float *>(field->heights.data());
    view.side = field->side;
    view.cell_size = field->cell;
    view.tile_size = 2 * field->cell;
    view.field_size = field_size(field);
    view.level_count = field->n;
    return &view;
}

float field_height_at(const tool_field *field, float x, float z)
{
    return terrain_height_at(field_terrain(field), x, z);
}

// The header's "%f" keeps six decimals; quantise against the values the reader will see.
static float printed(double v) { return (float)strtod(data_format("%f", v).c_str(), nullptr); }

std::vector<uint8_t> field_hf_bytes(tool_field *field)
{
    auto [lo, hi] = std::minmax_element(field->heights.begin(), field->heights.end());
    // Rounding outward to thousandths keeps the heights within the printed range.
    double min = std::floor(*lo * 1000.0) / 1000.0, max = std::ceil(*hi * 1000.0) / 1000.0;
    float fmin = printed(min), fmax = printed(max);
    std::string header = data_format("%d %f %f %f\n:", field->n, (double)field->cell, min, max);
    std::vector<uint8_t> out(header.begin(), header.end());
    double range = (double)fmax - fmin;
    // A flat field can have no range at all. Scale 0 then stores 0 for each vertex, which reads
    // back as fmin.
    double scale = range > 0 ? 65535.0 / range : 0;
    for (float &h : field->heights) {
        double v = std::floor((h - fmin) * scale + 0.5);
        uint32_t q = (uint32_t)std::clamp(v, 0.0, 65535.0);
        out.push_back((uint8_t)(q & 255));
        out.push_back((uint8_t)(q >> 8));
        h = (float)(fmin + q * range * 1.5259021896696422e-05);
    }
    return out;
}
