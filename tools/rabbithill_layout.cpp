// tools/rabbithill_layout.cpp
#include "tools/rabbithill_layout.h"
#include "tools/noise.h"
#include <algorithm>
#include <cmath>

// Counter-clockwise on the map (x right, z down): the start straight runs east along the
// south side, the course winds over the flanks of the hill in the infield.
static const float POINTS[][2] = {
    {300, 850}, {480, 850}, {650, 850}, {710, 848}, {742, 828}, {752, 790}, {752, 730}, {745, 678},
    {715, 652}, {670, 644}, {560, 642}, {440, 642}, {380, 638}, {330, 612}, {300, 560}, {295, 430},
    {318, 385}, {355, 362}, {460, 345}, {620, 332}, {720, 320}, {790, 305}, {825, 270}, {828, 215},
    {800, 178}, {750, 162}, {560, 165}, {360, 172}, {270, 178}, {222, 200}, {200, 245}, {185, 360},
    {175, 560}, {178, 700}, {185, 790}, {210, 828}, {250, 846},
};
static const int POINT_COUNT = sizeof POINTS / sizeof POINTS[0];

static const float FIELD = (2 << RABBITHILL_LEVELS) * RABBITHILL_CELL;

float rabbithill_ground(float x, float z)
{
    float hill = 30 * std::exp(-((x - 520) * (x - 520) + (z - 480) * (z - 480)) / (2 * 120.0f * 120));
    float ex = std::fabs(x / FIELD - 0.5f), ez = std::fabs(z / FIELD - 0.5f);
    float edge = std::pow(std::pow(ex, 4.0f) + std::pow(ez, 4.0f), 0.25f);  // a rounded square bowl
    float rim = 22 * noise_smoothstep(0.36f, 0.5f, edge);
    float roll = 10 * (noise_fbm(17, x / 220, z / 220, 3) - 0.5f);
    return 20 + hill + rim + roll;
}

static float station_of(const course_line *line, float x, float z)
{
    course_place p;
    return course_nearest(line, x, z, 64, &p) ? p.s : 0;
}

// Smooths a per-sample value around the loop with a box window, several passes.
static void smooth_loop(std::vector<float> *v, int half, int passes)
{
    int n = (int)v->size();
    for (int pass = 0; pass < passes; pass++) {
        std::vector<float> out(n);
        double sum = 0;
        for (int k = -half; k <= half; k++)
            sum += (*v)[(k + n) % n];
        for (int i = 0; i < n; i++) {
            out[i] = (float)(sum / (2 * half + 1));
            sum += (*v)[(i + half + 1) % n] - (*v)[(i - half + n) % n];
        }
        *v = out;
    }
}

rabbithill_layout rabbithill_make_layout(void)
{
    rabbithill_layout layout;
    layout.line = course_make(POINTS, POINT_COUNT, 1.0f, FIELD);
    const course_line &line = layout.line;
    int n = (int)line.samples.size();
    layout.profile.resize(n);
    for (int i = 0; i < n; i++)
        layout.profile[i] = rabbithill_ground(line.samples[i].x, line.samples[i].z);
    // A level start: the grid and the run to the first turn sit at one height.
    float start_level = layout.profile[(int)(RABBITHILL_GATES / line.spacing)];
    for (int i = 0; i < n; i++) {
        float s = line.samples[i].s;
        float w = std::max(1 - noise_smoothstep(220, 300, s), 1 - noise_smoothstep(60, 140, line.length - s));
        layout.profile[i] += (start_level - layout.profile[i]) * w;
    }
    smooth_loop(&layout.profile, (int)(40 / line.spacing), 3);

    layout.berm.resize(n);
    for (int i = 0; i < n; i++) {
        float k = std::fabs(line.samples[i].curve);
        layout.berm[i] = std::clamp((k - 1 / 150.0f) / (1 / 50.0f - 1 / 150.0f), 0.0f, 1.0f) *
                         (line.samples[i].curve > 0 ? 1.0f : -1.0f);
    }
    smooth_loop(&layout.berm, (int)(10 / line.spacing), 2);

    // Features on the straights, by the stations of the points that bound them.
    auto at = [&](int point) { return station_of(&line, POINTS[point][0], POINTS[point][1]); };
    layout.features.push_back({FEATURE_WHOOPS, at(9) + 25, 126});
    layout.features.push_back({FEATURE_DOUBLE, at(18) + 10, 83});
    layout.features.push_back({FEATURE_TABLETOP, at(26) - 40, 88});
    layout.features.push_back({FEATURE_ROLLERS, at(31) + 20, 108});
    return layout;
}

// t^1.5 up to a lip: the face steepens towards the top, so the bike is thrown up and out.
static float takeoff(float t) { return std::pow(std::clamp(t, 0.0f, 1.0f), 1.5f); }
static float ease(float t) { return noise_smoothstep(0, 1, t); }

float rabbithill_feature_height(const rabbithill_layout *layout, float s)
{
    float h = 0;
    for (const rabbithill_feature &f : layout->features) {
        float u = s - f.start;
        if (u < 0 || u > f.length)
            continue;
        switch (f.kind) {
        case FEATURE_TABLETOP:  // 22 ft face to 7 ft, 36 ft table, 30 ft landing
            if (u < 22)
                h += 7 * takeoff(u / 22);
            else if (u < 58)
                h += 7;
            else
                h += 7 * (1 - ease((u - 58) / 30));
            break;
        case FEATURE_DOUBLE:  // face to 6 ft, down to 1 ft, 6 ft gap, up to 6.5, 32 ft landing
            if (u < 20)
                h += 6 * takeoff(u / 20);
            else if (u < 32)
                h += 6 - 5 * ease((u - 20) / 12);
            else if (u < 38)
                h += 1;
            else if (u < 51)
                h += 1 + 5.5f * ease((u - 38) / 13);
            else if (u < 83)
                h += 6.5f * (1 - ease((u - 51) / 32));
            break;
        case FEATURE_WHOOPS: {  // 1.1 ft humps every 14 ft, eased in and out
            // Steeper ones threw most riders at a novice's pace and spoiled most rides of it.
            float env = ease(u / 14) * ease((f.length - u) / 14);
            h += env * 1.1f * (0.5f - 0.5f * std::cos(u / 14 * 6.2831853f));
            break;
        }
        case FEATURE_ROLLERS: {  // three 3 ft rollers
            h += 3 * (0.5f - 0.5f * std::cos(u / 36 * 6.2831853f));
            break;
        }
        }
    }
    return h;
}

float rabbithill_half_width(float s)
{
    const float half = RABBITHILL_WIDTH / 2;
    // Wide from just behind the grid; the funnel narrows gently all the way to the first turn.
    float open = noise_smoothstep(RABBITHILL_GATES - 30, RABBITHILL_GATES - 15, s);
    float close = 1 - noise_smoothstep(RABBITHILL_GATES + 15, RABBITHILL_FIRST_TURN, s);
    float turn = open * (1 - noise_smoothstep(RABBITHILL_FIRST_TURN_END, RABBITHILL_FIRST_TURN_END + 90, s));
    float course = half + (RABBITHILL_FIRST_TURN_HALF - half) * turn;
    return course + (RABBITHILL_PAD_HALF - course) * std::min(open, close);
}

float rabbithill_course_height(const rabbithill_layout *layout, float s, float offset)
{
    const course_line &line = layout->line;
    int n = (int)line.samples.size();
    float f = course_wrap(&line, s) / line.spacing;
    int i = std::min((int)f, n - 1), j = (i + 1) % n;
    f -= i;
    float base = layout->profile[i] + (layout->profile[j] - layout->profile[i]) * f;
    float berm = layout->berm[i] + (layout->berm[j] - layout->berm[i]) * f;
    // Berms rise across the course towards the outside of the turn, steepest at the outer edge.
    float half = rabbithill_half_width(s);
    float across = (std::clamp(berm > 0 ? -offset : offset, -half, half) + half) / (2 * half);
    float bank = 4.0f * std::fabs(berm) * across * across;
    return base + rabbithill_feature_height(layout, s) + bank;
}

tool_field rabbithill_make_field(const rabbithill_layout *layout)
{
    tool_field field = field_make(RABBITHILL_LEVELS, RABBITHILL_CELL, 0);
    const float reach = 70;
    course_sample gates = course_at(&layout->line, RABBITHILL_GATES);
    for (int j = 0; j < field.side; j++)
        for (int i = 0; i < field.side; i++) {
            float x = i * field.cell, z = j * field.cell;
            float ground = rabbithill_ground(x, z);
            course_place near[4];
            // Around the start pad the course reaches farther from its centre line.
            float wide = std::hypot(x - gates.x, z - gates.z) < RABBITHILL_PAD_HALF + 300 ? RABBITHILL_PAD_HALF : 0;
            int count = course_near_stretches(&layout->line, x, z, reach + wide, 90, near, 4);
            // Each stretch pulls the land towards its edge height; inside a corridor the
            // pull is overwhelming, so the course keeps its shape exactly.
            double sum = ground, weights = 1;
            for (int k = 0; k < count; k++) {
                float half = rabbithill_half_width(near[k].s);
                if (std::fabs(near[k].offset) > reach && half <= RABBITHILL_WIDTH / 2)
                    continue;  // only the pad reaches that far
                float edge = std::clamp(near[k].offset, -half, half);
                float h = rabbithill_course_height(layout, near[k].s, edge);
                float outside = std::fabs(near[k].offset) - half;
                float blend = std::max(14.0f, 2.4f * std::fabs(h - ground));
                float w = outside <= 0 ? 1 : 1 - noise_smoothstep(0, blend, outside);
                double weight = w / (1 - w + 1e-6);
                sum += weight * h;
                weights += weight;
            }
            field.heights[(size_t)j * field.side + i] = (float)(sum / weights);
        }
    return field;
}
