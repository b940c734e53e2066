// core/ripemd160.cpp: RIPEMD-160 after its published reference definition.
#include "core/ripemd160.h"
#include <cstring>

// Digests a byte stream 64 bytes at a time and writes or compares the result as hexadecimal. Calls
// go init, then updates of any size, then final. Update gathers bytes in the state's block and
// compresses each full one into the five words of h; final pads through update too, so the state
// needs init again before another message. These tables drive two parallel lines of 80 steps,
// giving the message word each step reads and the distance it rotates.
static const uint8_t R_LEFT[80] = {
    0, 1, 2,  3,  4,  5,  6,  7,  8, 9, 10, 11, 12, 13, 14, 15, 7,  4,  13, 1,  10, 6,  15, 3,  12, 0, 9,  5,  2,  14, 11, 8,
    3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12, 1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2,
    4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13};
static const uint8_t R_RIGHT[80] = {
    5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8,  1,  10, 3,  12, 6,  11, 3,  7,  0, 13, 5,  10, 14, 15, 8,
    12, 4,  9,  1, 2, 15, 5,  1,  3,  7,  14, 6,  9,  11, 8,  12, 2,  10, 0,  4,  13, 8, 6,  4,  1,  3,  11,
    15, 0,  5,  12, 2, 13, 9, 7, 10, 14, 12, 15, 10, 4,  1,  5,  8,  7,  6,  2,  13, 14, 0, 3,  9,  11};
static const uint8_t S_LEFT[80] = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,  7,  6, 8,  13, 11, 9,  7,  15, 7,  12, 15,
    9,  11, 7,  13, 12, 11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5, 12, 7,  5,  11, 12, 14, 15, 14, 15,
    9,  8,  9,  14, 5,  6,  8,  6,  5,  12, 9,  15, 5,  11, 6,  8,  13, 12, 5, 12, 13, 14, 11, 8,  5,  6};
static const uint8_t S_RIGHT[80] = {
    8,  9,  9,  11, 13, 15, 15, 5,  7,  7, 8,  11, 14, 14, 12, 6,  9, 13, 15, 7,  12, 8,  9,  11, 7,  7,  12,
    7,  6,  15, 13, 11, 9,  7,  15, 11, 8, 6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,  15, 5,  8,  11, 14, 14,
    6,  14, 6,  9,  12, 9,  12, 5,  15, 8, 8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};
static const uint32_t K_LEFT[5] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E};
static const uint32_t K_RIGHT[5] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0x00000000};

// n must stay within 1..31, since a shift by 32 is undefined; the callers pass 10 or a table entry
// of 5 to 15.
static uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

static uint32_t round_f(int round, uint32_t x, uint32_t y, uint32_t z)
{
    switch (round) {
    case 0: return x ^ y ^ z;
    case 1: return (x & y) | (~x & z);
    case 2: return (x | ~y) ^ z;
    case 3: return (x & z) | (y & ~z);
    default: return x ^ (y | ~z);
    }
}

static void ripemd160_compress(uint32_t *h, const uint8_t *block)
{
    uint32_t x[16];
    // Bytes are joined lowest first, so 01 02 03 04 becomes 0x04030201 whatever the host's byte
    // order.
    for (int i = 0; i < 16; i++)
        x[i] = (uint32_t)block[4 * i] | (uint32_t)block[4 * i + 1] << 8 | (uint32_t)block[4 * i + 2] << 16 |
               (uint32_t)block[4 * i + 3] << 24;
    uint32_t al = h[0], bl = h[1], cl = h[2], dl = h[3], el = h[4];
    uint32_t ar = al, br = bl, cr = cl, dr = dl, er = el;
    for (int j = 0; j < 80; j++) {
        int round = j / 16;
        uint32_t t = rol(al + round_f(round, bl, cl, dl) + x[R_LEFT[j]] + K_LEFT[round], S_LEFT[j]) + el;
        al = el, el = dl, dl = rol(cl, 10), cl = bl, bl = t;
        // The right line takes the round functions in reverse: steps 0..15 use function 4 and
        // steps 64..79 use function 0.
        t = rol(ar + round_f(4 - round, br, cr, dr) + x[R_RIGHT[j]] + K_RIGHT[round], S_RIGHT[j]) + er;
        ar = er, er = dr, dr = rol(cr, 10), cr = br, br = t;
    }
    // The new h[0] waits in t because the sum for h[4] still needs the old one.
    uint32_t t = h[1] + cl + dr;
    h[1] = h[2] + dl + er;
    h[2] = h[3] + el + ar;
    h[3] = h[4] + al + br;
    h[4] = h[0] + bl + cr;
    h[0] = t;
}

void ripemd160_init(ripemd160_state *state)
{
    static const uint32_t INITIAL[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    memcpy(state->h, INITIAL, sizeof INITIAL);
    memset(state->digest, 0, sizeof state->digest);
    state->length_lo = state->length_hi = 0;
    state->fill = 0;
}

void ripemd160_update(ripemd160_state *state, const void *bytes, int n)
{
    const uint8_t *p = (const uint8_t *)bytes;
    if (n <= 0)
        return;
    // The byte count spans two 32-bit words; a sum smaller than the old low word means it wrapped,
    // so one is carried into the high word.
    uint32_t lo = state->length_lo + (uint32_t)n;
    if (lo < state->length_lo)
        state->length_hi++;
    state->length_lo = lo;
    while (n > 0) {
        // With fill 60 and n 10, the first pass takes 4 bytes and compresses the block, and the
        // second leaves 6 waiting. Between calls fill is 0..63.
        int take = 64 - state->fill < n ? 64 - state->fill : n;
        memcpy(state->block + state->fill, p, take);
        state->fill += take;
        p += take;
        n -= take;
        if (state->fill == 64) {
            ripemd160_compress(state->h, state->block);
            state->fill = 0;
        }
    }
}

void ripemd160_final(ripemd160_state *state)
{
    // The bit count is taken before padding, because update adds the padding to the length as
    // well.
    uint32_t bits_lo = state->length_lo << 3;
    uint32_t bits_hi = (state->length_hi << 3) | (state->length_lo >> 29);
    uint8_t pad[72] = {0x80};
    // Padding ends 8 bytes short of a block boundary, leaving room for the length: fill 10 takes
    // 46 bytes, fill 60 takes 60. It is 1 to 64 bytes, so the 0x80 marker is always included.
    int pad_length = state->fill < 56 ? 56 - state->fill : 120 - state->fill;
    uint8_t length[8];
    for (int i = 0; i < 4; i++) {
        length[i] = (uint8_t)(bits_lo >> (8 * i));
        length[4 + i] = (uint8_t)(bits_hi >> (8 * i));
    }
    ripemd160_update(state, pad, pad_length);
    ripemd160_update(state, length, 8);
    for (int i = 0; i < 5; i++)
        for (int b = 0; b < 4; b++)
            state->digest[4 * i + b] = (uint8_t)(state->h[i] >> (8 * b));
}

static int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int digest_matches_hex(const char *text, const uint8_t *digest)
{
    for (int i = 0; i < 20; i++) {
        int hi = hex_value(text[2 * i]);
        // The second digit is read only after a valid first one, so a text that ends early is not
        // read past its terminator.
        int lo = hi < 0 ? -1 : hex_value(text[2 * i + 1]);
        if (lo < 0 || hi * 16 + lo != digest[i])
            return 0;
    }
    return 1;
}

void digest_to_hex(const uint8_t *digest, char *text)
{
    static const char DIGITS[] = "0123456789abcdef";
    for (int i = 0; i < 20; i++) {
        text[2 * i] = DIGITS[digest[i] >> 4];
        text[2 * i + 1] = DIGITS[digest[i] & 15];
    }
    text[40] = 0;
}
