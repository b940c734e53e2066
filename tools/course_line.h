// tools/course_line.h: a closed course centre line, evenly sampled, and nearest-point queries.
#pragma once
#include <vector>

struct course_sample {
    float x, z;     // position, feet
    float tx, tz;   // unit direction of travel
    float s;        // distance along the course from sample 0
    float curve;    // signed curvature, 1/ft; positive turns towards the left side (-tz, tx)
};

struct course_line {
    std::vector<course_sample> samples;  // one per `spacing` feet, closed (the last joins the first)
    float length = 0;
    float spacing = 1;
    // Bucket grid of sample indices for nearest-point queries.
    float bucket = 32;
    int buckets = 0;
    std::vector<std::vector<int>> grid;
};

struct course_place {
    float s;         // station of the nearest centre-line point
    float offset;    // signed distance to the left side (-tz, tx); |offset| is the distance
    int index;       // nearest sample
};

// Closed Catmull-Rom line through the points (x, z pairs), resampled every spacing feet;
// extent is the field size, for the query grid.
course_line course_make(const float (*points)[2], int count, float spacing, float extent);
course_sample course_at(const course_line *line, float s);  // s wraps around the loop
// Nearest point within reach feet; 0 when the line is farther than that.
int course_nearest(const course_line *line, float x, float z, float reach, course_place *out);
float course_wrap(const course_line *line, float s);                  // into 0..length
float course_gap(const course_line *line, float s0, float s1);        // |s1 - s0| along the loop
// The nearest point of each separate stretch of the line within reach: stretches are
// samples more than min_gap feet apart along the loop. Nearest first; returns the count.
int course_near_stretches(const course_line *line, float x, float z, float reach, float min_gap,
                          course_place *out, int max);
