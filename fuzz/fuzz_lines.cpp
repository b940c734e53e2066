// fuzz/fuzz_lines.cpp: a racing lines file of testfield (loaded once), read, pruned and
// analysed as a race reset does. The shipped lines are read once, here: each input goes under
// a name that has no shipped copy behind it, so a damaged input keeps what came before the
// damage (as the game does when no other copy is left) instead of costing a parse of the
// shipped file every time.
#include "ai/line_graph.h"
#include "ai/line_stats.h"
#include "ai/lines_file.h"
#include "fuzz/fuzz_track_env.h"
#include "track/track.h"
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_track_setup();
    current_track = "testfield";
    if (!track_load()) {
        fprintf(stderr, "fuzz: testfield does not load\n");
        exit(2);
    }
    lines_read(0);
    lines_prune();
    lines_analyze();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_put("testfield/lines_fuzzed", data, size);
    lines_read_path("@testfield/lines_fuzzed");
    lines_prune();
    lines_analyze();
    return 0;
}
