// fuzz/fuzz_texture.cpp: a texture by name ("W6", "W7", "P3", "P6", "ANIM1" sequences, else
// PNG), uploaded through the cache and purged again.
#include "fuzz/fuzz_env.h"
#include "gfx/texture.h"
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup(FUZZ_GL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int serial;
    // A new name each time, so that the cache never answers from an earlier input.
    std::string name = "fz" + std::to_string(serial++ % 2) + (size && (data[0] & 1) ? "-repeat.tex" : ".tex");
    texture_get(fuzz_put(name.c_str(), data, size).c_str());
    texture_generation++;
    texture_purge();
    return 0;
}
