// platform/vorn_audio_capture.cpp: the readback (capture) driver: the software mixer on the
// calling thread, each rendered block handed back to the caller (to record the game's audio)
// instead of played.
#include "platform/vorn_audio.h"
#include "platform/vorn_audio_drivers.h"
#include "platform/vorn_log.h"
#include "platform/vorn_option.h"
#include <cstdlib>

// Renders the game's sound on demand, with no output device and nothing running in the background.
// One static mixer serves as the device, and the audio_device pointer is that mixer cast.
// readback_open_readback must come first; each readback_render then mixes one block of the chosen
// frame count, until readback_close frees the buffers. readback_memory doubles as the open flag.
// The sound calls pass straight to the software mixer, whose voices are the sounds.
static mixer readback_mixer;
static void *readback_memory;  // both accumulators and the output, in one block

static audio_device *readback_open(window *) { return nullptr; }

static audio_device *readback_open_readback(window *, int rate, int frames)
{
    vorn_log("Opening readback audio...\n");
    // There is one mixer and one block, so a second open is refused until readback_close has
    // cleared the pointer.
    if (readback_memory) {
        vorn_log("Audio already open\n");
        return nullptr;
    }
    if (rate <= 0 || frames <= 0) {
        vorn_log("Bad readback format %d x %d\n", rate, frames);
        return nullptr;
    }
    // Ten bytes a frame: 4 for each int accumulator and 2 for the 8-bit stereo output. With 1024
    // frames, right starts at byte 4096, output at 8192, and the block ends at 10240.
    readback_memory = malloc((size_t)frames * 10);
    if (!readback_memory) {
        vorn_log("Malloc failed\n");
        return nullptr;
    }
    mixer *m = &readback_mixer;
    m->left = (int *)readback_memory;
    m->right = m->left + frames;
    m->output = (uint8_t *)(m->right + frames);
    m->voice_limit = vorn_option_get_int("sound-channels", 16);
    m->stereo = 1;
    m->device_rate = rate;
    m->frames = frames;
    m->sixteen_bit = 0;
    vorn_log("Audio opened!\n");
    return (audio_device *)m;
}

static void readback_close(audio_device *)
{
    free(readback_memory);
    // Cleared as well as freed: render then returns null instead of mixing into freed buffers, and
    // a new open is accepted.
    readback_memory = nullptr;
}

static int readback_update(audio_device *) { return 1; }

static const uint8_t *readback_render(audio_device *)
{
    if (!readback_memory)
        return nullptr;
    mixer_mix(&readback_mixer);
    // The same buffer comes back at every call, so a block must be used or copied before the next
    // render or close.
    return readback_mixer.output;
}

static sound *readback_sound_create(audio_device *device, int length, const uint8_t *data, int rate)
{
    return (sound *)mixer_sound_create((mixer *)device, length, data, rate);
}

static mixer_voice *voice(sound *s) { return (mixer_voice *)s; }
static sound *readback_sound_duplicate(sound *s) { return (sound *)mixer_sound_duplicate(voice(s)); }
static void readback_sound_free(sound *s) { mixer_sound_free(voice(s)); }
static int readback_sound_play(sound *s) { return mixer_sound_play(voice(s)); }
static int readback_sound_stop(sound *s) { return mixer_sound_stop(voice(s)); }
static int readback_sound_set_rate(sound *s, int x) { return mixer_sound_set_rate(voice(s), x); }
static int readback_sound_set_volume(sound *s, int x) { return mixer_sound_set_volume(voice(s), x); }
static int readback_sound_set_pan(sound *s, int x) { return mixer_sound_set_pan(voice(s), x); }
static int readback_sound_set_loop(sound *s, int x) { return mixer_sound_set_loop(voice(s), x); }
static int readback_sound_get_position(sound *s) { return mixer_sound_get_position(voice(s)); }
static int readback_sound_write(sound *s, int length, const uint8_t *data, int offset)
{
    return mixer_sound_write(voice(s), length, data, offset);
}

const audio_driver_ops readback_driver_ops = {
    readback_open,           readback_open_readback,  readback_close,
    readback_update,         readback_render,         readback_sound_create,
    readback_sound_duplicate, readback_sound_free,    readback_sound_play,
    readback_sound_stop,     readback_sound_set_rate, readback_sound_set_volume,
    readback_sound_set_pan,  readback_sound_set_loop, readback_sound_get_position,
    readback_sound_write,
};
