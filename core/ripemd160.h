// core/ripemd160.h: the RIPEMD-160 message digest.
#pragma once
#include <cstdint>

struct ripemd160_state {
    uint32_t h[5];
    uint8_t digest[20];
    uint32_t length_lo, length_hi;
    uint8_t block[64];
    int fill;
};

void ripemd160_init(ripemd160_state *state);
void ripemd160_update(ripemd160_state *state, const void *bytes, int n);
void ripemd160_final(ripemd160_state *state);  // fills state->digest
// 1 when the 40 hexadecimal digits (either case) equal the 20 digest bytes.
int digest_matches_hex(const char *text, const uint8_t *digest);
void digest_to_hex(const uint8_t *digest, char *text);  // 41 bytes, lower case
