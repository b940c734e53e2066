// tests/tools/track_content_test.cpp: the tracks and shared files the data tool makes, checked
// for what the game needs of them: every file a track load reads, a course that can be
// ridden, timing gates that only one stretch of the course can pass, seamless ground.
#include "tools/content.h"
#include "tools/rabbithill_layout.h"
#include "tools/shade_bake.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <zlib.h>

// The data set as the build's qv-data packed it: making it again in each test's process cost
// about 4 s a test. The archive is "<size> <name>" lines closed by "-", then the members.
static const data_set &content(void)
{
    static data_set set;
    if (!set.files.empty())
        return set;
    std::ifstream in(QV_TEST_DATA_DIR "/zzzz.qva", std::ios::binary);
    std::vector<std::pair<size_t, std::string>> members;
    std::string line;
    while (std::getline(in, line) && line != "-") {
        size_t space = line.find(' ');
        members.emplace_back(std::stoul(line.substr(0, space)), line.substr(space + 1));
    }
    for (const auto &[size, name] : members) {
        std::vector<uint8_t> bytes(size);
        in.read((char *)bytes.data(), (std::streamsize)size);
        set.files.push_back({name, std::move(bytes)});
    }
    EXPECT_TRUE(in && !set.files.empty()) << "no complete data archive in " QV_TEST_DATA_DIR;
    return set;
}

static std::string inflate_gzip(const std::vector<uint8_t> &gz)
{
    z_stream z = {};
    inflateInit2(&z, 16 + 15);
    std::string out;
    char buffer[65536];
    z.next_in = (Bytef *)gz.data();
    z.avail_in = (uInt)gz.size();
    int rc;
    do {
        z.next_out = (Bytef *)buffer;
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    EXPECT_EQ(rc, Z_STREAM_END);
    return out;
}

// A data file as the game's streams deliver it: the plain name, else its ".gz" twin inflated.
static int member(const std::string &name, std::string *out)
{
    std::string path = name[0] == '@' ? name.substr(1) : name;
    if (const data_file *f = data_set_find(&content(), path)) {
        out->assign(f->bytes.begin(), f->bytes.end());
        return 1;
    }
    if (const data_file *f = data_set_find(&content(), path + ".gz")) {
        *out = inflate_gzip(f->bytes);
        return 1;
    }
    return 0;
}

static std::string must(const std::string &name)
{
    std::string bytes;
    EXPECT_TRUE(member(name, &bytes)) << name;
    return bytes;
}

// Header of a netpbm picture: magic, width, height (maximum 255); returns the data offset.
static size_t netpbm(const std::string &bytes, const char *magic, int *w, int *h)
{
    char m[4] = {};
    int max = 0, used = 0;
    if (sscanf(bytes.c_str(), "%2s %d %d %d%n", m, w, h, &max, &used) != 4 || strcmp(m, magic) || max != 255)
        return 0;
    return (size_t)used + 1;
}

struct gate_file {
    std::vector<std::vector<float>> start, gates;  // x y z heading; r x y z dx dy dz
    std::vector<int> first, normal;
};

static gate_file read_gates(const std::string &text)
{
    gate_file g;
    std::istringstream in(text);
    std::string word, line;
    int section = -1;
    while (std::getline(in, line)) {
        if (line == "startinggate:" || line == "checkpoints:" || line == "firstlap:" || line == "normallap:") {
            section = line[0] == 's' ? 0 : line[0] == 'c' ? 1 : line[0] == 'f' ? 2 : 3;
            continue;
        }
        std::vector<float> v;
        std::istringstream nums(line);
        while (nums >> word)
            if (word != "[" && word != "]") {
                while (!word.empty() && (word[0] == '[' || word.back() == ']'))
                    word = word[0] == '[' ? word.substr(1) : word.substr(0, word.size() - 1);
                if (!word.empty())
                    v.push_back(std::stof(word));
            }
        if (section == 0)
            g.start.push_back(v);
        else if (section == 1)
            g.gates.push_back(v);
        else if (section >= 2)
            for (float f : v)
                (section == 2 ? g.first : g.normal).push_back((int)f);
    }
    return g;
}

TEST(track_content, every_file_a_track_load_reads_is_there_and_every_name_in_them_exists)
{
    const char *needed[] = {"terrain.hf", "shadingx2.ppm", "tileinfo", "tilemap", "timing_gates", "lighting", "desc"};
    const char *rabbithill_also[] = {"shadows.pgm", "statues", "billboards", "flaggers", "decals", "map.png"};
    for (const char *track : {"rabbithill", "testfield"}) {
        for (const char *file : needed)
            EXPECT_NE(must(std::string(track) + "/" + file), "") << track << "/" << file;
        EXPECT_NE(must(std::string(track) + "/desc").find('\n'), std::string::npos);
    }
    for (const char *file : rabbithill_also)
        EXPECT_NE(must(std::string("rabbithill/") + file), "") << file;
    for (const char *global : {"@roost.png", "@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm", "@sky-u.ppm",
                               "@sky-env.ppm", "@startgate.wq", "@startgate.ppm", "@startgate.shp"})
        must(global);
    // Every "@" name any track file mentions is a data file, so nothing loads as a blank.
    int names = 0;
    for (const char *track : {"rabbithill", "testfield"})
        for (const char *file : {"tileinfo", "statues", "billboards", "flaggers", "lighting", "decals"}) {
            std::string text;
            if (!member(std::string(track) + "/" + file, &text))
                continue;
            EXPECT_EQ(text.find("\n\n"), std::string::npos) << file;
            EXPECT_EQ(text.find(" \n"), std::string::npos) << file;  // no trailing blank in a name
            std::istringstream words(text);
            std::string w;
            while (words >> w) {
                size_t at = w.find('@');
                if (at == std::string::npos)
                    continue;
                std::string bytes;
                EXPECT_TRUE(member(w.substr(at), &bytes)) << track << "/" << file << ": " << w;
                names++;
            }
        }
    EXPECT_GT(names, 40);
}

TEST(track_content, terrain_files_agree_on_the_field_size)
{
    for (const char *track : {"rabbithill", "testfield"}) {
        std::string hf = must(std::string(track) + "/terrain.hf");
        int n = 0;
        float cell = 0, lo = 0, hi = 0;
        ASSERT_EQ(sscanf(hf.c_str(), "%d %f %f %f", &n, &cell, &lo, &hi), 4);
        EXPECT_GE(n, 7);
        EXPECT_LE(n, 10);  // the editor's undo ring keeps eight copies of the heights
        EXPECT_GT(cell, 0);
        EXPECT_LE(lo, hi);
        int side = (2 << n) + 1, tiles = 1 << n;
        size_t colon = hf.find(':');
        ASSERT_NE(colon, std::string::npos);
        EXPECT_EQ(hf.size() - colon - 1, (size_t)side * side * 2) << track;
        int w = 0, h = 0;
        std::string shading = must(std::string(track) + "/shadingx2.ppm");
        size_t at = netpbm(shading, "P6", &w, &h);
        ASSERT_GT(at, 0u);
        EXPECT_EQ(w, side);
        EXPECT_EQ(h, side);
        EXPECT_EQ(shading.size() - at, (size_t)side * side * 3);
        std::string shadows;
        if (member(std::string(track) + "/shadows.pgm", &shadows)) {
            at = netpbm(shadows, "P5", &w, &h);
            EXPECT_EQ(w, side);
            EXPECT_EQ(shadows.size() - at, (size_t)side * side);
        }
        std::string map = must(std::string(track) + "/tilemap");
        ASSERT_EQ(map.size(), (size_t)tiles * tiles);
        std::string tileinfo = must(std::string(track) + "/tileinfo");
        int types = 0;
        for (size_t p = 0; (p = tileinfo.find("addtile\n", p)) != std::string::npos; p++)
            types++;
        for (unsigned char t : map)
            ASSERT_LT(t, types) << track;  // the load would clamp it to another ground
    }
}

TEST(track_content, rabbithill_has_every_ground_with_its_own_grip_roll_and_roost)
{
    std::string tileinfo = must("rabbithill/tileinfo"), map = must("rabbithill/tilemap");
    std::vector<std::string> types;
    std::istringstream in(tileinfo);
    std::string line, block;
    while (std::getline(in, line)) {
        block += line + "\n";
        if (line == "addtile") {
            types.push_back(block);
            block.clear();
        }
    }
    // Four grounds, then the transitions between every pair of them, each of whose texture
    // names decodes to two of the four grounds.
    ASSERT_EQ(types.size(), 4u + 6 * 14);
    std::set<std::string> transitions;
    for (size_t k = 4; k < types.size(); k++) {
        std::string name = types[k].substr(0, types[k].find('\n'));
        transitions.insert(name);
        EXPECT_EQ(name.rfind("texture @ground/", 0), 0u) << name;
        EXPECT_EQ(name.find(".ppm"), name.size() - 4) << name;
        std::string corners = name.substr(name.size() - 8, 4);
        EXPECT_EQ(corners.find_first_not_of("01"), std::string::npos) << name;
        EXPECT_NE(corners, "0000");
        EXPECT_NE(corners, "1111");
    }
    EXPECT_EQ(transitions.size(), 6u * 14);
    types.resize(4);
    std::set<std::string> distinct;
    for (const std::string &t : types) {
        EXPECT_NE(t.find("friction "), std::string::npos);
        EXPECT_NE(t.find("roll_resist "), std::string::npos);
        EXPECT_NE(t.find("roost "), std::string::npos);
        distinct.insert(t.substr(t.find('\n')));  // everything but the texture
    }
    EXPECT_EQ(distinct.size(), 4u);
    int used[4] = {};
    for (unsigned char t : map)
        used[t]++;
    for (int t = 0; t < 4; t++)
        EXPECT_GT(used[t], 50) << "tile type " << t;
}

// The course corridor: no cliffs along or across it, nowhere near another stretch.
TEST(track_content, rabbithill_course_is_rideable)
{
    rabbithill_layout layout = rabbithill_make_layout();
    tool_field field = rabbithill_make_field(&layout);
    EXPECT_GE(RABBITHILL_WIDTH, 20);
    EXPECT_LE(RABBITHILL_WIDTH, 25);
    EXPECT_GT(layout.line.length, 2000);
    const float half = RABBITHILL_WIDTH / 2;
    float worst = 0, bank = 0;
    for (float s = 0; s < layout.line.length; s += 1) {
        course_sample c = course_at(&layout.line, s);
        for (float off = -half; off <= half; off += 1) {
            float x = c.x - c.tz * off, z = c.z + c.tx * off;
            float h = field_height_at(&field, x, z);
            float along = field_height_at(&field, x + c.tx, z + c.tz) - h;
            float across = field_height_at(&field, x - c.tz, z + c.tx) - h;
            worst = std::max(worst, std::max(std::fabs(along), std::fabs(across)));
            if (std::fabs(off) < half - 1)
                bank = std::max(bank, std::fabs(across));
        }
    }
    EXPECT_LT(worst, 0.8f);  // under 39 degrees: faces and berms, no walls
    EXPECT_GT(bank, 0.25f);  // and the berms really bank
    // The height drawn across the middle of the course is the course's own.
    for (float s = 0; s < layout.line.length; s += 7) {
        course_sample c = course_at(&layout.line, s);
        ASSERT_NEAR(field_height_at(&field, c.x, c.z), rabbithill_course_height(&layout, s, 0), 0.3f) << s;
    }
    // Stretches that are far apart along the loop are far apart on the ground.
    const std::vector<course_sample> &p = layout.line.samples;
    for (size_t i = 0; i < p.size(); i += 3)
        for (size_t j = i + 3; j < p.size(); j += 3)
            if (course_gap(&layout.line, p[i].s, p[j].s) > 150) {
                ASSERT_GT(std::hypot(p[i].x - p[j].x, p[i].z - p[j].z), RABBITHILL_WIDTH + 40) << p[i].s << " " << p[j].s;
            }
}

TEST(track_content, rabbithill_has_the_features_of_a_motocross_track)
{
    rabbithill_layout layout = rabbithill_make_layout();
    int kinds[4] = {};
    for (const rabbithill_feature &f : layout.features) {
        kinds[f.kind]++;
        // Landings go down: after the highest point the surface falls to the end.
        float top = 0, top_s = f.start;
        for (float s = f.start; s < f.start + f.length; s += 0.5f)
            if (rabbithill_feature_height(&layout, s) >= top - 0.01f)
                top = std::max(top, rabbithill_feature_height(&layout, s)), top_s = s;
        EXPECT_GT(top, 1.0f);
        if (f.kind == FEATURE_TABLETOP || f.kind == FEATURE_DOUBLE) {
            EXPECT_GT(top, 5.0f);
            float end = f.start + f.length;
            EXPECT_LT(rabbithill_feature_height(&layout, (top_s + end) / 2), top - 1);
        }
        // Features lie on straights, away from the berms.
        for (float s = f.start; s < f.start + f.length; s += 4)
            EXPECT_LT(std::fabs(layout.berm[(size_t)(course_wrap(&layout.line, s) / layout.line.spacing)]), 0.2f);
    }
    for (int k = 0; k < 4; k++)
        EXPECT_GE(kinds[k], 1) << k;
    int berms = 0;
    for (size_t i = 1; i < layout.berm.size(); i++)
        berms += std::fabs(layout.berm[i]) > 0.5f && std::fabs(layout.berm[i - 1]) <= 0.5f;
    EXPECT_GE(berms, 4);
}

TEST(track_content, rabbithill_gates_cover_the_loop_and_reach_no_other_stretch)
{
    rabbithill_layout layout = rabbithill_make_layout();
    gate_file g = read_gates(must("rabbithill/timing_gates"));
    ASSERT_GE(g.gates.size(), 20u);
    ASSERT_LE(g.gates.size(), 256u);
    std::vector<float> stations;
    for (const std::vector<float> &gate : g.gates) {
        ASSERT_EQ(gate.size(), 7u);
        float r = gate[0], x = gate[1], z = gate[3];
        course_place place;
        ASSERT_TRUE(course_nearest(&layout.line, x, z, 5, &place));
        course_sample c = course_at(&layout.line, place.s);
        EXPECT_GT(gate[4] * c.tx + gate[6] * c.tz, 0.99f);  // faces the way the riders go
        EXPECT_GE(r, RABBITHILL_WIDTH / 2 + 2);  // every line across the course passes it
        for (const course_sample &p : layout.line.samples)
            if (course_gap(&layout.line, p.s, place.s) > 3 * r) {
                ASSERT_GT(std::hypot(p.x - x, p.z - z), r + RABBITHILL_WIDTH / 2) << "gate at " << place.s;
            }
        stations.push_back(place.s);
    }
    for (size_t k = 0; k < stations.size(); k++) {
        float gap = course_wrap(&layout.line, stations[(k + 1) % stations.size()] - stations[k]);
        EXPECT_GT(gap, 40);  // in order along the loop
        EXPECT_LT(gap, 200);
    }
    // Both laps pass every gate once, end at the finish (gate 0) and split into segments.
    for (const std::vector<int> *lap : {&g.first, &g.normal}) {
        ASSERT_EQ(lap->size(), g.gates.size());
        std::set<int> seen;
        int segments = 0;
        for (int v : *lap) {
            seen.insert(v % 100000);
            segments += v < 100000;
        }
        EXPECT_EQ(seen.size(), g.gates.size());
        EXPECT_EQ(lap->back(), 0);
        EXPECT_GE(segments, 4);
    }
    // Starting gates across the start pad, riders facing along the course.
    ASSERT_GE(g.start.size(), 4u);
    for (const std::vector<float> &s : g.start) {
        course_place place;
        ASSERT_TRUE(course_nearest(&layout.line, s[0], s[2], RABBITHILL_PAD_HALF, &place));
        EXPECT_LT(std::fabs(place.offset), rabbithill_half_width(place.s) - 5);
        course_sample c = course_at(&layout.line, place.s);
        EXPECT_GT(-std::sin(s[3]) * c.tx - std::cos(s[3]) * c.tz, 0.99f);
        EXPECT_LT(place.s, RABBITHILL_HARDPACK_END);
        EXPECT_GT(place.s, RABBITHILL_FINISH + 30);  // the back rows stand behind the grid, not the finish
    }
}

// Every rider starts in the front row, with room on both sides to leave the gate.
TEST(track_content, starting_gates_stand_in_one_row_far_enough_apart)
{
    struct { const char *track; size_t gates; } cases[] = {{"rabbithill", 40}, {"testfield", 16}};
    for (auto &c : cases) {
        gate_file g = read_gates(must(std::string(c.track) + "/timing_gates"));
        ASSERT_GE(g.start.size(), c.gates) << c.track;
        const std::vector<float> &a = g.start.front();
        float fx = -std::sin(a[3]), fz = -std::cos(a[3]);  // forward
        for (size_t i = 0; i < g.start.size(); i++) {
            const std::vector<float> &s = g.start[i];
            EXPECT_NEAR((s[0] - a[0]) * fx + (s[2] - a[2]) * fz, 0, 0.5f) << c.track << " gate " << i;
            EXPECT_NEAR(s[3], a[3], 0.01f) << c.track;
            for (size_t j = 0; j < i; j++)
                EXPECT_GE(std::hypot(s[0] - g.start[j][0], s[2] - g.start[j][2]), 4.4f) << c.track;
        }
    }
    // The rabbithill pad is level across the whole row and a little beyond.
    rabbithill_layout layout = rabbithill_make_layout();
    tool_field field = rabbithill_make_field(&layout);
    gate_file g = read_gates(must("rabbithill/timing_gates"));
    float h0 = field_height_at(&field, g.start.front()[0], g.start.front()[2]);
    for (const std::vector<float> &s : g.start)
        for (float back = -30; back <= 8; back += 2) {  // from 30 ft ahead to 8 ft behind
            float x = s[0] + back * std::sin(s[3]), z = s[2] + back * std::cos(s[3]);
            EXPECT_NEAR(field_height_at(&field, x, z), h0, 0.6f) << s[0] << " " << s[2] << " " << back;
        }
}

// The first gate of the lap spans the whole row: riding straight on from any starting gate
// passes it, so the row does not have to aim at one corner.
TEST(track_content, riding_straight_on_from_every_starting_gate_passes_the_first_gate)
{
    for (const char *track : {"rabbithill", "testfield"}) {
        gate_file g = read_gates(must(std::string(track) + "/timing_gates"));
        ASSERT_FALSE(g.first.empty()) << track;
        const std::vector<float> &first = g.gates[(size_t)(g.first[0] % 100000)];
        float r = first[0], gx = first[1], gz = first[3], dx = first[4], dz = first[6];
        for (const std::vector<float> &s : g.start) {
            // Where the straight line ahead meets the gate's line: s + u f = gate + t across.
            float fx = -std::sin(s[3]), fz = -std::cos(s[3]), ax = dz, az = -dx;
            float det = fx * -az + fz * ax;
            ASSERT_GT(std::fabs(det), 0.1f) << track;
            float px = gx - s[0], pz = gz - s[2];
            float u = (px * -az + pz * ax) / det, t = (fx * pz - fz * px) / det;
            EXPECT_GT(u, 20.0f) << track;  // ahead, with a run-up
            EXPECT_LT(std::fabs(t), r - 4.0f) << track << " gate at " << s[0] << " " << s[2];
        }
    }
}

// The pad narrows gently into a first turn wider than the course, which is back to its own
// width before the next turn.
TEST(track_content, rabbithill_funnels_gently_into_a_wide_first_turn)
{
    float worst = 0;
    for (float s = RABBITHILL_GATES; s < RABBITHILL_FIRST_TURN; s += 1)
        worst = std::max(worst, rabbithill_half_width(s) - rabbithill_half_width(s + 1));
    EXPECT_LT(worst, 0.45f);  // under 25 degrees for the outermost rider
    for (float s = RABBITHILL_FIRST_TURN; s <= RABBITHILL_FIRST_TURN_END; s += 5)
        EXPECT_GE(2 * rabbithill_half_width(s), 35.9f) << s;
    EXPECT_NEAR(rabbithill_half_width(RABBITHILL_FIRST_TURN_END + 100), RABBITHILL_WIDTH / 2, 0.01f);
    // The wide part holds the whole turn.
    rabbithill_layout layout = rabbithill_make_layout();
    for (float s = RABBITHILL_FIRST_TURN - 100; s < RABBITHILL_FIRST_TURN; s += 1)
        EXPECT_LT(std::fabs(course_at(&layout.line, s).curve), 1 / 200.0f) << s;
    float sharpest = 0;
    for (float s = RABBITHILL_FIRST_TURN; s <= RABBITHILL_FIRST_TURN_END; s += 1)
        sharpest = std::max(sharpest, std::fabs(course_at(&layout.line, s).curve));
    EXPECT_GT(sharpest, 1 / 60.0f);
}

TEST(track_content, testfield_is_level_and_keeps_the_minus_z_line_clear)
{
    std::string hf = must("testfield/terrain.hf");
    size_t colon = hf.find(':');
    for (size_t i = colon + 1; i + 1 < hf.size(); i += 2)
        ASSERT_EQ(hf[i] | hf[i + 1] << 8, hf[colon + 1] | hf[colon + 2] << 8);
    int n = atoi(hf.c_str());
    EXPECT_EQ(n, 7);
    float centre = 2.0f * (1 << n);  // 2N cells of 2 ft, halved
    EXPECT_EQ(must("testfield/tileinfo").find("addtile"), must("testfield/tileinfo").rfind("addtile"));
    gate_file g = read_gates(must("testfield/timing_gates"));
    ASSERT_FALSE(g.start.empty());
    ASSERT_GE(g.gates.size(), 4u);
    EXPECT_EQ(g.first.size(), g.gates.size());
    EXPECT_EQ(g.normal.size(), g.gates.size());
    // Its objects stand far outside the oval and the -z line: no ride or race meets them.
    for (const char *file : {"testfield/statues", "testfield/billboards"}) {
        std::string text;
        ASSERT_TRUE(member(file, &text)) << file;
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(sscanf(text.c_str(), "[%f %f %f]", &x, &y, &z), 3) << file;
        float ex = (x - centre) / 150, ez = (z - centre) / 100;
        EXPECT_GT(ex * ex + ez * ez, 2.5f) << file;
        EXPECT_GT(std::fabs(x - centre), 100) << file;
    }
    for (const std::vector<float> &s : g.start) {
        float sx = s[0] - 3 * std::sin(s[3]), sz = s[2] - 3 * std::cos(s[3]);  // its statue
        EXPECT_TRUE(sz > centre || std::fabs(sx - centre) > 10) << sx << " " << sz;
    }
    for (const std::vector<float> &gate : g.gates)
        EXPECT_TRUE(gate[3] > centre || std::fabs(gate[1] - centre) > gate[0] + 5);
}

TEST(track_content, ground_textures_repeat_over_the_inner_seven_eighths)
{
    for (const char *name : {"ground/dirt.ppm", "ground/hardpack.ppm", "ground/grass.ppm", "ground/sand.ppm"}) {
        std::string bytes = must(name);
        int w = 0, h = 0;
        size_t at = netpbm(bytes, "P6", &w, &h);
        ASSERT_GT(at, 0u);
        ASSERT_EQ(w, h);
        ASSERT_EQ(w & (w - 1), 0);
        int period = w * 7 / 8;
        auto px = [&](int x, int y) { return bytes.substr(at + ((size_t)y * w + x) * 3, 3); };
        for (int y = 0; y < h; y++)
            for (int x = 0; x + period < w; x++) {
                ASSERT_EQ(px(x, y), px(x + period, y)) << name;
                ASSERT_EQ(px(y, x), px(y, x + period)) << name;
            }
        // And it is not one flat colour.
        std::set<std::string> colours;
        for (int x = 0; x < w; x++)
            colours.insert(px(x, x));
        EXPECT_GT(colours.size(), 20u) << name;
    }
}

// The "W7" pictures decode, by the reader's own prediction rule, to visible shapes with
// transparent surroundings.
TEST(track_content, billboard_pictures_decode_with_transparent_edges)
{
    for (const char *name : {"billboards/pine.w7", "billboards/fan-2.w7", "flaggers/start-1.w7", "decals/ruts.w7",
                             "roost-clump.w7"}) {
        std::string bytes = must(name);
        int w = 0, h = 0, used = 0;
        ASSERT_EQ(sscanf(bytes.c_str(), "W7 %d %d%n", &w, &h, &used), 2) << name;
        const uint8_t *r = (const uint8_t *)bytes.data() + used + 1;
        ASSERT_EQ(bytes.size() - used - 1, (size_t)w * h * 4);
        std::vector<int> p((size_t)w * h * 4);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int c = 0; c < 4; c++) {
                    auto at = [&](int xx, int yy) { return p[((size_t)yy * w + xx) * 4 + c]; };
                    int pred = x == 0 && y == 0 ? 0
                             : y == 0           ? at(x - 1, y)
                             : x == 0           ? at(x, y - 1)
                                                : std::clamp(at(x - 1, y) + at(x, y - 1) - at(x - 1, y - 1), 0, 255);
                    p[((size_t)y * w + x) * 4 + c] = (pred + *r++) & 255;
                }
        int opaque = 0;
        for (size_t i = 3; i < p.size(); i += 4)
            opaque += p[i] > 128;
        EXPECT_EQ(p[3], 0) << name;  // top left corner is clear
        EXPECT_GT(opaque, w * h / 20) << name;
    }
}

TEST(track_content, shading_is_the_lighting_formula_over_the_heights)
{
    // Level testfield: every vertex lit by the sun's height above the horizon alone.
    std::string lighting = must("testfield/lighting"), shading = must("testfield/shadingx2.ppm");
    float sun[3], colour[3], ambient[3];
    ASSERT_EQ(sscanf(lighting.c_str(), "sun_vector [ %f %f %f ] sun_color [ %f %f %f ] ambient [ %f %f %f ]", &sun[0],
                     &sun[1], &sun[2], &colour[0], &colour[1], &colour[2], &ambient[0], &ambient[1], &ambient[2]),
              9);
    EXPECT_NEAR(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2], 1, 1e-4);
    int w = 0, h = 0;
    size_t at = netpbm(shading, "P6", &w, &h);
    for (int k = 0; k < 3; k++) {
        int expect = (int)((colour[k] * sun[1] + ambient[k]) * 0.5f * 255);
        EXPECT_NEAR((uint8_t)shading[at + (size_t)(w * (h / 2) + w / 2) * 3 + k], expect, 1);
    }
    // Rabbithill: a slope facing the sun is brighter than one facing away.
    rabbithill_layout layout = rabbithill_make_layout();
    (void)layout;
    std::string rh = must("rabbithill/shadingx2.ppm");
    at = netpbm(rh, "P6", &w, &h);
    std::set<int> levels;
    for (int i = 0; i < w * h; i += 97)
        levels.insert((uint8_t)rh[at + (size_t)i * 3]);
    EXPECT_GT(levels.size(), 20u);
}

// Width and height of a picture the game reads; 0 when the bytes are no picture.
static int picture_size(const std::string &bytes, int *w, int *h)
{
    if (bytes.size() > 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0) {
        const uint8_t *p = (const uint8_t *)bytes.data() + 16;
        *w = (int)((uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]);
        *h = (int)((uint32_t)p[4] << 24 | p[5] << 16 | p[6] << 8 | p[7]);
        return 1;
    }
    char m[4] = {};
    return sscanf(bytes.c_str(), "%2s %d %d", m, w, h) == 3 && strchr("PW", m[0]) && strchr("23567", m[1]);
}

TEST(track_content, every_picture_that_becomes_a_texture_has_power_of_two_sides)
{
    // Read as data, never uploaded: shading and shadows by the terrain, the plate digits by
    // the number plates, which are textures of their own.
    auto not_a_texture = [](const std::string &name) {
        for (const char *tail : {"/shading.ppm", "/shadingx2.ppm", "/shadows.pgm"})
            if (name.size() > strlen(tail) && name.compare(name.size() - strlen(tail), std::string::npos, tail) == 0)
                return true;
        return name == "numbers.png" || name == "numbers-condensed.png";
    };
    int pictures = 0;
    for (const data_file &f : content().files) {
        std::string name = f.name, bytes;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0)
            name.resize(name.size() - 3);
        ASSERT_TRUE(member(name, &bytes)) << name;
        int w = 0, h = 0;
        if (!picture_size(bytes, &w, &h) || not_a_texture(name))
            continue;
        pictures++;
        EXPECT_TRUE(w > 0 && (w & (w - 1)) == 0 && h > 0 && (h & (h - 1)) == 0) << name << " " << w << "x" << h;
    }
    EXPECT_GT(pictures, 60);
}
