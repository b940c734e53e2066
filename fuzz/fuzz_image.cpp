// fuzz/fuzz_image.cpp: the netpbm ("P2", "P3", "P5", "P6") and predictive ("W6", "W7") readers.
#include "core/stream.h"
#include "fuzz/fuzz_env.h"
#include "gfx/image.h"
#include <cstdlib>

// Puts one input through three picture readers in turn, so each sees the same bytes whatever the
// others made of them. Pixels are freed only where a reader reports success.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path = fuzz_put("fz.img", data, size);
    unsigned char *pixels = nullptr;
    int width, height;
    stream *s = stream_open(path.c_str(), "rb");
    if (s && image_read_rgb(s, &pixels, &width, &height))
        free(pixels);
    stream_close(s);
    // A fresh stream, because the first reader may have consumed bytes of the other.
    s = stream_open(path.c_str(), "rb");
    if (s && pgm_read(s, &pixels, &width, &height))
        free(pixels);
    stream_close(s);
    if (image_read_rgba(path.c_str(), &pixels, &width, &height))
        free(pixels);
    return 0;
}
