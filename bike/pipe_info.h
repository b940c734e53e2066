// bike/pipe_info.h: the exhaust pipe of an engine sound: one firing's waveform and the comb
// filter of 16 taps that stands for the pipe's reflections, and the ".pipeinfo" files.
#pragma once

struct stream;

constexpr int PIPE_TAPS = 16;
constexpr int EXCITATION_ENTRIES = 1024;
constexpr int PIPE_SAMPLE_RATE = 44100;      // the synthesis rate
constexpr float speed_of_sound = 1140.63f;   // ft/s

struct pipe_info {
    const float *excitation;       // EXCITATION_ENTRIES floats: the waveform of one firing
    float firings_per_revolution;
    float misfire_torque_low;      // lbf ft
    float misfire_torque_high;
    float amplitude_closed;        // at closed throttle
    float amplitude_full;          // at full throttle
    int tap_offsets[PIPE_TAPS];    // 32768 minus the tap's delay in samples
    float tap_gains[PIPE_TAPS];
};

// Taps first..last (clamped) from length down to length - min(length, second_length); the gain
// is shared among them.
void pipe_set_taps(pipe_info *pipe, float length, float second_length, float gain, int first, int last);
// Reads "pipe length second_length gain first last" lines ("#" starts a comment) over a
// pipe whose taps start silent; table and numbers stay.
void pipe_info_read(pipe_info *pipe, stream *s);
