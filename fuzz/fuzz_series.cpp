// fuzz/fuzz_series.cpp: a ".series" file and its standings (two parts of the input).
#include "frontend/race_lists.h"
#include "fuzz/fuzz_env.h"
#include "race/series.h"
#include <cstdlib>

// Splits an input into two files of the user folder, reads the first as a series and, when that
// succeeds, the second as its standings, with a fixed list of two track names.
static const char *TRACKS[] = {"rabbithill", "testfield", nullptr};

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup(0);
    track_ids = TRACKS;
    // The null that ends TRACKS is not counted.
    track_choice.count = 2;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_part parts[2];
    fuzz_split(data, size, parts, 2);
    fuzz_put("fz.series", parts[0].data, parts[0].size);
    fuzz_put("fz.series_standings", parts[1].data, parts[1].size);
    series s;
    if (series_read("fz.series", &s)) {
        series_read_standings(&s);
        free(s.events);
        free(s.standings_path);
    }
    return 0;
}
