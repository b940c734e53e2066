// fuzz/fuzz_track.cpp: the whole track load of a folder holding testfield's terrain and the
// objects, gates, flaggers, lighting and map of the input (each a part).
#include "fuzz/fuzz_track_env.h"
#include "track/track.h"
#include <string>

static const char *const FILES[] = {"statues", "billboards", "timing_gates", "flaggers", "lighting", "map.png"};
static const int FILE_COUNT = sizeof FILES / sizeof FILES[0];

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_track_setup();
    for (const char *file : {"terrain.hf", "tilemap", "tileinfo", "shadingx2.ppm"})
        fuzz_copy_data((std::string("@testfield/") + file).c_str(), (std::string("fz/") + file).c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_part parts[FILE_COUNT];
    fuzz_split(data, size, parts, FILE_COUNT);
    fuzz_put_parts("fz", FILES, parts, FILE_COUNT);
    current_track = "fz";
    track_load();
    track_unload();
    current_track = nullptr;
    fuzz_purge_caches();
    return 0;
}
