// fuzz/fuzz_model.cpp: a ".wq" model file with its tangents, read and freed.
#include "fuzz/fuzz_env.h"
#include "gfx/model.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup(FUZZ_GL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    model *m = model_read_file(fuzz_put("fz.wq", data, size).c_str());
    if (m)
        model_free_objects(m);
    return 0;
}
