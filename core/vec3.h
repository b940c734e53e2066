// core/vec3.h: the small single-precision vector that the physics code works in.
#pragma once
#include "core/helpers.h"
#include <cmath>

struct vec3 {
    float x, y, z;
};

inline vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec3 operator-(vec3 a) { return {-a.x, -a.y, -a.z}; }
inline vec3 operator*(vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 cross(vec3 a, vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length_sq(vec3 a) { return dot(a, a); }
inline float length(vec3 a) { return std::sqrt(dot(a, a)); }
inline vec3 normalise(vec3 a)  // a zero vector stays zero
{
    float l = length(a);
    return l > 0.0f ? a * (1.0f / l) : a;
}
// The same on plain arrays of three; 0 (and v unchanged) for a vector without length.
inline int normalise(float v[3])
{
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(len > 0.0f))
        return 0;
    for (int k = 0; k < 3; k++)
        v[k] /= len;
    return 1;
}
inline void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
inline vec3 v3(const float *p) { return {p[0], p[1], p[2]}; }
inline vec3 v3(const double *p) { return {(float)p[0], (float)p[1], (float)p[2]}; }
inline void v3_store(float *to, vec3 a) { to[0] = a.x; to[1] = a.y; to[2] = a.z; }
