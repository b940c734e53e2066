// fuzz/fuzz_png.cpp: PNG pictures, as RGB(A) with their chain and as 16-bit grey heights.
#include "fuzz/fuzz_env.h"
#include "gfx/png_file.h"
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path = fuzz_put("fz.png", data, size);
    unsigned char *pixels = nullptr;
    int width, height, depth;
    if (png_read(path.c_str(), &pixels, &width, &height, &depth))
        free(pixels);
    unsigned short *samples = nullptr;
    if (png_read_grey16(path.c_str(), &samples, &width, &height))
        free(samples);
    return 0;
}
