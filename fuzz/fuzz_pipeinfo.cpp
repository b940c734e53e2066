// fuzz/fuzz_pipeinfo.cpp: an exhaust file read over a silent pipe.
#include "bike/pipe_info.h"
#include "core/stream.h"
#include "fuzz/fuzz_env.h"

// Writes each input to a file and parses it into a zeroed pipe_info, so no field starts with a
// value from an earlier input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    stream *s = stream_open(fuzz_put("fz.pipeinfo", data, size).c_str(), "rb");
    if (!s)
        return 0;
    pipe_info pipe = {};
    pipe_info_read(&pipe, s);
    stream_close(s);
    return 0;
}
