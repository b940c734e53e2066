// track/flaggers.cpp
#include "track/flaggers.h"
#include <cstring>
#include "core/stream.h"
#include "gfx/texture.h"
#include "track/billboards.h"
#include "track/timing_gates.h"

// Fills the start, finish and course flaggers from one text file read front to back. flaggers_read
// sets the defaults, then takes the start flagger, the finish flagger and the course flaggers in
// turn, and a section that does not match ends the reading there. read_names serves all three
// kinds: it makes the billboard from the first name and collects the texture ids.
start_flagger_info start_flagger;
finish_flagger_info finish_flagger;
growable_array course_flaggers;

static unsigned int texture_id(const char *name)
{
    int id = texture_get(name);
    return id > 0 ? (unsigned int)id : 0;
}

// Reads count names: the first makes the billboard at point and is also the first texture.
static int read_names(stream *s, const float point[3], float width, float height, int *board,
                      unsigned int *textures, int count)
{
    char name[1024];
    for (int i = 0; i < count; i++) {
        if (stream_scanf(s, " %1023s ", name) != 1)
            return 0;
        if (i == 0) {
            *board = billboard_add(point[0], point[1], point[2], width, height, name);
            // The id is taken from the billboard, not looked up again, because the first name may
            // carry a tint prefix that billboard_add accepts.
            textures[0] = billboard_at(*board)->texture;
        } else {
            textures[i] = texture_id(name);
        }
    }
    return 1;
}

// Keeps a gate number between -1 and the last gate: with 10 gates, 12 becomes 9 and -5 becomes -1.
// Without gates the upper limit is itself -1, so the result is none.
static int watched_gate(int i)
{
    if (i < -1)
        return -1;
    return i < timing_gate_count - 1 ? i : timing_gate_count - 1;
}

static void read_course_flaggers(stream *s)
{
    float p[3], width, height;
    course_flagger f;
    while (stream_scanf(s, " [ %f %f %f ] %f %f %d %d %d %d", &p[0], &p[1], &p[2], &width, &height, &f.gates[0],
                        &f.gates[1], &f.gates[2], &f.gates[3]) == 9) {
        for (int &g : f.gates)
            g = watched_gate(g);
        unsigned int calm;
        if (!read_names(s, p, width, height, &f.billboard, &calm, 1))
            return;
        f.calm_texture = calm;
        f.warning_texture = 0;
        char name[1024];
        // A last flagger without a warning name is still kept, with warning texture 0, and ends
        // the list.
        int complete = stream_scanf(s, " %1023s ", name) == 1;
        if (complete)
            f.warning_texture = texture_id(name);
        if (!course_flaggers.data)
            growable_array_create(&course_flaggers, sizeof(course_flagger));
        growable_array_append(&course_flaggers, &f);
        if (!complete)
            return;
    }
}

void flaggers_read(const char *path)
{
    memset(&start_flagger, 0, sizeof start_flagger);
    memset(&finish_flagger, 0, sizeof finish_flagger);
    // After the memset, 0 would mean the first billboard, so "none" has to be set explicitly.
    start_flagger.billboard = -1;
    start_flagger.walk_time = 1.0f;
    finish_flagger.billboard = -1;
    stream *s = stream_open(path, "rb");
    if (!s)
        return;
    float width, height, time, p[3];
    start_flagger_info &st = start_flagger;
    if (stream_scanf(s, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &st.walk_start[0], &st.walk_start[1],
                     &st.walk_start[2], &st.walk_end[0], &st.walk_end[1], &st.walk_end[2], &width, &height,
                     &time) == 9) {
        st.walk_time = time;
        if (read_names(s, st.walk_start, width, height, &st.billboard, st.textures, 5) &&
            stream_scanf(s, " [ %f %f %f ] %f %f ", &p[0], &p[1], &p[2], &width, &height) == 5 &&
            read_names(s, p, width, height, &finish_flagger.billboard, finish_flagger.textures, 4))
            read_course_flaggers(s);
    }
    stream_close(s);
}
