// core/random.cpp: MT19937 after its reference definition (init_genrand, genrand_int32).
#include "core/random.h"

// Produces 32-bit numbers from one shared block of 624 words: random_twist renews the whole block
// once it is used up, and random_next scrambles one word per call. The starting index 625 marks a
// generator never seeded, while 624 means a used-up block.
random_state random_generator = {625, {0}};

void random_seed(uint32_t seed)
{
    uint32_t *w = random_generator.words;
    w[0] = seed;
    for (int i = 1; i < 624; i++)
        w[i] = 1812433253u * (w[i - 1] ^ (w[i - 1] >> 30)) + (uint32_t)i;
    random_generator.index = 624;
}

static void random_twist(void)
{
    uint32_t *w = random_generator.words;
    for (int i = 0; i < 624; i++) {
        uint32_t y = (w[i] & 0x80000000u) | (w[(i + 1) % 624] & 0x7fffffffu);
        // From i = 227 on, this reads words already renewed in this pass.
        w[i] = w[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1) ? 0x9908b0dfu : 0);
    }
    random_generator.index = 0;
}

uint32_t random_next(void)
{
    if (random_generator.index > 624)
        random_seed(5489);  // the reference generator's default when never seeded
    if (random_generator.index >= 624)
        random_twist();
    uint32_t y = random_generator.words[random_generator.index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}
