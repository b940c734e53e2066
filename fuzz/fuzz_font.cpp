// fuzz/fuzz_font.cpp: a font picture whose marker pixels give the cells, then numbers painted
// with it as a number plate is.
#include "fuzz/fuzz_env.h"
#include "gfx/font.h"
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    font_load(&font_numbers, fuzz_put("fz.png", data, size).c_str(), "0123456789");
    static unsigned char plate[64 * 64 * 4];
    text_render_pixels(plate, 64, 64, 1, 1, 1, 1, "07193");
    free(font_numbers.pixels);
    font_numbers.pixels = nullptr;
    return 0;
}
