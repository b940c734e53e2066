// bike/engine_sound.h: each rider's engine heard through a synthesised sound: every firing plays
// the pipe's excitation through its comb filter into a looping platform sound, whose rate,
// volume and pan follow the listener (the camera).
#pragma once
#include "bike/pipe_info.h"
#include "core/game_state.h"

struct bike;
struct sound;

constexpr int ENGINE_RING_SAMPLES = 32768;

struct engine_sound {
    struct sound *sound;  // null without an audio device
    pipe_info pipe;
    float ring[ENGINE_RING_SAMPLES];  // synthesised samples at PIPE_SAMPLE_RATE
    float pulse_amplitude;            // of the current firing
    float firing_rate;                // firings per second
    float gain;                       // 1, or 0 once a demo rider's frames run out
    int write_position;               // 0..32767
    int phase;                        // 24-bit fixed point: 1 << 24 is one firing
    int firing_count;
    int misfire;                      // the current firing is weak
};

extern engine_sound engine_sounds[MAX_RIDERS];  // one per rider slot

// Sets the sound up for a new bike (freeing the slot's old sound); the pipe comes from
// file_name, else the bike skin's name.
void engine_sound_init(engine_sound *es, const bike *b, const char *file_name);
// Once per drawn frame: synthesises what playback consumed and places the sound for the camera.
void engine_sound_update(const bike *b, engine_sound *es, float gain);
// How far ahead of playback the updates synthesise: at least 0.1 s, at most the ring less
// 0.2 s. A frame loop that updates once per frame keeps it above the frame's length.
void engine_sound_set_lead(float seconds);
void engine_sound_free(engine_sound *es);  // before the audio device closes
