// fuzz/fuzz_track.cpp: the whole track load of a folder holding testfield's ground (made flat)
// and the objects, gates, flaggers, lighting and map of the input (each a part).
#include "fuzz/fuzz_track_env.h"
#include "track/track.h"
#include <string>

static const char *const FILES[] = {"statues", "billboards", "timing_gates", "flaggers", "lighting", "map.png"};
static const int FILE_COUNT = sizeof FILES / sizeof FILES[0];

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_track_setup();
    fuzz_track_load_only();
    // testfield's ground, but flat: the objects' readers are fuzzed, not its heights, and
    // reading and hashing them was most of the time of each input.
    static const char FLAT[] = "7 2.000000 10.000000 10.000000\n";
    for (const char *folder : FUZZ_FOLDERS) {
        fuzz_put((std::string(folder) + "/terrain.hf").c_str(), (const uint8_t *)FLAT, sizeof FLAT - 1);
        for (const char *file : {"tilemap", "tileinfo", "shadingx2.ppm"})
            fuzz_copy_data((std::string("@testfield/") + file).c_str(), (std::string(folder) + "/" + file).c_str());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_part parts[FILE_COUNT];
    fuzz_split(data, size, parts, FILE_COUNT);
    const char *folder = fuzz_load_begin();
    fuzz_put_parts(folder, FILES, parts, FILE_COUNT);
    current_track = folder;
    track_load();
    track_unload();
    current_track = nullptr;
    fuzz_load_end();
    return 0;
}
