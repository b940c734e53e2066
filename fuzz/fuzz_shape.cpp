// fuzz/fuzz_shape.cpp: a ".shp" collision shape, its master and a copy.
#include "core/collision_shape.h"
#include "fuzz/fuzz_env.h"
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    collision_shape *copy = collision_shape_instance(fuzz_put("fz.shp", data, size).c_str());
    if (copy)
        collision_shape_radius(copy);
    free(copy);
    collision_shape_cache_free();
    return 0;
}
