// track/timing_gates.cpp
#include "track/timing_gates.h"
#include "core/helpers.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include "track/racing_lines.h"
#include "core/console.h"
#include "core/mem.h"
#include "core/ripemd160.h"
#include "core/stream.h"
#include "core/game_state.h"
#include "platform/vorn_log.h"
#include "track/statues.h"
#include "track/track.h"

// Reads a track's gate file into shared arrays, writes it back, and turns a grid place into a
// position behind the starting gates. The reader takes the sections in a fixed order: starting
// gates, checkpoints, first lap, normal lap. It stops caring at the first keyword that does not
// fit. Both laps share one array, the normal lap's values directly after the first lap's, so the
// first length must be stored before the second list is read. Unless there is a gate and both laps
// have a segment, all the lap data is dropped again.
timing_gate *timing_gates = nullptr;
int timing_gate_count = 0;
int *lap_gate_sequence = nullptr;
int first_lap_gates = 0;
int lap_gates = 0;
int first_lap_segments = 0;
int lap_segments = 0;

// timing_gates_free leaves the starting gates alone, so they survive when the lap data is dropped.
// Only the next read resets the count.
int start_gate_count = 0;
float start_gate_position[MAX_START_GATES][3];
float start_gate_angle[MAX_START_GATES];
int start_gate_object[MAX_START_GATES];

// The race server reads the lap without the game's objects: no statues, no racing lines.
static int bare_read = 0;

// Zeroing the counts matters as much as the null pointers: read_list works out its write position
// from them. A second call is harmless, as free accepts null.
void timing_gates_free(void)
{
    free(timing_gates);
    free(lap_gate_sequence);
    timing_gates = nullptr;
    lap_gate_sequence = nullptr;
    timing_gate_count = first_lap_gates = lap_gates = first_lap_segments = lap_segments = 0;
}

// Wraps by keeping only the fraction of a turn counted from -pi. For h = 4, turns is about 1.137,
// the fraction 0.137 gives 0.858, and less pi that is -2.283, which is 4 - 2 pi. Values already in
// range come back untouched, without rounding.
static float heading_in_range(float h)
{
    if (h >= -PI && h <= PI)
        return h;
    float turns = (h + PI) / (2 * PI);
    return 2 * PI * (turns - floorf(turns)) - PI;
}

static int read_keyword(stream *s, char keyword[81])
{
    // Leaves an empty string when nothing can be read, so the caller's strcmp matches no section.
    // The 81 bytes hold 80 characters and the terminator.
    keyword[0] = 0;
    return stream_scanf(s, " %80s ", keyword) == 1;
}

static void read_start_gates(stream *s)
{
    float x, y, z, h;
    // Lines past the last gate are read and dropped, so the sections after them survive.
    while (stream_scanf(s, " [ %f %f %f ] %f ", &x, &y, &z, &h) == 4) {
        if (start_gate_count == MAX_START_GATES)
            continue;
        // Statue headings from 3.25 up are codes rather than angles, so the angle must be at most
        // pi before it reaches statue_add.
        h = heading_in_range(h);
        int i = start_gate_count++;
        start_gate_position[i][0] = x;
        start_gate_position[i][1] = y;
        start_gate_position[i][2] = z;
        start_gate_angle[i] = h;
        if (bare_read) {
            start_gate_object[i] = -1;
            continue;
        }
        // The model stands 3 units from the gate point, on the side away from the rider rows,
        // which start_grid_place lays out along +sin, +cos. The stored position stays the file's
        // own, so saving does not shift it.
        start_gate_object[i] = statue_add(x - 3 * sinf(h), y, z - 3 * cosf(h), h, "@startgate.wq", "@startgate.ppm",
                                          "@startgate.shp");
    }
}

static void read_gates(stream *s)
{
    timing_gates = (timing_gate *)mem_alloc(sizeof(timing_gate) * MAX_TIMING_GATES);
    // Zeroed because the file has no rider_down value and the whole struct is copied into the
    // array.
    timing_gate g = {};
    while (stream_scanf(s, "%f [ %f %f %f ] [ %f %f %f ] ", &g.radius, &g.position[0], &g.position[1],
                        &g.position[2], &g.direction[0], &g.direction[1], &g.direction[2]) == 7)
        if (timing_gate_count < MAX_TIMING_GATES)
            timing_gates[timing_gate_count++] = g;
}

// Appends the integers of one list (at most MAX_LAP_LIST kept); returns how many were kept.
static int read_list(stream *s, int *segments)
{
    int v, kept = 0;
    *segments = 0;
    while (stream_scanf(s, "%d", &v) == 1) {
        // Surplus values are still consumed, so the scan reaches the next keyword.
        if (kept == MAX_LAP_LIST)
            continue;
        // For the first lap both counts are 0. For the normal lap first_lap_gates is already set
        // and lap_gates still 0, so writing starts right after the first list.
        int at = first_lap_gates + lap_gates + kept++;
        // Clamps the gate index but keeps the not-a-boundary mark. With 10 gates, 12 becomes 9,
        // 100012 becomes 100009 and -5 becomes 0.
        if (v < 0)
            v = 0;
        else
            v = (v >= GATE_NOT_BOUNDARY ? GATE_NOT_BOUNDARY : 0) + std::min(v % GATE_NOT_BOUNDARY, timing_gate_count - 1);
        lap_gate_sequence[at] = v;
        if (v < GATE_NOT_BOUNDARY)
            ++*segments;
    }
    return kept;
}

void timing_gates_read(const char *folder, ripemd160_state *digest)
{
    timing_gates_free();
    start_gate_count = 0;
    std::string path = std::string(folder) + "/timing_gates";
    // The digest takes the whole file through its own open, so bytes the parser skips or never
    // reaches count too.
    if (digest)
        track_digest_file(digest, path.c_str());
    stream *s = stream_open(path.c_str(), "rb");
    if (!s)
        return;
    char keyword[81];
    // The starting gates are optional: when this keyword is not theirs, the same one is tested
    // against checkpoints below.
    read_keyword(s, keyword);
    if (strcmp(keyword, "startinggate:") == 0) {
        read_start_gates(s);
        read_keyword(s, keyword);
    }
    if (strcmp(keyword, "checkpoints:") == 0) {
        read_gates(s);
        lap_gate_sequence = (int *)mem_alloc(sizeof(int) * 2 * MAX_LAP_LIST);
        if (read_keyword(s, keyword) && strcmp(keyword, "firstlap:") == 0) {
            first_lap_gates = read_list(s, &first_lap_segments);
            if (read_keyword(s, keyword) && strcmp(keyword, "normallap:") == 0)
                lap_gates = read_list(s, &lap_segments);
        }
    }
    stream_close(s);
    // A lap with no boundary value has no segment to time, so one such list is enough to discard
    // both.
    if (timing_gate_count >= 1 && first_lap_segments >= 1 && lap_segments >= 1) {
        if (!bare_read)
            lines_table_create(first_lap_segments + lap_segments);
        if (debug_level >= 1)
            vorn_log("Found %d timing gates, first lap has %d gates, normal lap has %d\n", timing_gate_count,
                     first_lap_gates, lap_gates);
    } else {
        timing_gates_free();
    }
}

void timing_gates_read_lap(const char *folder)
{
    // The flag is global and must be cleared again, or the next full load would make no gate
    // statues and no line table.
    bare_read = 1;
    timing_gates_read(folder, nullptr);
    bare_read = 0;
}

void start_grid_place(int p, float field_size, float *x, float *z, float *heading)
{
    int gates = start_gate_count < MAX_START_GATES ? start_gate_count : MAX_START_GATES;
    if (gates > 0) {
        // Fills one place behind each gate before starting the next row. With 3 gates, p = 7 gives
        // gate 1, row 2, and stands 10 * 2.0625 = 20.625 ft back. p must not be negative, as it
        // becomes an index.
        int g = p % gates, row = p / gates;
        float theta = start_gate_angle[g];
        float back = GRID_ROW_SPACING * ((float)row + 0.0625f);
        *x = start_gate_position[g][0] + back * std::sin(theta);
        *z = start_gate_position[g][2] + back * std::cos(theta);
        *heading = theta;
        return;
    }
    *x = field_size / 2.0f + 5.0f * (float)p;
    *z = field_size / 2.0f;
    *heading = 0.0f;
}

int timing_gates_save_to(const char *path)
{
    stream *s = track_save_open(path, "timing_gates");
    if (!s)
        return 0;
    // Sections are written in the order the reader expects, and an empty one is left out with its
    // keyword.
    if (start_gate_count > 0) {
        stream_printf(s, "startinggate:\n");
        for (int i = 0; i < start_gate_count; i++) {
            const float *p = start_gate_position[i];
            stream_printf(s, "[%f %f %f]", p[0], p[1], p[2]);
            stream_printf(s, " %f\n", start_gate_angle[i]);
        }
    }
    if (timing_gate_count > 0) {
        stream_printf(s, "checkpoints:\n");
        for (int i = 0; i < timing_gate_count; i++) {
            const timing_gate *g = &timing_gates[i];
            stream_printf(s, "%f ", g->radius);
            stream_printf(s, "[%f %f %f]", g->position[0], g->position[1], g->position[2]);
            stream_printf(s, " [%f %f %f]\n", g->direction[0], g->direction[1], g->direction[2]);
        }
    }
    const char *titles[2] = {"firstlap:\n", "normallap:\n"};
    // Start and length of each lap within the shared array. Values are written with their
    // not-a-boundary mark, so a reload counts the same segments.
    int begin[2] = {0, first_lap_gates}, length[2] = {first_lap_gates, lap_gates};
    for (int part = 0; part < 2; part++) {
        if (length[part] == 0)
            continue;
        stream_printf(s, "%s", titles[part]);
        for (int i = 0; i < length[part]; i++)
            stream_printf(s, "%d ", lap_gate_sequence[begin[part] + i]);
        stream_printf(s, "\n");
    }
    return stream_close(s);  // the last bytes reach the disk here
}

// With no current track the path is empty, which track_save_open refuses with its console line.
int timing_gates_save(void) { return timing_gates_save_to(track_save_path("timing_gates").c_str()); }
