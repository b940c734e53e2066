// tools/course_line.cpp
#include "tools/course_line.h"
#include <algorithm>
#include <cmath>

// Turns a ring of control points into a closed line of evenly spaced samples and answers queries
// about it. course_make traces the curve densely with catmull, which passes through p1 at t = 0
// and p2 at t = 1, then resamples it and derives directions, curvature and the bucket grid in that
// order. course_at looks up by station, while course_nearest and course_near_stretches search the
// grid and refine the sample they find into a station and a signed offset. The queries rely on a
// line that course_make has filled.
static void catmull(const float *p0, const float *p1, const float *p2, const float *p3, float t, float out[2])
{
    float t2 = t * t, t3 = t2 * t;
    for (int k = 0; k < 2; k++)
        out[k] = 0.5f * (2 * p1[k] + (-p0[k] + p2[k]) * t + (2 * p0[k] - 5 * p1[k] + 4 * p2[k] - p3[k]) * t2 +
                         (-p0[k] + 3 * p1[k] - 3 * p2[k] + p3[k]) * t3);
}

// fmod keeps the sign of s, so a negative remainder is moved up by one lap: with length 100, -30
// becomes 70. A tiny negative s can round to length itself, which the index cap in course_at
// absorbs.
float course_wrap(const course_line *line, float s)
{
    s = std::fmod(s, line->length);
    return s < 0 ? s + line->length : s;
}

// Takes the shorter way round: with length 100, stations 95 and 5 differ by 90 but are 10 apart.
// The result is at most half a lap.
float course_gap(const course_line *line, float s0, float s1)
{
    float d = std::fabs(course_wrap(line, s1) - course_wrap(line, s0));
    return std::min(d, line->length - d);
}

course_line course_make(const float (*points)[2], int count, float spacing, float extent)
{
    // Dense polyline first, then even stations along it.
    std::vector<float> px, pz, ps;
    const int DENSE = 64;
    for (int i = 0; i < count; i++)
        for (int k = 0; k < DENSE; k++) {
            float out[2];
            catmull(points[(i + count - 1) % count], points[i], points[(i + 1) % count], points[(i + 2) % count],
                    (float)k / DENSE, out);
            px.push_back(out[0]);
            pz.push_back(out[1]);
        }
    // Repeating the first point gives the closing segment its length, so ps.back() is the whole
    // lap.
    px.push_back(px[0]);
    pz.push_back(pz[0]);
    ps.push_back(0);
    for (size_t i = 1; i < px.size(); i++)
        ps.push_back(ps.back() + std::hypot(px[i] - px[i - 1], pz[i] - pz[i - 1]));
    course_line line;
    line.spacing = spacing;
    // A whole number of stations must fit the lap, so the spacing gives way: 1003 ft at 4 ft makes
    // 251 stations of about 3.996 ft. Queries must use line.spacing, not the spacing asked for.
    int n = std::max(8, (int)std::lround(ps.back() / spacing));
    line.length = ps.back();
    float step = line.length / n;
    line.spacing = step;
    size_t seg = 0;
    for (int i = 0; i < n; i++) {
        float s = i * step;
        // Stations only increase, so seg never has to move back. The bound keeps seg + 1 a valid
        // index.
        while (seg + 2 < ps.size() && ps[seg + 1] < s)
            seg++;
        float f = (s - ps[seg]) / std::max(1e-6f, ps[seg + 1] - ps[seg]);
        course_sample c{};
        c.x = px[seg] + (px[seg + 1] - px[seg]) * f;
        c.z = pz[seg] + (pz[seg + 1] - pz[seg]) * f;
        c.s = s;
        line.samples.push_back(c);
    }
    // The direction comes from the neighbours on both sides, so all positions must exist before
    // this loop.
    for (int i = 0; i < n; i++) {
        const course_sample &a = line.samples[(i + n - 1) % n], &b = line.samples[(i + 1) % n];
        float dx = b.x - a.x, dz = b.z - a.z, l = std::hypot(dx, dz);
        line.samples[i].tx = dx / l;
        line.samples[i].tz = dz / l;
    }
    // Curvature from the turn of the direction over a few feet, so it is smooth.
    int span = std::max(1, (int)std::lround(4 / step));
    for (int i = 0; i < n; i++) {
        const course_sample &a = line.samples[(i + n - span) % n], &b = line.samples[(i + span) % n];
        float cross = a.tx * b.tz - a.tz * b.tx, dot = a.tx * b.tx + a.tz * b.tz;
        line.samples[i].curve = std::atan2(cross, dot) / (2 * span * step);
    }
    // The extra bucket holds points exactly on the far edge: 512 ft in buckets of 32 needs index
    // 16, hence 17 buckets.
    line.buckets = (int)std::ceil(extent / line.bucket) + 1;
    line.grid.assign((size_t)line.buckets * line.buckets, {});
    for (int i = 0; i < n; i++) {
        int bx = std::clamp((int)(line.samples[i].x / line.bucket), 0, line.buckets - 1);
        int bz = std::clamp((int)(line.samples[i].z / line.bucket), 0, line.buckets - 1);
        line.grid[(size_t)bz * line.buckets + bx].push_back(i);
    }
    return line;
}

course_sample course_at(const course_line *line, float s)
{
    s = course_wrap(line, s);
    int n = (int)line->samples.size();
    float f = s / line->spacing;
    int i = std::min((int)f, n - 1);
    f -= i;
    const course_sample &a = line->samples[i], &b = line->samples[(i + 1) % n];
    // The copy keeps the direction of the sample before s. Only position and curvature are
    // interpolated, so tx and tz change in steps.
    course_sample c = a;
    c.x = a.x + (b.x - a.x) * f;
    c.z = a.z + (b.z - a.z) * f;
    c.s = s;
    c.curve = a.curve + (b.curve - a.curve) * f;
    return c;
}

int course_nearest(const course_line *line, float x, float z, float reach, course_place *out)
{
    // Enough buckets on each side to cover reach: 40 ft with 32 ft buckets gives 2, a block of 5
    // by 5.
    int r = (int)std::ceil(reach / line->bucket);
    int bx = (int)std::floor(x / line->bucket), bz = (int)std::floor(z / line->bucket);
    // Starting from reach squared rejects samples at that distance or beyond. When none is closer,
    // out is left unwritten.
    float best = reach * reach;
    int found = -1;
    for (int j = bz - r; j <= bz + r; j++)
        for (int i = bx - r; i <= bx + r; i++) {
            if (i < 0 || j < 0 || i >= line->buckets || j >= line->buckets)
                continue;
            for (int k : line->grid[(size_t)j * line->buckets + i]) {
                const course_sample &c = line->samples[k];
                float d = (c.x - x) * (c.x - x) + (c.z - z) * (c.z - z);
                if (d < best) {
                    best = d;
                    found = k;
                }
            }
        }
    if (found < 0)
        return 0;
    // Refine along the direction of travel, so stations are not stepped at the spacing.
    const course_sample &c = line->samples[found];
    float along = (x - c.x) * c.tx + (z - c.z) * c.tz;
    along = std::clamp(along, -line->spacing, line->spacing);
    out->s = course_wrap(line, c.s + along);
    // Projects onto the left side: travelling along +x, a point 5 ft further toward +z has offset
    // 5.
    out->offset = (x - c.x) * -c.tz + (z - c.z) * c.tx;
    out->index = found;
    return 1;
}

// out needs room for max places, of which at most 8 are used.
int course_near_stretches(const course_line *line, float x, float z, float reach, float min_gap,
                          course_place *out, int max)
{
    int r = (int)std::ceil(reach / line->bucket);
    int bx = (int)std::floor(x / line->bucket), bz = (int)std::floor(z / line->bucket);
    int n = (int)line->samples.size();
    auto dist2 = [&](int k) {
        // Adding n lets callers pass k - 1 for sample 0 and k + 1 for the last one.
        const course_sample &c = line->samples[(k + n) % n];
        return (c.x - x) * (c.x - x) + (c.z - z) * (c.z - z);
    };
    struct hit {
        float d2;
        int k;
    };
    hit best[8];
    int count = 0;
    max = std::min(max, 8);
    for (int j = bz - r; j <= bz + r; j++)
        for (int i = bx - r; i <= bx + r; i++) {
            if (i < 0 || j < 0 || i >= line->buckets || j >= line->buckets)
                continue;
            for (int k : line->grid[(size_t)j * line->buckets + i]) {
                float d2 = dist2(k);
                // Only the points where the line passes closest count: a straight seen from
                // one of its own points is not a second stretch.
                if (d2 > reach * reach || d2 > dist2(k - 1) || d2 >= dist2(k + 1))
                    continue;
                // A closest point within min_gap along the loop of one already kept belongs to the
                // same stretch, and the nearer of the two stays.
                int same = -1;
                for (int h = 0; h < count; h++)
                    if (course_gap(line, line->samples[k].s, line->samples[best[h].k].s) <= min_gap)
                        same = h;
                if (same >= 0) {
                    if (d2 < best[same].d2)
                        best[same] = {d2, k};
                } else if (count < max)
                    best[count++] = {d2, k};
            }
        }
    for (int a = 1; a < count; a++)  // nearest first
        for (int b = a; b > 0 && best[b].d2 < best[b - 1].d2; b--)
            std::swap(best[b], best[b - 1]);
    for (int h = 0; h < count; h++) {
        const course_sample &c = line->samples[best[h].k];
        float along = std::clamp((x - c.x) * c.tx + (z - c.z) * c.tz, -line->spacing, line->spacing);
        out[h].s = course_wrap(line, c.s + along);
        out[h].offset = (x - c.x) * -c.tz + (z - c.z) * c.tx;
        out[h].index = best[h].k;
    }
    return count;
}
