// fuzz/fuzz_terrain.cpp: the terrain files of a track folder, each a part of the input.
#include "fuzz/fuzz_track_env.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include <string>

// Splits an input into one part per terrain file, writes or removes those files in a track folder,
// then loads and frees the terrain between fuzz_load_begin and fuzz_load_end.
static const char *const FILES[] = {"terrain.hf", "terrain.png", "tilemap", "tileinfo", "texturelist",
                                    "shadingx2.ppm", "shading.ppm", "shadows.pgm", "decals"};
static const int FILE_COUNT = sizeof FILES / sizeof FILES[0];

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_track_setup();
    fuzz_track_load_only();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_part parts[FILE_COUNT];
    fuzz_split(data, size, parts, FILE_COUNT);
    // Part 0 is "terrain.hf". The -1 tells libFuzzer to keep the input out of its corpus.
    if (!fuzz_field_is_smallest(parts[0]))
        return -1;
    const char *folder = fuzz_load_begin();
    fuzz_put_parts(folder, FILES, parts, FILE_COUNT);
    terrain_load(track_terrain, (std::string("@") + folder).c_str());
    terrain_free(track_terrain);
    fuzz_load_end();
    return 0;
}
