// bench/frame_cost/qv_frame_cost.cpp: the frame's cost, by the game's own loop.
//   qv-frame-cost record RIDERS SECONDS        races RIDERS computer riders on rabbithill, recorded
//                                              to the user folder's "demos/default.qvdemo"
//   qv-frame-cost play DEMO chase|first SECONDS [WIDTH HEIGHT]
//                                              plays DEMO and prints the frames per second from
//                                              the drop for SECONDS of race
//   qv-frame-cost shot DEMO chase|first SECONDS [WIDTH HEIGHT]
//                                              the same, then a screenshot (the game's own) of
//                                              the last frame into the user folder
//   qv-frame-cost freeze DEMO chase|first SECONDS FRAMES
//                                              plays DEMO and, at a quarter, half, three
//                                              quarters and all of SECONDS after the drop,
//                                              draws FRAMES frames of that moment without
//                                              ticks; prints the CPU milliseconds per frame
//                                              of the llvmpipe raster thread and of the game's
//                                              own thread (which bins for it: the two take
//                                              turns within a frame)
//   qv-frame-cost skip DEMO SECONDS COUNT    plays DEMO to half SECONDS after the drop, then
//                                              prints the CPU milliseconds of a frame (as in
//                                              freeze, with its ticks), of a skip on and of a
//                                              skip back (the game's thread: a skip draws
//                                              nothing), COUNT of each, and of a skip on with
//                                              "--accurate-skip"
// Played frames stand for 1/16 s of race each, so that every build draws the same frames;
// no frame waits for the clock. bench/frame_cost.sh builds it against each build folder.
#include "frontend/capture.h"
#include "frontend/cmdline.h"
#include "frontend/frame_loop.h"
#include "frontend/menu.h"
#include "frontend/menus_race.h"
#include "frontend/startup.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/race_reset.h"
#include <chrono>
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static const double FRAME_SECONDS = 1.0 / 16.0;

static int record(int riders, double seconds)
{
    const char *args[] = {"qorvane", "--track", "rabbithill", "--nosound", "--width", "64", "--height", "48"};
    if (game_start(8, const_cast<char **>(args)) != -1)
        return 1;
    for (int i = 0; i < MAX_RIDERS; i++)
        slot_lineup[i] = i < riders ? SLOT_ROBOT : SLOT_EMPTY;
    menu_screen = MENU_NONE;
    int ok = race_reset(slot_lineup, 0, 1, 0, 3, 0);
    int end = race_start_tick + (int)(seconds * 128.0);
    while (ok && race_tick < end)
        race_step();
    ok = ok && demo_record_stop();
    game_stop();
    return ok ? 0 : 1;
}

// CPU nanoseconds of this process's thread named by its first characters, or of the calling
// thread; -1 when there is none.
static long long thread_cpu_ns(const char *name)
{
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    long long ns = -1;
    long self = syscall(SYS_gettid);
    while (dirent *e = readdir(tasks)) {
        if (e->d_name[0] == '.')
            continue;
        std::string folder = std::string("/proc/self/task/") + e->d_name;
        char comm[64] = "";
        FILE *f = fopen((folder + "/comm").c_str(), "r");
        if (!f)
            continue;
        if (!fgets(comm, sizeof comm, f))
            comm[0] = 0;
        fclose(f);
        if (name ? strncmp(comm, name, strlen(name)) != 0 : atol(e->d_name) != self)
            continue;
        f = fopen((folder + "/schedstat").c_str(), "r");
        if (f) {
            if (fscanf(f, "%lld", &ns) != 1)
                ns = -1;
            fclose(f);
        }
    }
    closedir(tasks);
    return ns;
}

static int freeze(const char *demo, const char *view, double seconds, int frames)
{
    const char *args[] = {"qorvane", "--nosound", "--width", "1024", "--height", "768", demo};
    if (game_start(7, const_cast<char **>(args)) != -1 || frames <= 0)
        return 1;
    menu_screen = MENU_NONE;
    run.lock_fps = 1e9f;
    int first = !strcmp(view, "first");
    int ok = 1;
    auto frame = [&](double ticks) {
        game_loop.view = first ? VIEW_FIRST_PERSON : VIEW_CHASE;
        ok = ok && frame_once(&game_loop);
        if (ticks > 0)
            frame_run_ticks(&game_loop, ticks);
    };
    while (ok && race_tick < race_start_tick)
        frame(FRAME_SECONDS);
    double raster = 0, own = 0;
    for (int k = 1; k <= 4; k++) {
        while (ok && race_tick < race_start_tick + (int)(seconds * k / 4 * 128.0))
            frame(FRAME_SECONDS);
        frame(0);  // the moment's first frame settles what the moves left behind
        long long r0 = thread_cpu_ns("llvmpipe-0"), m0 = thread_cpu_ns(nullptr);
        for (int i = 0; i < frames; i++)
            frame(0);
        long long r1 = thread_cpu_ns("llvmpipe-0"), m1 = thread_cpu_ns(nullptr);
        raster += (double)(r1 - r0) / 1e6 / frames / 4;
        own += (double)(m1 - m0) / 1e6 / frames / 4;
    }
    game_stop();
    if (!ok)
        return 1;
    printf("frozen frames %d raster_ms %.2f game_ms %.2f cpu_ms %.2f\n", 4 * frames, raster, own, raster + own);
    return 0;
}

static int skip(const char *demo, double seconds, int count)
{
    const char *args[] = {"qorvane", "--nosound", "--width", "1024", "--height", "768", demo};
    if (game_start(7, const_cast<char **>(args)) != -1 || count <= 0)
        return 1;
    menu_screen = MENU_NONE;
    run.lock_fps = 1e9f;
    int ok = 1;
    auto frame = [&]() {
        game_loop.view = VIEW_CHASE;
        ok = ok && frame_once(&game_loop);
        frame_run_ticks(&game_loop, FRAME_SECONDS);
    };
    while (ok && race_tick < race_start_tick + (int)(seconds / 2 * 128.0))
        frame();
    long long r0 = thread_cpu_ns("llvmpipe-0"), m0 = thread_cpu_ns(nullptr);
    for (int i = 0; i < count; i++)
        frame();
    long long r1 = thread_cpu_ns("llvmpipe-0"), m1 = thread_cpu_ns(nullptr);
    double frame_ms = (double)(r1 - r0 + m1 - m0) / 1e6 / count;
    auto skips = [&](float by, int accurate) {
        long long t0 = thread_cpu_ns(nullptr);
        for (int i = 0; i < count; i++)
            ok = ok && demo_seek(by, accurate);
        return (double)(thread_cpu_ns(nullptr) - t0) / 1e6 / count;
    };
    double on = skips(1.0f, 0), back = skips(-1.0f, 0), accurate = skips(1.0f, 1);
    game_stop();
    if (!ok)
        return 1;
    printf("frame_ms %.2f skip_on_ms %.3f skip_back_ms %.3f accurate_on_ms %.2f\n", frame_ms, on, back, accurate);
    return 0;
}

static int play(const char *demo, const char *view, double seconds, const char *width, const char *height,
                int shot)
{
    const char *args[] = {"qorvane", "--nosound", "--width", width, "--height", height, demo};
    if (game_start(7, const_cast<char **>(args)) != -1)
        return 1;
    menu_screen = MENU_NONE;
    run.lock_fps = 1e9f;  // no frame sleeps; the ticks come from frame_run_ticks below
    int first = !strcmp(view, "first");
    int ok = 1;
    auto frame = [&]() {
        game_loop.view = first ? VIEW_FIRST_PERSON : VIEW_CHASE;
        ok = ok && frame_once(&game_loop);
        frame_run_ticks(&game_loop, FRAME_SECONDS);
    };
    while (ok && race_tick < race_start_tick)
        frame();
    int end = race_start_tick + (int)(seconds * 128.0), frames = 0;
    auto start = std::chrono::steady_clock::now();
    while (ok && race_tick < end) {
        frame();
        frames++;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (shot) {
        run.show_hud = 0;
        game_loop.view = first ? VIEW_FIRST_PERSON : VIEW_CHASE;
        ok = ok && frame_once(&game_loop) && screenshot_save();
    }
    game_stop();
    if (!ok || wall <= 0)
        return 1;
    printf("frames %d seconds %.3f fps %.2f\n", frames, wall, frames / wall);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 4 && !strcmp(argv[1], "record"))
        return record(atoi(argv[2]), atof(argv[3]));
    if (argc == 5 && !strcmp(argv[1], "skip"))
        return skip(argv[2], atof(argv[3]), atoi(argv[4]));
    if (argc == 6 && !strcmp(argv[1], "freeze"))
        return freeze(argv[2], argv[3], atof(argv[4]), atoi(argv[5]));
    int shot = argc > 1 && !strcmp(argv[1], "shot");
    if ((argc == 5 || argc == 7) && (shot || !strcmp(argv[1], "play")))
        return play(argv[2], argv[3], atof(argv[4]), argc == 7 ? argv[5] : "1024", argc == 7 ? argv[6] : "768",
                    shot);
    fprintf(stderr, "usage: qv-frame-cost record RIDERS SECONDS | play|shot DEMO chase|first SECONDS "
                    "[WIDTH HEIGHT] | freeze DEMO chase|first SECONDS FRAMES | skip DEMO SECONDS COUNT\n");
    return 2;
}
