// bench/readme_pictures/qv_readme_pictures.cpp: qv-readme-pictures WIDTH HEIGHT
// Starts the game on rabbithill and saves three screenshots through the game's own screenshot
// path, numbered on from those in the user folder: the start gate, a race in the chase view,
// the main menu over the race. bench/readme_pictures.sh runs it under Xvfb for the README.
#include "core/console.h"
#include "frontend/capture.h"
#include "frontend/frame_loop.h"
#include "frontend/menu.h"
#include "frontend/menus_race.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "race/race.h"
#include "race/race_reset.h"
#include <cstdio>
#include <cstdlib>
#include <string>

static int frames(int n)
{
    for (int i = 0; i < n; i++)
        if (!frame_once(&game_loop))
            return 0;
    return 1;
}

static int shot(const char *what)
{
    console_clear();  // the notices of the start and of the last picture
    if (!frames(1) || !screenshot_save()) {
        fprintf(stderr, "qv-readme-pictures: no screenshot of %s\n", what);
        return 0;
    }
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: qv-readme-pictures WIDTH HEIGHT\n");
        return 2;
    }
    std::string width = argv[1], height = argv[2];
    const char *args[] = {"qorvane", "--track", "rabbithill", "--nosound", "--width", width.c_str(),
                          "--height", height.c_str(), "--lock-fps", "64", "--hidden-pause"};
    if (game_start(11, const_cast<char **>(args)) != -1)
        return 1;
    // The start gate: a New Race as a first start offers it, the player among the robots.
    for (int i = 0; i < MAX_RIDERS; i++)
        slot_lineup[i] = gate_slot_choices[i].current;
    menu_screen = MENU_NONE;
    int ok = race_reset(slot_lineup, 0, 0, 0, 3, 0);
    game_loop.view = VIEW_CHASE;
    ok = ok && frames(96) && shot("the start gate");
    // A race: robots only, followed by the chase camera well after the drop.
    for (int i = 0; i < MAX_RIDERS; i++)
        slot_lineup[i] = slot_lineup[i] == SLOT_EMPTY ? SLOT_EMPTY : SLOT_ROBOT;
    ok = ok && race_reset(slot_lineup, 0, 0, 0, 3, 0);
    while (ok && race_tick < race_start_tick + 9 * 128)
        race_step();
    game_loop.view = VIEW_CHASE;
    ok = ok && frames(64) && shot("a race");
    // The main menu over the race going on.
    menu_open(MENU_MAIN);
    ok = ok && frames(8) && shot("the main menu");
    game_stop();
    return ok ? 0 : 1;
}
