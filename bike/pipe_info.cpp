// bike/pipe_info.cpp
#include "bike/pipe_info.h"
#include "core/stream.h"
#include <cmath>
#include <cstdio>
#include <cstring>

// Turns pipe lengths into the delays and gains of the comb filter, and reads them from pipe files.
// pipe_info_read silences the sixteen taps first, then hands each pipe line to pipe_set_taps, so a
// later line overrides earlier ones on the taps it covers.
static const int RING_SAMPLES = 32768;

// The round trip of 2 L in samples; a damaged file's length cannot reach outside the ring.
static int tap_delay(float length)
{
    // 5 ft gives 387 samples, nearly 9 ms.
    double samples = std::round(2.0 * length * PIPE_SAMPLE_RATE / speed_of_sound);
    if (!(samples > 0.0))
        return 0;
    return samples < RING_SAMPLES - 1 ? (int)samples : RING_SAMPLES - 1;
}

void pipe_set_taps(pipe_info *pipe, float a, float b, float gain, int first, int last)
{
    first = first < 0 ? 0 : first > PIPE_TAPS - 1 ? PIPE_TAPS - 1 : first;
    last = last < first ? first : last > PIPE_TAPS - 1 ? PIPE_TAPS - 1 : last;
    // One tap would make k divide by zero.
    if (first == last) {
        pipe->tap_offsets[first] = RING_SAMPLES - tap_delay(a);
        pipe->tap_gains[first] = gain;
        return;
    }
    float m = a < b ? a : b;
    float n = (float)(last - first + 1);
    float k = 1.0f / (float)(last - first);
    for (int i = first; i <= last; i++) {
        float t = (float)(i - first);
        // The first tap gets a and the last a - m: with 16 taps the fraction ends at (15 + 1) /
        // 16.
        float length = a - (t + (t * k) * (t * k)) / n * m;
        pipe->tap_offsets[i] = RING_SAMPLES - tap_delay(length);
        pipe->tap_gains[i] = gain / n;
    }
}

void pipe_info_read(pipe_info *pipe, stream *s)
{
    pipe_set_taps(pipe, 1.0f, 1.0f, 0.0f, 0, PIPE_TAPS - 1);
    char line[1024];
    while (stream_gets(s, line, sizeof line)) {
        char *comment = strchr(line, '#');
        if (comment)
            *comment = 0;
        // Fresh defaults on each line, because sscanf leaves the fields it does not reach
        // untouched.
        float length = 5.0f, second = 0.9182072f, gain = -0.85f;
        int first = 0, last = PIPE_TAPS - 1;
        if (sscanf(line, "pipe %f %f %f %d %d", &length, &second, &gain, &first, &last) >= 1)
            pipe_set_taps(pipe, length, second, gain, first, last);
    }
}
