// fuzz/fuzz_demo_play.cpp: a demo played back on testfield: the reset with its riders, ticks
// of frames, and skips forward and back.
#include "fuzz/fuzz_track_env.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/race_reset.h"
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_track_setup();
    race_chosen_track = "testfield";
    if (fuzz_seed_folder()) {
        // Three computer riders recorded for two seconds, as every race is.
        int lineup[MAX_RIDERS];
        for (int &kind : lineup)
            kind = SLOT_EMPTY;
        lineup[0] = lineup[1] = lineup[2] = SLOT_ROBOT;
        if (!race_reset(lineup, 0, 1, 0, 3, 0))
            exit(2);
        for (int t = 0; t < 256; t++)
            race_step();
        demo_record_stop();
        fuzz_keep_seed("@demos/default.qvdemo", "robots.qvdemo");
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_put("demos/default.qvdemo", data, size);
    int lineup[MAX_RIDERS];
    for (int &kind : lineup)
        kind = SLOT_EMPTY;
    race_tick = 0;
    if (!race_reset(lineup, 1, 0, 0, 3, 0))
        return 0;
    for (int t = 0; t < 24; t++)
        race_step();
    demo_seek(2.0f, 0);
    demo_seek(-0.1f, 0);
    race_step();
    demo_play_close();
    return 0;
}
