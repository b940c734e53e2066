// fuzz/fuzz_archive.cpp: a ".qva" archive in the data folder, the file index built over it and
// every member it lists read back.
#include "core/file_index.h"
#include "core/stream.h"
#include "fuzz/fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    file_index_free();
    fuzz_put("fz.qva", data, size);
    file_index_build();
    for (const char *const *name = file_index_list(); *name; name++) {
        std::string path = std::string("@") + *name;
        stream *s = stream_open(path.c_str(), "rb");
        if (!s)
            continue;
        char buffer[4096];
        while (stream_read(s, buffer, sizeof buffer) > 0) {
        }
        stream_close(s);
    }
    file_index_free();
    return 0;
}
