// core/helpers.h: the small helpers every floor above the platform shares: pi, clamping, the
// end of a text.
#pragma once
#include <cstring>

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 2.0f * PI;  // 6.2831855f

inline int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
inline float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
inline double clampd(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

// 1 when text ends with tail.
inline int ends_with(const char *text, const char *tail)
{
    size_t n = strlen(text), t = strlen(tail);
    return n >= t && memcmp(text + n - t, tail, t) == 0;
}
