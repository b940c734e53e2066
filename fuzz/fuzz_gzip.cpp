// fuzz/fuzz_gzip.cpp: a file found only as its ".gz" twin, inflated through the stream.
#include "core/stream.h"
#include "fuzz/fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_put("fz.gz", data, size);
    stream *s = stream_open("@fz", "rb");
    if (!s)
        return 0;
    char buffer[1500];
    stream_gets(s, buffer, 100);
    stream_getc(s);
    stream_bytes_left_max(s);
    while (stream_read(s, buffer, 1029) > 0) {
    }
    stream_getc(s);
    stream_close(s);
    return 0;
}
