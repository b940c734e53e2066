// platform/vorn_mixer.h: the software mixer behind the waveOut and readback drivers: voices of
// 8-bit samples, volume and pan as 32 table levels per channel, loudest first up to a voice limit.
#pragma once
#include <cstdint>

constexpr int MIXER_LEVELS = 32;

// Samples shared by a sound and its duplicates; freed with its last user.
struct sample_data {
    int references;
    int length;      // bytes
    uint8_t *bytes;  // unsigned 8-bit, 0x80 is silence
};

struct mixer {
    uint8_t *output;  // one block, pointed by the driver before each mix
    int *left;        // accumulators, one int per frame
    int *right;       // null when mono
    int voice_limit;
    int stereo;
    int device_rate;  // frames per second
    int frames;       // per block
    int sixteen_bit;  // 16-bit output; both drivers use 8-bit
};

struct mixer_voice;

// One channel of a voice, a member of the level list of its level while playing.
struct mixer_node {
    mixer_voice *owner;
    mixer_node *next;
    mixer_node **link;  // the previous node's next, or the list head; null while unlinked
    int position;       // byte offset of the read position
    uint32_t fraction;  // units of 2^-32 sample
    uint8_t level;      // 0..31
    uint8_t last_level; // the level of the last block, kept until the waveform crosses the midpoint
};

// mixer_voice flags
constexpr uint8_t VOICE_LOOP = 1;
constexpr uint8_t VOICE_PLAYING = 2;
constexpr uint8_t VOICE_STEREO = 4;  // the right node is used
constexpr uint8_t VOICE_RESTART = 8;
constexpr uint8_t VOICE_FINISHED = 16;

struct mixer_voice {
    mixer_node left;
    mixer_node right;
    int device_rate;
    int rate;    // samples of the data per second
    int volume;  // 0..32767
    int pan;     // -32768..32767
    uint8_t flags;
    sample_data *data;
};

// Rate 0 takes the data as being at the device rate; otherwise it is resampled to it once.
mixer_voice *mixer_sound_create(mixer *m, int length, const uint8_t *data, int rate);
mixer_voice *mixer_sound_duplicate(mixer_voice *v);  // stopped, sharing the data
void mixer_sound_free(mixer_voice *v);
int mixer_sound_play(mixer_voice *v);
int mixer_sound_stop(mixer_voice *v);  // leaves the lists at the end of the next mix
int mixer_sound_set_rate(mixer_voice *v, int rate);
int mixer_sound_set_volume(mixer_voice *v, int volume);
int mixer_sound_set_pan(mixer_voice *v, int pan);
int mixer_sound_set_loop(mixer_voice *v, int flag);
int mixer_sound_get_position(mixer_voice *v);  // 0 unless playing with no restart pending
int mixer_sound_write(mixer_voice *v, int length, const uint8_t *data, int offset);
void mixer_mix(mixer *m);  // one block into m->output

// Samples for a sound of length bytes (uninitialised), reference count 1; null without memory.
sample_data *sample_data_create(int length);
void sample_data_release(sample_data *d);
// Streams into the samples, wrapping at their end; only the last length bytes of a longer write.
void sample_data_write(sample_data *d, int length, const uint8_t *data, int offset);
