// tools/content_track_rabbithill.cpp: "rabbithill", the default track.
#include "tools/content.h"
#include "tools/ground_paint.h"
#include "tools/image_write.h"
#include "tools/noise.h"
#include "tools/rabbithill_layout.h"
#include "tools/track_write.h"
#include <algorithm>
#include <cmath>

// Builds one whole track from a layout whose centre line is addressed by station, the distance
// along the loop, and by an offset to the side. The entry point makes the layout and the height
// field first, then the tile map and the gates, and helpers turn these into text for objects,
// flaggers and decals. Flaggers read the gates and the map picture reads the tile map, so that
// order matters. The enum values index both the tile types and the map colours.
enum { TILE_DIRT, TILE_HARDPACK, TILE_GRASS, TILE_SAND };

static const float HALF = RABBITHILL_WIDTH / 2;

struct spot {
    float x, z, tx, tz;
};

// A point beside the course: offset to the left of the direction of travel.
static spot course_spot(const rabbithill_layout *layout, float s, float offset)
{
    // A quarter turn of the tangent gives the sideways direction: travelling along +x (tx 1, tz
    // 0), an offset of 5 adds 5 to z. Offsets are true feet only while the tangent has length 1.
    course_sample c = course_at(&layout->line, s);
    return {c.x - c.tz * offset, c.z + c.tx * offset, c.tx, c.tz};
}

// Distance from (x, z) to the nearest centre line point farther than gap feet along the
// loop from station s (every point when s is negative).
static float clearance(const rabbithill_layout *layout, float x, float z, float s, float gap)
{
    // This large value comes back when no sample qualifies.
    float best = 1e9f;
    for (const course_sample &c : layout->line.samples)
        if (s < 0 || course_gap(&layout->line, c.s, s) > gap)
            best = std::min(best, std::hypot(c.x - x, c.z - z));
    return best;
}

// The hardpack runs across the loop's join, hence two tests: one for the start of the lap, one for
// its last 40 feet.
static int in_hardpack(const rabbithill_layout *layout, float s)
{
    return s < RABBITHILL_HARDPACK_END || s > layout->line.length - 40;
}

static std::vector<uint8_t> tile_map(const rabbithill_layout *layout, const tool_field *field)
{
    // A tile covers two field cells each way, so the field needs an odd number of vertices per
    // side: 257 give 128 tiles.
    int tiles = (field->side - 1) / 2;
    float tile = 2 * field->cell;
    std::vector<uint8_t> map((size_t)tiles * tiles, TILE_GRASS);
    for (int b = 0; b < tiles; b++)
        for (int a = 0; a < tiles; a++) {
            float x = (a + 0.5f) * tile, z = (b + 0.5f) * tile;
            course_place p;
            int near = course_nearest(&layout->line, x, z, RABBITHILL_PAD_HALF + 48, &p);
            // Feet beyond the course edge, negative on the course. Where the search finds nothing
            // p stays unread, and the huge value leaves only grass or sand. Offset 30 at a half
            // width of 25 gives 5: past the ragged edge, short of the sand, so grass.
            float out = near ? std::fabs(p.offset) - rabbithill_half_width(p.s) : 1e9f;
            uint8_t t = TILE_GRASS;
            if (out <= 1.5f)
                t = in_hardpack(layout, p.s) ? TILE_HARDPACK : TILE_DIRT;
            else if (out > 6 && noise_fbm(61, x / 70, z / 70, 3) > 0.71f)
                t = TILE_SAND;
            else if (out <= 3.5f && noise_unit(62, a, b) < 0.5f)
                t = TILE_DIRT;  // ragged edge where the dirt is thrown off the course
            map[(size_t)b * tiles + a] = t;
        }
    return map;
}

static std::vector<tool_tile_type> tile_types(void)
{
    // These four must stay first, at their enum positions, because the tile map stores indices
    // into this vector.
    std::vector<tool_tile_type> types(4);
    types[TILE_DIRT] = {"@ground/dirt.ppm",
                        {{1.05f, 2}, {0.95f, 12}, {0.85f, 30}},
                        {{5, 15, 1}, {6, 18, 40}},
                        {"count=10 size=0.3 r=150 g=112 b=80",
                         "count=4 dig=0.5 size=0.6 grow=6 r=170 g=140 b=110 a=150 fade_a=-200"}};
    types[TILE_HARDPACK] = {"@ground/hardpack.ppm",
                            {{1.1f, 2}, {0.9f, 10}, {0.72f, 30}},
                            {{3, 9, 1}, {4, 12, 40}},
                            {"count=5 size=0.2 fast_angle=0.15 r=140 g=124 b=104",
                             "count=6 dig=0.3 size=0.8 grow=8 r=190 g=175 b=150 a=120 fade_a=-160"}};
    types[TILE_GRASS] = {"@ground/grass.ppm",
                         {{0.8f, 2}, {0.65f, 12}, {0.55f, 30}},
                         {{6, 18, 1}, {7, 22, 40}},
                         {"count=3 size=0.25 r=90 g=110 b=60"}};
    types[TILE_SAND] = {"@ground/sand.ppm",
                        {{0.85f, 2}, {0.78f, 12}, {0.72f, 30}},
                        {{14, 45, 1}, {16, 55, 40}},
                        {"count=16 dig=1.5 size=0.3 slow_angle=1.2 r=220 g=196 b=150",
                         "count=5 dig=0.5 size=0.9 grow=6 r=225 g=210 b=175 a=110 fade_a=-150"}};
    // Must run before the transition tiles are made: they are copies of these entries and take the
    // prefixed roost text with them.
    for (tool_tile_type &t : types)
        for (std::string &r : t.roost)
            r = "texture=@roost-clump.w7 " + r;
    // The transition tiles the editor fits between grounds (ground/A-B-cccc.ppm, every pair,
    // every mixed corner set); each rides as the ground that holds most of its corners.
    static const char *const WORDS[4] = {"dirt", "hardpack", "grass", "sand"};
    for (int a = 0; a < 4; a++)
        for (int b = a + 1; b < 4; b++)
            for (int mask = 1; mask < 15; mask++) {
                // Masks 0 and 15 are left out, being one ground throughout. Three corners choose
                // b, but an even split stays with a: dirt and hardpack ride as hardpack under mask
                // 7, as dirt under mask 3. Six pairs of 14 masks add 84 types.
                int corners_b = __builtin_popcount((unsigned)mask);
                tool_tile_type t = types[corners_b > 2 ? b : a];
                t.texture = "@ground/" + ground_transition_name(WORDS[a], WORDS[b], mask) + ".ppm";
                types.push_back(t);
            }
    return types;
}

static void gates(tool_track *track, const rabbithill_layout *layout, const tool_field *field)
{
    const course_line &line = layout->line;
    // One row of gates across the start pad, the riders facing the direction of travel.
    for (int g = 0; g < RABBITHILL_START_GATES; g++) {
        // Centres the row on the line: five gates would get the factors -2, -1, 0, 1, 2.
        float offset = (g - (RABBITHILL_START_GATES - 1) / 2.0f) * RABBITHILL_GATE_SPACING;
        spot p = course_spot(layout, RABBITHILL_GATES, offset);
        track->start_gates.push_back({p.x, 0, p.z, std::atan2(-p.tx, -p.tz)});
    }
    // Rounding the count, then dividing the loop by it, keeps the gaps equal: 2000 ft gives 18
    // gates about 111 ft apart, with gate 0 at the finish.
    int count = (int)std::lround(line.length / 110);
    for (int k = 0; k < count; k++) {
        float s = course_wrap(&line, RABBITHILL_FINISH + k * line.length / count);
        course_sample c = course_at(&line, s);
        // Across the funnel a gate spans it, so a rider from an outer starting gate passes;
        // it keeps clear of other stretches, those more than three radii along the loop.
        float radius = std::max(18.0f, rabbithill_half_width(s) + 2);
        // Keeps the gate 4 ft short of the edge of another stretch of ordinary width. The gap
        // comes from the radius before this cut: 18 skips centre line points within 54 ft along
        // the loop.
        radius = std::min(radius, clearance(layout, c.x, c.z, s, 3 * radius) - HALF - 4);
        track->gates.push_back({radius, {c.x, field_height_at(field, c.x, c.z), c.z}, {c.tx, 0, c.tz}});
    }
    // A racing-line segment ends at every third gate and at the finish.
    for (int k = 1; k <= count; k++) {
        // The lap starts at gate 1 and the modulo puts gate 0, the finish, last. Gates that end no
        // segment get 100000 added: 18 gates give 100001, 100002, 3, 100004 and so on to 100017,
        // 0.
        int gate = k % count;
        int value = gate == 0 || k % 3 == 0 ? gate : gate + 100000;
        track->first_lap.push_back(value);
        track->normal_lap.push_back(value);
    }
}

// A spot is free for an object when no stretch of the course comes within room feet.
static int spot_free(const rabbithill_layout *layout, float x, float z, float room, float field)
{
    if (x < 12 || z < 12 || x > field - 12 || z > field - 12)
        return 0;
    course_place p;
    // p is read only after a hit. The search range uses the pad's width, too generous on narrower
    // stretches, so a hit is measured again with the width at its own station.
    return !course_nearest(&layout->line, x, z, RABBITHILL_PAD_HALF + room, &p) ||
           std::fabs(p.offset) > rabbithill_half_width(p.s) + room;
}

static std::string statues(const rabbithill_layout *layout, float field)
{
    std::string text;
    auto add = [&](const spot &p, const char *kind) {
        text += data_format("[%f %f %f] %f @objects/%s.wq @objects/%s.ppm @objects/%s.shp\n", p.x, 0.0, p.z,
                            std::atan2(-p.tz, p.tx), kind, kind, kind);
    };
    // Tuff blocks line both sides of the start straight and its pad.
    for (float s = RABBITHILL_FINISH - 20; s < RABBITHILL_HARDPACK_END; s += 4)
        for (int side = -1; side <= 1; side += 2) {
            spot p = course_spot(layout, s, side * (rabbithill_half_width(s) + 2.5f));
            if (spot_free(layout, p.x, p.z, 1.5f, field))
                add(p, "tuffblock");
        }
    // Hay bales on the outside of the berms.
    const course_line &line = layout->line;
    // berm has one value per sample, under the same index. The stride is cut to whole samples, so
    // spacing must not exceed 5, or i would stand still; a spacing of 2 gives a bale place every 4
    // ft.
    for (size_t i = 0; i < line.samples.size(); i += (size_t)(5 / line.spacing)) {
        float berm = layout->berm[i];
        if (std::fabs(berm) < 0.35f || in_hardpack(layout, line.samples[i].s))
            continue;
        float s = line.samples[i].s;
        // A positive berm has its outside at negative offsets; decals() uses the opposite sign to
        // reach the inside.
        spot p = course_spot(layout, s, (berm > 0 ? -1 : 1) * (rabbithill_half_width(s) + 3.0f));
        if (spot_free(layout, p.x, p.z, 2.0f, field))
            add(p, "haybale");
    }
    return text;
}

static std::string billboards(const rabbithill_layout *layout, float field)
{
    std::string text;
    // Trees on a jittered lattice, kept well clear of the course.
    for (int j = 0; j < 30; j++)
        for (int i = 0; i < 30; i++) {
            // Each tree moves from its lattice corner by a share of one cell, field / 30.
            // Different first arguments to noise_unit give place, presence, kind and size their
            // own draws.
            float x = (i + noise_unit(71, i, j)) * field / 30, z = (j + noise_unit(72, i, j)) * field / 30;
            if (noise_unit(73, i, j) < 0.35f || !spot_free(layout, x, z, 24, field))
                continue;
            int oak = noise_unit(74, i, j) < 0.4f;
            float size = oak ? 26 + 10 * noise_unit(75, i, j) : 30 + 16 * noise_unit(75, i, j);
            text += data_format("[%f %f %f] %f %f @billboards/%s.w7\n", x, -0.5, z, size, oak ? 1.0 : 0.5,
                                oak ? "oak" : "pine");
        }
    // Spectators where the jumps are.
    for (const rabbithill_feature &f : layout->features)
        for (int side = -1; side <= 1; side += 2)
            for (int k = 0; k < 7; k++) {
                // The middles of seven equal slices: 5, 15 and so on to 65 ft along a 70 ft
                // feature.
                float s = f.start + f.length * (k + 0.5f) / 7;
                float off = side * (HALF + 14 + 4 * noise_unit(76, (int)f.start, k * 2 + side));
                spot p = course_spot(layout, s, off);
                if (!spot_free(layout, p.x, p.z, 10, field))
                    continue;
                int look = (int)(noise_unit(77, (int)f.start, k * 2 + side) * 4);
                text += data_format("[%f %f %f] %f %f @billboards/fan-%d.w7\n", p.x, 0.0, p.z,
                                    5.6 + 0.5 * noise_unit(78, k, side), 0.5, look + 1);
            }
    return text;
}

static std::string flaggers(const rabbithill_layout *layout, const tool_track *track)
{
    // The start flagger gets two points 20 ft apart: at a half width of 40 they lie at offset 29,
    // on the course, and 49, which is 9 ft off it.
    float edge = rabbithill_half_width(RABBITHILL_GATES + 12) + 9;
    spot from = course_spot(layout, RABBITHILL_GATES + 12, edge - 20), to = course_spot(layout, RABBITHILL_GATES + 12, edge);
    std::string text = data_format("[%f %f %f] [%f %f %f] %f %f %f", from.x, 0.0, from.z, to.x, 0.0, to.z, 6.0, 0.5, 2.5);
    for (int i = 1; i <= 5; i++)
        text += data_format(" @flaggers/start-%d.w7", i);
    spot finish = course_spot(layout, RABBITHILL_FINISH, -(HALF + 5));
    text += data_format("\n[%f %f %f] %f %f", finish.x, 0.0, finish.z, 6.0, 0.5);
    for (int i = 1; i <= 4; i++)
        text += data_format(" @flaggers/finish-%d.w7", i);
    text += "\n";
    // A marshal at every jump and the whoops, watching the gates around it.
    int count = (int)track->gates.size();
    for (const rabbithill_feature &f : layout->features) {
        spot p = course_spot(layout, f.start + f.length / 2, HALF + 8);
        // Unused slots stay -1, so the line carries four numbers however few gates are near. Gates
        // are tried in index order and the first four in reach are kept.
        int watched[4] = {-1, -1, -1, -1}, n = 0;
        for (int g = 0; g < count && n < 4; g++) {
            course_place place;
            // Recovers the gate's station, which the gate itself does not store; gates() set it on
            // the centre line, so the nearest place is its own.
            course_nearest(&layout->line, track->gates[g].position[0], track->gates[g].position[2], 30, &place);
            // The reach is 90 ft past either end of the feature: 120 ft from the middle of one 60
            // ft long.
            if (course_gap(&layout->line, place.s, f.start + f.length / 2) < f.length / 2 + 90)
                watched[n++] = g;
        }
        text += data_format("[%f %f %f] %f %f %d %d %d %d @flaggers/marshal-calm.w7 @flaggers/marshal-warn.w7\n", p.x,
                            0.0, p.z, 6.0, 0.5, watched[0], watched[1], watched[2], watched[3]);
    }
    return text;
}

static std::string decals(const rabbithill_layout *layout)
{
    spot line = course_spot(layout, RABBITHILL_GATES + 3, 0);
    std::string text = data_format("[%f %f] %f %f %f @decals/startline.w7\n", line.x, line.z,
                                   std::atan2(-line.tx, -line.tz), 4.0, rabbithill_half_width(RABBITHILL_GATES) / 2);
    // Braking ruts on the inside line into the sharpest turns.
    const course_line &c = layout->line;
    float last = -1000;
    for (size_t i = 0; i < c.samples.size(); i++) {
        float berm = layout->berm[i];
        // One turn can have many samples this sharp; the 120 ft rule keeps the first and skips
        // those close behind it. Starting last at -1000 lets the first turn through.
        if (std::fabs(berm) < 0.9f || c.samples[i].s - last < 120)
            continue;
        last = c.samples[i].s;
        spot p = course_spot(layout, c.samples[i].s - 12, (berm > 0 ? 1 : -1) * 4.0f);
        text += data_format("[%f %f] %f %f %f @decals/ruts.w7\n", p.x, p.z, std::atan2(p.tx, p.tz), 9.0, 1.0);
    }
    return text;
}

static std::vector<uint8_t> overview_map(const tool_track *track)
{
    int tiles = (track->field.side - 1) / 2;
    static const uint8_t COLOURS[4][3] = {{150, 105, 70}, {170, 150, 120}, {70, 120, 50}, {214, 190, 140}};
    tool_image image = image_make(tiles, tiles, 3);
    for (int b = 0; b < tiles; b++)
        for (int a = 0; a < tiles; a++) {
            // tile_map() stores only the four plain grounds, not transition types, so the index
            // stays inside COLOURS.
            const uint8_t *c = COLOURS[track->tile_map[(size_t)b * tiles + a]];
            float h0 = field_vertex(&track->field, a * 2, b * 2), h1 = field_vertex(&track->field, a * 2 + 2, b * 2 + 2);
            // Shades by the height change along the tile's diagonal: a fall of 5 ft toward +x and
            // +z gives 1 + 5 * 0.08 = 1.4, the brightest allowed, and a rise of 5 ft gives 0.6.
            float light = std::clamp(1 + (h0 - h1) * 0.08f, 0.6f, 1.4f);
            uint8_t *p = image_pixel(&image, a, b);
            for (int k = 0; k < 3; k++)
                p[k] = (uint8_t)std::clamp((int)(c[k] * light), 0, 255);
        }
    return image_png_bytes(&image);
}

void content_track_rabbithill_write(data_set *set)
{
    rabbithill_layout layout = rabbithill_make_layout();
    tool_track track;
    track.name = "rabbithill";
    track.desc = "Rabbit Hill\nA motocross loop over the hill: berms, whoops, a double and a big tabletop.\n";
    track.field = rabbithill_make_field(&layout);
    float field = field_size(&track.field);
    track.tile_map = tile_map(&layout, &track.field);
    track.tile_types = tile_types();
    std::copy(SKY_SUN, SKY_SUN + 3, track.lighting.sun);  // the sun the sky shows, with its flares
    track.lighting.flares = content_sky_sun_flares();
    const float sun[3] = {0.95f, 0.9f, 0.8f}, ambient[3] = {0.42f, 0.45f, 0.52f}, fog[4] = {0.72f, 0.8f, 0.88f, 0.0006f};
    std::copy(sun, sun + 3, track.lighting.sun_colour);
    std::copy(ambient, ambient + 3, track.lighting.ambient);
    std::copy(fog, fog + 4, track.lighting.fog);
    // Takes gate heights from the finished field, and fills the list from which flaggers() picks
    // the gates each marshal watches.
    gates(&track, &layout, &track.field);
    track.statues = statues(&layout, field);
    track.billboards = billboards(&layout, field);
    track.flaggers = flaggers(&layout, &track);
    track.decals = decals(&layout);
    track.map_png = overview_map(&track);
    track_write(set, &track);
}
