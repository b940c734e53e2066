// core/random.h: the one program-wide MT19937 generator.
#pragma once
#include <cstdint>

struct random_state {
    int index;
    uint32_t words[624];
};

extern random_state random_generator;

void random_seed(uint32_t seed);
uint32_t random_next(void);
