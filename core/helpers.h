// core/helpers.h: the small helpers every floor above the platform shares: pi, clamping, the
// end of a text.
#pragma once
#include <cstring>

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 2.0f * PI;  // 6.2831855f
constexpr double PI_DOUBLE = 3.14159265358979323846;  // where the physics library takes doubles

inline int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
inline double clampd(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }
// A grid index kept within 0 .. side - 1.
inline int clamp_index(int i, int side) { return clamp_int(i, 0, side - 1); }

// On a hot loop over plain arrays: a second copy built for AVX2, picked at start-up where the
// CPU has it. Both do the same IEEE operations in the same order (AVX2 brings no fused
// multiply-add), so the results are the same bits.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_VECTORS
#endif

// 1 when text ends with tail.
inline int ends_with(const char *text, const char *tail)
{
    size_t n = strlen(text), t = strlen(tail);
    return n >= t && memcmp(text + n - t, tail, t) == 0;
}
