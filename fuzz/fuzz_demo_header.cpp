// fuzz/fuzz_demo_header.cpp: the text header of a ".qvdemo" file and its riders.
#include "fuzz/fuzz_env.h"
#include "race/demo.h"
#include "race/race.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (demo_play_open(fuzz_put("demos/fz.qvdemo", data, size).c_str())) {
        rider_look look;
        while (demo_next_rider(&look)) {
        }
    }
    demo_play_close();
    return 0;
}
