// tools/noise.cpp
#include "tools/noise.h"
#include <cmath>

// Noise here is a pure function of seed and position, so the order of calls doesn't matter. A hash
// of the lattice point is scaled to 0..1, noise_value blends the four corners round a position,
// and noise_fbm layers several such blends. The hash relies on unsigned products wrapping.
uint32_t noise_hash(uint32_t seed, int32_t x, int32_t y)
{
    uint32_t h = seed * 0x9E3779B1u ^ (uint32_t)x * 0x85EBCA77u ^ (uint32_t)y * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float noise_unit(uint32_t seed, int32_t x, int32_t y)
{
    // The top 24 bits fit a float without rounding, and the largest, 16777215, maps to 1.
    return (float)(noise_hash(seed, x, y) >> 8) * (1.0f / 16777215.0f);
}

static int wrap(int v, int period)
{
    if (period <= 0)
        return v;
    v %= period;
    // The remainder keeps the sign of v: -1 with period 4 gives -1, which becomes 3.
    return v < 0 ? v + period : v;
}

float noise_value(uint32_t seed, float x, float y, int period)
{
    float fx = std::floor(x), fy = std::floor(y);
    int ix = (int)fx, iy = (int)fy;
    float u = x - fx, v = y - fy;
    u = u * u * (3 - 2 * u);
    v = v * v * (3 - 2 * v);
    float a = noise_unit(seed, wrap(ix, period), wrap(iy, period));
    float b = noise_unit(seed, wrap(ix + 1, period), wrap(iy, period));
    float c = noise_unit(seed, wrap(ix, period), wrap(iy + 1, period));
    float d = noise_unit(seed, wrap(ix + 1, period), wrap(iy + 1, period));
    return a + (b - a) * u + (c - a) * v + (a - b - c + d) * u * v;
}

float noise_fbm(uint32_t seed, float x, float y, int octaves, int period)
{
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int i = 0; i < octaves; i++) {
        sum += amplitude * noise_value(seed + (uint32_t)i * 101u, x, y, period);
        total += amplitude;
        x *= 2;
        y *= 2;
        // Positions double too, so each octave still repeats over the same input span; 0 stays
        // unwrapped.
        period *= 2;
        amplitude *= 0.5f;
    }
    return sum / total;
}

float noise_smoothstep(float edge0, float edge1, float x)
{
    float t = (x - edge0) / (edge1 - edge0);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return t * t * (3 - 2 * t);
}
