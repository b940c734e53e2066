// bench/race_end/qv_race_end.cpp: the race step in which a recorded race ends, against the
// steps around it.
//   qv-race-end RIDERS LAPS TRACK   races RIDERS computer riders, recorded as the game records
//                                   them, to the end; prints the wall milliseconds of the step
//                                   that made the results final (its demo is committed there),
//                                   the median of the 64 steps before it and of the 64 after,
//                                   and the demo's bytes
// bench/race_end.sh builds it against each build folder.
#include "frontend/menu.h"
#include "frontend/menus_race.h"
#include "frontend/startup.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/race_progress.h"
#include "race/race_reset.h"
#include "core/search_path.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

static const int AROUND = 64;

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: qv-race-end RIDERS LAPS TRACK\n");
        return 2;
    }
    int riders = atoi(argv[1]), laps = atoi(argv[2]);
    const char *args[] = {"qorvane", "--track", argv[3], "--nosound", "--width", "64", "--height", "48"};
    if (game_start(8, const_cast<char **>(args)) != -1)
        return 1;
    for (int i = 0; i < MAX_RIDERS; i++)
        slot_lineup[i] = i < riders ? SLOT_ROBOT : SLOT_EMPTY;
    menu_screen = MENU_NONE;
    if (!race_reset(slot_lineup, 0, 1, 0, laps, 0))
        return 1;
    std::vector<double> steps;
    int end = -1, cap = race_start_tick + 1800 * 128;
    while (race_tick < cap && (end < 0 || (int)steps.size() < end + 1 + AROUND)) {
        auto t0 = std::chrono::steady_clock::now();
        race_step();
        steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (end < 0 && results_final)
            end = (int)steps.size() - 1;
    }
    if (end < AROUND) {
        fprintf(stderr, "qv-race-end: the race did not end\n");
        return 1;
    }
    std::vector<double> before(steps.begin() + end - AROUND, steps.begin() + end);
    std::vector<double> after(steps.begin() + end + 1, steps.begin() + end + 1 + AROUND);
    struct stat st = {};
    std::string demo = std::string(search_path_user_folder()) + "demos/default.qvdemo";
    stat(demo.c_str(), &st);
    printf("end_ms %.2f before_ms %.2f after_ms %.2f demo_bytes %lld\n", steps[end], median(before),
           median(after), (long long)st.st_size);
    game_stop();
    return 0;
}
