// fuzz/fuzz_lines.cpp: the racing lines file of testfield (loaded once), read, pruned and
// analysed as a race reset does.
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_put("testfield/lines_novice", data, size);
    lines_read(0);
    lines_prune();
    lines_analyze();
    return 0;
}
