// tools/noise.h: deterministic hash noise for the made content (no generator state).
#pragma once
#include <cstdint>

uint32_t noise_hash(uint32_t seed, int32_t x, int32_t y);
float noise_unit(uint32_t seed, int32_t x, int32_t y);  // 0..1, white noise
// Smooth value noise in 0..1 on a lattice of unit spacing; period > 0 wraps the lattice so
// that the noise repeats every period units along both axes.
float noise_value(uint32_t seed, float x, float y, int period = 0);
// Sum of octaves (each half the amplitude, twice the frequency), about 0..1.
float noise_fbm(uint32_t seed, float x, float y, int octaves, int period = 0);
float noise_smoothstep(float edge0, float edge1, float x);
