// bench/race_end/qv_race_end.cpp: the frame in which a recorded race ends, against the frames
// around it, by the game's own loop.
//   qv-race-end RIDERS LAPS TRACK   races RIDERS computer riders, recorded as the game records
//                                   them, to the end; from the first rider's finish on, every
//                                   frame is drawn (1024x768) and stands for 1/16 s of race.
//                                   Prints the wall milliseconds of the frame whose ticks made
//                                   the results final (the demo is committed there), the median
//                                   of the 16 frames before it and of the 16 after, and the
//                                   demo's bytes.
// No frame waits for the clock. bench/race_end.sh builds it against each build folder.
#include "frontend/cmdline.h"
#include "frontend/frame_loop.h"
#include "frontend/menu.h"
#include "frontend/menus_race.h"
#include "frontend/startup.h"
#include "bike/bike.h"
#include "core/search_path.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/race_reset.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

static const double FRAME_SECONDS = 1.0 / 16.0;
static const int AROUND = 16;

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

static int anyone_finished(void)
{
    for (int s = 0; s < MAX_RIDERS; s++)
        if (bike_slots[s] && bike_slots[s]->finished)
            return 1;
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: qv-race-end RIDERS LAPS TRACK\n");
        return 2;
    }
    int riders = atoi(argv[1]), laps = atoi(argv[2]);
    const char *args[] = {"qorvane", "--track", argv[3], "--nosound", "--width", "1024", "--height", "768"};
    if (game_start(8, const_cast<char **>(args)) != -1)
        return 1;
    for (int i = 0; i < MAX_RIDERS; i++)
        slot_lineup[i] = i < riders ? SLOT_ROBOT : SLOT_EMPTY;
    menu_screen = MENU_NONE;
    run.lock_fps = 1e9f;  // no frame sleeps; the ticks come from frame_run_ticks below
    if (!race_reset(slot_lineup, 0, 1, 0, laps, 0))
        return 1;
    std::vector<double> frames;
    int end = -1, cap = race_start_tick + 1800 * 128, ok = 1;
    while (ok && race_tick < cap && (end < 0 || (int)frames.size() < end + 1 + AROUND)) {
        if (!anyone_finished()) {
            frame_run_ticks(&game_loop, FRAME_SECONDS);  // the race up to the first flag, undrawn
            continue;
        }
        auto t0 = std::chrono::steady_clock::now();
        game_loop.view = VIEW_CHASE;
        ok = frame_once(&game_loop);
        frame_run_ticks(&game_loop, FRAME_SECONDS);
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (end < 0 && results_final)
            end = (int)frames.size() - 1;
    }
    if (end < AROUND || (int)frames.size() < end + 1 + AROUND) {
        fprintf(stderr, "qv-race-end: the race did not end\n");
        return 1;
    }
    std::vector<double> before(frames.begin() + end - AROUND, frames.begin() + end);
    std::vector<double> after(frames.begin() + end + 1, frames.begin() + end + 1 + AROUND);
    struct stat st = {};
    std::string demo = std::string(search_path_user_folder()) + "demos/default.qvdemo";
    stat(demo.c_str(), &st);
    printf("end_ms %.2f before_ms %.2f after_ms %.2f demo_bytes %lld\n", frames[end], median(before),
           median(after), (long long)st.st_size);
    game_stop();
    return 0;
}
