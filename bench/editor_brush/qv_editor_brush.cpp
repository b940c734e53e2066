// bench/editor_brush/qv_editor_brush.cpp: one application of Raise, Smooth and Smudge at the
// centre of a track, and the per-vertex sums Smooth and Smudge took before for the same window,
// side by side in one process; then the relighting of the whole field, by rows and vertex by
// vertex, and the frames of ground upkeep after a brush. The brushes in wall time (what the
// frame waits for; they use several threads) with their CPU time; the rest in CPU time, so a
// busy machine that takes the core away does not count.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>
#include "editor/editor_brush_means.h"
#include "editor/editor_controls.h"
#include "editor/editor_session.h"
#include "editor/editor_terrain_tools.h"
#include "editor/editor_view.h"
#include "editor/editor_workers.h"
#include "gfx/gl_ext.h"
#include "platform/vorn_window.h"
#include "terrain/clipmap.h"
#include "terrain/low_detail.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shade.h"
#include "tests/editor/editor_brush_reference.h"
#include "track/track.h"

static double cpu_seconds(void)
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

static double wall_seconds(void)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

// The fastest of runs applications of mode at (x, z): in wall time (what the frame waits
// for), and the CPU time of all threads of the same run.
static double application_seconds(terrain *t, int mode, float x, float z, float k, int runs, double *cpu)
{
    double best = 1e30;
    for (int n = 0; n < runs; n++) {
        editor_smudge_anchor[0] = x + 8.0f;  // the stroke came from the lower right
        editor_smudge_anchor[1] = z + 6.0f;
        double start = wall_seconds(), cpu_start = cpu_seconds();
        editor_height_brush(t, mode, x, z, k);
        double wall = wall_seconds() - start, used = cpu_seconds() - cpu_start;
        if (wall < best) {
            best = wall;
            *cpu = used;
        }
        editor_undo();
    }
    return best;
}

// The old per-vertex targets over the same window (vertices inside the brush only, as the
// brush took them), once.
static double reference_seconds(const terrain *t, int mode, float x, float z, float radius, float strength)
{
    float cell = t->cell_size, ux = 0.8f, uz = 0.6f;
    int i0 = std::clamp((int)std::floor((x - radius) / cell), 0, t->side - 1);
    int i1 = std::clamp((int)std::ceil((x + radius) / cell), 0, t->side - 1);
    int j0 = std::clamp((int)std::floor((z - radius) / cell), 0, t->side - 1);
    int j1 = std::clamp((int)std::ceil((z + radius) / cell), 0, t->side - 1);
    static reference_disc disc;
    reference_disc_begin(&disc, std::clamp((int)strength, 1, 1024));
    volatile float sink = 0;
    double start = cpu_seconds();
    for (int j = j0; j <= j1; j++)
        for (int i = i0; i <= i1; i++) {
            if (!(std::hypot((float)i * cell - x, (float)j * cell - z) < radius))
                continue;
            sink = sink + (mode == EDITOR_MODE_SMOOTH ? reference_disc_mean(&disc, i, j)
                                                      : reference_line_mean(t, i, j, ux, uz, strength, 0));
        }
    return cpu_seconds() - start;
}

// The relighting of the whole field: the rectangle as the brushes relight it, and vertex by
// vertex as it was relit before; the fastest of runs each.
static void relight_seconds(terrain *t, int runs, double *now, double *before)
{
    *now = *before = 1e30;
    for (int n = 0; n < runs; n++) {
        double start = cpu_seconds();
        terrain_shade_rect(t, 0, 0, t->side - 1, t->side - 1);
        *now = std::min(*now, cpu_seconds() - start);
        start = cpu_seconds();
        for (int z = 0; z < t->side; z++)
            for (int x = 0; x < t->side; x++)
                terrain_shade_vertex(t, x, z, &t->shading[((size_t)z * t->side + x) * 3]);
        *before = std::min(*before, cpu_seconds() - start);
    }
}

// The frames after a Raise of the brush: the low-detail textures it left dirty are rebuilt
// one a frame, each frame followed by the ground clipmap's update over the centre with at
// most coarse_budget coarse tiles (0: all), until no ground picture waits. How many such
// frames, and the slowest of them in wall time with GL finished (the renderer may work on
// other threads).
static void upkeep_after_brush(terrain *t, float k, int coarse_budget, int *frames, double *slowest)
{
    t->viewer_position[0] = t->viewer_position[2] = t->field_size / 2;
    t->viewer_position[1] = 0;
    t->view_direction[0] = t->view_direction[1] = t->view_direction[2] = 0;
    for (int n = 0; n < 8; n++)  // settle the clipmap first
        ground_clipmap_update(t);
    low_detail_update(t, 0);
    ground_clipmap_update(t);
    glFinish();
    editor_height_brush(t, EDITOR_MODE_RAISE, t->field_size / 2, t->field_size / 2, k);
    *frames = 0;
    *slowest = 0;
    int m = terrain_coarse_count(t->level_count);
    for (int n = 0; n < 256; n++) {
        int waiting = 0;
        for (int c = 0; c < t->low_detail_count * t->low_detail_count; c++)
            waiting |= (t->low_detail_dirty[c >> 3] >> (c & 7)) & 1;
        for (int c = 0; c < m * m; c++)
            waiting |= (t->coarse_tile_dirty[c >> 3] >> (c & 7)) & 1;
        if (!waiting)
            break;
        double start = wall_seconds();
        low_detail_update(t, 1);
        ground_clipmap_update_within(t, coarse_budget);
        glFinish();
        *slowest = std::max(*slowest, wall_seconds() - start);
        ++*frames;
    }
    editor_undo();
}

int main(int argc, char **argv)
{
    // --now: the brushes alone, without the old sums and the ground upkeep; --workers N: the
    // brushes on N threads (default: as many as the editor takes).
    int now_only = 0;
    while (argc > 1 && argv[1][0] == '-') {
        if (std::string(argv[1]) == "--now") {
            now_only = 1;
        } else if (std::string(argv[1]) == "--workers" && argc > 2) {
            editor_worker_count = atoi(argv[2]);
            argv++;
            argc--;
        } else {
            fprintf(stderr, "usage: qv-editor-brush [--now] [--workers N] [TRACK [RADIUS [STRENGTH...]]]\n");
            return 2;
        }
        argv++;
        argc--;
    }
    const char *track = argc > 1 ? argv[1] : "rabbithill";
    float radius = argc > 2 ? (float)atof(argv[2]) : 682.0f;
    std::vector<float> strengths;
    for (int a = 3; a < argc; a++)
        strengths.push_back((float)atof(argv[a]));
    if (strengths.empty())
        strengths = {1024.0f};
    window *w = vorn_gl_open("qv-editor-brush", 64, 64, 24, 0, 16, 0, 0);
    if (!w) {
        fprintf(stderr, "qv-editor-brush: can't open a window for the GL context (try xvfb-run -a)\n");
        return 1;
    }
    gl_extensions_init();
    current_track = track;
    if (!track_load()) {
        fprintf(stderr, "qv-editor-brush: can't load track '%s'\n", track);
        vorn_gl_close(w);
        return 1;
    }
    terrain *t = track_terrain;
    editor_controls_defaults();
    editor_begin(nullptr, t);
    float x = t->field_size / 2, z = t->field_size / 2, k = radius / (float)editor_radius.value;
    for (float s : strengths) {
        editor_strength.value = s;
        double cpu, raise = application_seconds(t, EDITOR_MODE_RAISE, x, z, k, 5, &cpu);
        for (int mode : {EDITOR_MODE_SMOOTH, EDITOR_MODE_SMUDGE}) {
            double now = application_seconds(t, mode, x, z, k, 5, &cpu);
            double before = now_only ? 0 : reference_seconds(t, mode, x, z, radius, s);
            printf("%s %s radius %.0f strength %.0f raise_ms %.2f now_ms %.2f before_ms %.1f cpu_ms %.2f\n", track,
                   mode == EDITOR_MODE_SMOOTH ? "smooth" : "smudge", radius, s, raise * 1e3, now * 1e3, before * 1e3,
                   cpu * 1e3);
            fflush(stdout);
        }
    }
    if (!now_only) {
        int frames_before, frames_now;
        double slowest_before, slowest_now;
        upkeep_after_brush(t, k, 0, &frames_before, &slowest_before);
        upkeep_after_brush(t, k, EDITOR_COARSE_TILES_PER_FRAME, &frames_now, &slowest_now);
        printf("%s upkeep frames %d slowest_ms %.2f before_frames %d before_slowest_ms %.2f\n", track, frames_now,
               slowest_now * 1e3, frames_before, slowest_before * 1e3);
        double relight_now, relight_before;
        relight_seconds(t, 5, &relight_now, &relight_before);
        printf("%s relight vertices %d now_ms %.2f before_ms %.2f\n", track, t->side * t->side, relight_now * 1e3,
               relight_before * 1e3);
    }
    editor_end();
    track_unload();
    vorn_gl_close(w);
    return 0;
}
