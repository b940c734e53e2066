// fuzz/fuzz_config.cpp: the configuration file read into the settings.
#include "frontend/config_file.h"
#include "fuzz/fuzz_env.h"
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup(0);
    if (fuzz_seed_folder()) {
        config_write();  // the configuration of a fresh install
        fuzz_keep_seed("@config", "default");
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_put("config", data, size);
    config_read();
    return 0;
}
