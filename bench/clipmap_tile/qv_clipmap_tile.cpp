// bench/clipmap_tile/qv_clipmap_tile.cpp: what one clipmap tile costs to render, ring by ring.
//   qv-clipmap-tile [RENDERS]   (bench/clipmap_tile.sh runs it under Xvfb with llvmpipe)
// Loads rabbithill in the game's window, lets the rings fill, then renders one slot of each
// ring RENDERS times (default 40), each finished before the next (with its mipmaps as the game
// makes them), and regenerates that slot's mipmaps alone as often with the driver's own
// glGenerateMipmap (which the game uses where it does not make them itself). Prints per render the wall time, the calling thread's CPU time and
// the CPU time of llvmpipe's first raster thread ("llvmpipe-0"; 0 without one).
#include "frontend/frame_loop.h"
#include "frontend/menu.h"
#include "frontend/menus_race.h"
#include "frontend/startup.h"
#include "gfx/gl_ext.h"
#include "race/race.h"
#include "race/race_reset.h"
#include "terrain/clipmap.h"
#include "gfx/texture.h"
#include "track/track.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>

// The thread id of llvmpipe's first raster thread, or 0.
static int raster_thread(void)
{
    DIR *d = opendir("/proc/self/task");
    int tid = 0;
    while (d && !tid) {
        struct dirent *e = readdir(d);
        if (!e)
            break;
        char path[300], comm[64] = "";
        snprintf(path, sizeof path, "/proc/self/task/%s/comm", e->d_name);
        FILE *f = e->d_name[0] != '.' ? fopen(path, "r") : nullptr;
        if (!f)
            continue;
        if (fgets(comm, sizeof comm, f) && !strncmp(comm, "llvmpipe-0", 10))
            tid = atoi(e->d_name);
        fclose(f);
    }
    if (d)
        closedir(d);
    return tid;
}

static double clock_ms(clockid_t c)
{
    timespec ts{};
    clock_gettime(c, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Linux's clock id of another thread's CPU time.
static clockid_t thread_clock(int tid) { return (clockid_t)((~(unsigned)tid) << 3 | 6); }

struct cost {
    double wall, main, raster;
};

template <class F> static cost measure(int tid, int count, F work)
{
    glFinish();
    double r0 = tid ? clock_ms(thread_clock(tid)) : 0, m0 = clock_ms(CLOCK_THREAD_CPUTIME_ID);
    auto w0 = std::chrono::steady_clock::now();
    for (int i = 0; i < count; i++) {
        work();
        glFinish();
    }
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
    double r1 = tid ? clock_ms(thread_clock(tid)) : 0, m1 = clock_ms(CLOCK_THREAD_CPUTIME_ID);
    return {wall / count, (m1 - m0) / count, (r1 - r0) / count};
}

int main(int argc, char **argv)
{
    int renders = argc > 1 ? atoi(argv[1]) : 40;
    if (renders <= 0)
        renders = 40;
    const char *args[] = {"qorvane", "--track", "rabbithill", "--nosound", "--width", "1024", "--height", "768"};
    if (game_start(8, const_cast<char **>(args)) != -1)
        return 1;
    for (int i = 0; i < MAX_RIDERS; i++)
        slot_lineup[i] = i < 1 ? SLOT_ROBOT : SLOT_EMPTY;
    menu_screen = MENU_NONE;
    if (!race_reset(slot_lineup, 0, 0, 0, 3, 0))
        return 1;
    for (int i = 0; i < 120; i++)
        frame_once(&game_loop);
    terrain *t = track_terrain;
    int tid = raster_thread();
    printf("| ring | tiles | wall ms | main CPU ms | raster CPU ms | driver's mipmaps: wall ms | main CPU ms | raster CPU ms |\n");
    printf("|---|---|---|---|---|---|---|---|\n");
    for (int g = ground_texture_skip > 0 ? ground_texture_skip : 0; g < CLIPMAP_RINGS; g++) {
        unsigned int texture = t->clipmap_tiles[g][5];
        int wx, wz;
        clipmap_window(t, g, t->viewer_cell_x, t->viewer_cell_z, &wx, &wz);
        cost tile = measure(tid, renders, [&] { ground_tile_render(t, texture, (wx + 1) << g, (wz + 1) << g, 1 << g); });
        cost mips = measure(tid, renders, [&] {
            texture_bind(texture);
            if (p_glGenerateMipmapEXT)
                p_glGenerateMipmapEXT(GL_TEXTURE_2D);
        });
        printf("| %d | %d x %d | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |\n", g, 1 << g, 1 << g, tile.wall, tile.main,
               tile.raster, mips.wall, mips.main, mips.raster);
    }
    game_stop();
    return 0;
}
