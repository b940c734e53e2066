// tools/rabbithill_layout.h: the shape of the default track: its course line, the features
// along it (start, berms, tabletop, double, whoops, rollers) and the ground they are cut into.
#pragma once
#include "tools/course_line.h"
#include "tools/height_field.h"
#include <vector>

constexpr int RABBITHILL_LEVELS = 8;         // 256 tiles per side
constexpr float RABBITHILL_CELL = 2.0f;      // feet between vertices: a 1024 ft field
constexpr float RABBITHILL_WIDTH = 22.0f;    // course width, feet
constexpr float RABBITHILL_FINISH = 30.0f;   // station of the finish line
constexpr float RABBITHILL_GATES = 75.0f;    // station of the starting gates
constexpr float RABBITHILL_HARDPACK_END = 150.0f;  // hardpack from behind the grid to here
constexpr int RABBITHILL_START_GATES = 40;        // one row, as at a motocross start
constexpr float RABBITHILL_GATE_SPACING = 4.5f;   // feet: neighbours leave the gate apart
// The first turn is wider than the rest of the course, so that the field that leaves the
// pad side by side has room in it: from the funnel's end to a little past the turn.
constexpr float RABBITHILL_FIRST_TURN = 390.0f;       // station where it begins
constexpr float RABBITHILL_FIRST_TURN_END = 470.0f;   // and ends; the width returns by 560
constexpr float RABBITHILL_FIRST_TURN_HALF = 18.0f;   // feet
// Half width of the start pad, from the centre line: the row and a margin beside it.
constexpr float RABBITHILL_PAD_HALF =
    (RABBITHILL_START_GATES - 1) * RABBITHILL_GATE_SPACING / 2 + 9.0f;

enum rabbithill_feature_kind { FEATURE_TABLETOP, FEATURE_DOUBLE, FEATURE_WHOOPS, FEATURE_ROLLERS };

struct rabbithill_feature {
    rabbithill_feature_kind kind;
    float start, length;  // stations along the course
};

struct rabbithill_layout {
    course_line line;
    std::vector<float> profile;  // course base height per sample, smoothed ground
    std::vector<float> berm;     // berm strength per sample, 0..1
    std::vector<rabbithill_feature> features;
};

rabbithill_layout rabbithill_make_layout(void);
float rabbithill_ground(float x, float z);  // the land before the course is cut in
float rabbithill_feature_height(const rabbithill_layout *layout, float s);
// Half width of the course at station s: the start pad around the gates, funnelling into
// the wide first turn, then the course.
float rabbithill_half_width(float s);
// Height of the course surface at station s and signed offset from the centre line.
float rabbithill_course_height(const rabbithill_layout *layout, float s, float offset);
tool_field rabbithill_make_field(const rabbithill_layout *layout);
