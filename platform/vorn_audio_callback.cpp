// platform/vorn_audio_callback.cpp: the waveOut driver ("waveout") over SDL's audio callback:
// the software mixer fills fragments of 1/64 s on SDL's audio thread under the driver mutex,
// as the game thread changes its sounds.
#include "platform/vorn_audio.h"
#include "platform/vorn_audio_drivers.h"
#include "platform/vorn_log.h"
#include "platform/vorn_option.h"
#include <SDL.h>
#include <cstdlib>
#include <cstring>

// Plays the software mixer's output through a ring of short fragments. Opening sizes the ring from
// the options, allocates it and starts SDL's callback; waveout_fill then copies bytes out and
// calls fragment_next whenever a fragment is used up, which mixes ahead and moves on by one. All
// state sits in the single static wave. The game thread reaches the mixer through the sound calls,
// which hold the mutex that mixing also takes. Closing must stop the audio thread before anything
// it uses is freed.
static const int FRAGMENTS_PER_SECOND = 64;
static const int FRAGMENTS = 64;
static const int MIN_RATE = 4000;
static const int MAX_RATE = 192000;

// Once the device runs, playing, used, first_ready and ready are changed by the audio thread alone
// and need no lock; the mutex is there for the mixer's voices.
struct waveout_state {
    int open;
    SDL_AudioDeviceID device;
    SDL_mutex *mutex;
    mixer mix;
    uint8_t *fragments;  // FRAGMENTS buffers of fragment_bytes
    int fragment_bytes;
    int playing;         // the fragment being handed to the device
    int used;            // bytes of it already handed over
    int first_ready;     // the oldest mixed fragment not yet handed over
    int ready;           // mixed fragments waiting behind the one playing
    int fragments_written;
    int fragments_ahead;
    int *accumulators;
};

static waveout_state wave;

const mixer *waveout_mixer(void) { return &wave.mix; }
int waveout_fragments_ahead(void) { return wave.fragments_ahead; }

// SDL's audio thread takes one fragment at a time. Before each it mixes enough to keep
// fragments_ahead mixed fragments waiting, so sounds change within that latency and the game's
// streamed sounds are never read in bursts longer than a fragment.
static void fragment_next(void)
{
    // The loop stops at fragments_ahead + 1 because one fragment is taken straight away. With 8
    // ahead, the first call mixes 9 and leaves 8 waiting; each later call mixes one.
    while (wave.ready <= wave.fragments_ahead) {
        // The next free slot follows the waiting ones and wraps round: first_ready 60 with 8 ready
        // gives slot 68 % 64 = 4.
        wave.mix.output = wave.fragments + (size_t)((wave.first_ready + wave.ready) % FRAGMENTS) * wave.fragment_bytes;
        wave.fragments_written++;
        // Held for one fragment at a time, so a sound call on the game thread waits for at most a
        // short mix.
        SDL_LockMutex(wave.mutex);
        mixer_mix(&wave.mix);
        SDL_UnlockMutex(wave.mutex);
        wave.ready++;
    }
    wave.playing = wave.first_ready;
    wave.first_ready = (wave.first_ready + 1) % FRAGMENTS;
    wave.ready--;
    wave.used = 0;
}

static void waveout_fill(void *, Uint8 *stream, int length)
{
    while (length > 0) {
        // SDL's request need not match the fragment size: used remembers the position inside a
        // fragment between callbacks, and one request may span several fragments.
        if (wave.used == wave.fragment_bytes)
            fragment_next();
        int n = wave.fragment_bytes - wave.used;
        n = n < length ? n : length;
        memcpy(stream, wave.fragments + (size_t)wave.playing * wave.fragment_bytes + wave.used, (size_t)n);
        wave.used += n;
        stream += n;
        length -= n;
    }
}

static void waveout_release(void)
{
    // The device goes first, since its thread uses the mutex and the buffers released below. The
    // checks let a half-finished waveout_open call this too.
    if (wave.device)
        SDL_CloseAudioDevice(wave.device);  // stops and joins the audio thread
    if (wave.mutex)
        SDL_DestroyMutex(wave.mutex);
    free(wave.fragments);
    free(wave.accumulators);
    vorn_audio_system_stop();
    // Clears open and the freed pointers, so the driver can be opened again.
    memset(&wave, 0, sizeof wave);
}

// The device's channels when SDL can tell them; stereo otherwise (SDL converts).
static int device_channels(void)
{
    SDL_AudioSpec device_format;
    char *name = nullptr;
    if (SDL_GetDefaultAudioInfo(&name, &device_format, 0) != 0)
        return 2;
    SDL_free(name);
    return device_format.channels == 1 ? 1 : 2;
}

static audio_device *waveout_open(window *)
{
    vorn_log("Opening waveOut audio...\n");
    if (wave.open) {
        vorn_log("Audio already open\n");
        return nullptr;
    }
    // Must come after the open check, or a second open would wipe the handles of the running
    // device.
    memset(&wave, 0, sizeof wave);
    if (!vorn_audio_system_start()) {
        vorn_log("No audio device\n");
        return nullptr;
    }
    const char *name = SDL_GetNumAudioDevices(0) > 0 ? SDL_GetAudioDeviceName(0, 0) : nullptr;
    if (!name)
        name = SDL_GetCurrentAudioDriver();
    vorn_log("Found a %s\n", name ? name : "sound device");

    mixer *m = &wave.mix;
    m->voice_limit = vorn_option_get_int("sound-channels", 16);
    int rate = vorn_option_get_int("sound-rate", 22050);
    if (rate < MIN_RATE || rate > MAX_RATE) {
        vorn_log("Bad sound-rate %d, using 22050\n", rate);
        rate = 22050;
    }
    m->device_rate = rate;
    // Whole frames per fragment: 22050 / 64 = 344, or 688 bytes in stereo.
    m->frames = rate / FRAGMENTS_PER_SECOND;
    m->sixteen_bit = 0;
    // Milliseconds to fragments: the default 125 gives 125 * 64 / 1000 = 8. The cap of 32 keeps
    // the waiting fragments, plus the one playing, well inside the ring of 64, so mixing does not
    // overwrite sound still to be heard.
    int ahead = vorn_option_get_int("sound-mixahead", 125) * FRAGMENTS_PER_SECOND / 1000;
    wave.fragments_ahead = ahead < 1 ? 1 : ahead > 32 ? 32 : ahead;
    int channels = device_channels();
    m->stereo = channels == 2;
    vorn_log("Waveout rate: %d\n", rate);
    vorn_log("Waveout channels: %d\n", m->voice_limit);
    vorn_log("Waveout mixahead: %d\n", wave.fragments_ahead * 1000 / FRAGMENTS_PER_SECOND);

    SDL_AudioSpec want, have;
    memset(&want, 0, sizeof want);
    want.freq = rate;
    want.format = AUDIO_U8;
    want.channels = (Uint8)channels;
    want.samples = (Uint16)m->frames;
    want.callback = waveout_fill;
    // SDL opens the device paused, so the callback does not run before the buffers and mutex below
    // exist. With no format changes allowed, SDL converts and the callback deals in exactly the
    // requested format.
    wave.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!wave.device) {
        vorn_log("Can't open waveOut\n");
        waveout_release();
        return nullptr;
    }
    wave.fragment_bytes = m->frames * channels;
    // Marks the current fragment as used up, so the first callback mixes before it copies
    // anything.
    wave.used = wave.fragment_bytes;
    wave.fragments = (uint8_t *)malloc((size_t)FRAGMENTS * wave.fragment_bytes);
    wave.accumulators = (int *)malloc(sizeof(int) * (size_t)m->frames * (size_t)channels);
    if (!wave.fragments || !wave.accumulators) {
        vorn_log("malloc() failed\n");
        waveout_release();
        return nullptr;
    }
    m->left = wave.accumulators;
    // The two channels are summed in separate halves of one block; mono has no right half.
    m->right = m->stereo ? wave.accumulators + m->frames : nullptr;
    wave.mutex = SDL_CreateMutex();
    if (!wave.mutex) {
        vorn_log("Can't create mutex\n");
        waveout_release();
        return nullptr;
    }
    wave.open = 1;
    SDL_PauseAudioDevice(wave.device, 0);
    vorn_log("Audio thread begin\n");
    vorn_log("Audio opened!\n");
    return (audio_device *)&wave;
}

static void waveout_close(audio_device *)
{
    if (!wave.open) {
        vorn_log("Can't close audio, not open\n");
        return;
    }
    vorn_log("Closing audio\n");
    // Called without the mutex: closing waits for the audio thread, which may itself be waiting
    // for that mutex. Zeroing the handle keeps waveout_release from closing the device twice.
    SDL_CloseAudioDevice(wave.device);
    wave.device = 0;
    vorn_log("Audio thread end\n");
    waveout_release();
}

static audio_device *waveout_open_readback(window *, int, int) { return nullptr; }
// There is nothing to do per update, because the audio thread drives the mixing.
static int waveout_update(audio_device *) { return 1; }
static const uint8_t *waveout_render(audio_device *) { return nullptr; }

// No voice changes while a fragment is being mixed.
struct driver_lock {
    // The mutex is null while the driver is closed, and locking is then skipped. In the calls
    // below the result is computed before the destructor unlocks.
    driver_lock() { if (wave.mutex) SDL_LockMutex(wave.mutex); }
    ~driver_lock() { if (wave.mutex) SDL_UnlockMutex(wave.mutex); }
};

static mixer_voice *voice(sound *s) { return (mixer_voice *)s; }

static sound *waveout_sound_create(audio_device *, int length, const uint8_t *data, int rate)
{
    driver_lock lock;
    return (sound *)mixer_sound_create(&wave.mix, length, data, rate);
}

static sound *waveout_sound_duplicate(sound *s)
{
    driver_lock lock;
    return (sound *)mixer_sound_duplicate(voice(s));
}

static void waveout_sound_free(sound *s)
{
    driver_lock lock;
    mixer_sound_free(voice(s));
}

#define LOCKED_VOICE_CALL(name, call) \
    static int name(sound *s, int x)  \
    {                                 \
        driver_lock lock;             \
        return call(voice(s), x);     \
    }

LOCKED_VOICE_CALL(waveout_sound_set_rate, mixer_sound_set_rate)
LOCKED_VOICE_CALL(waveout_sound_set_volume, mixer_sound_set_volume)
LOCKED_VOICE_CALL(waveout_sound_set_pan, mixer_sound_set_pan)
LOCKED_VOICE_CALL(waveout_sound_set_loop, mixer_sound_set_loop)

static int waveout_sound_play(sound *s)
{
    driver_lock lock;
    return mixer_sound_play(voice(s));
}

static int waveout_sound_stop(sound *s)
{
    driver_lock lock;
    return mixer_sound_stop(voice(s));
}

static int waveout_sound_get_position(sound *s)
{
    driver_lock lock;
    return mixer_sound_get_position(voice(s));
}

static int waveout_sound_write(sound *s, int length, const uint8_t *data, int offset)
{
    driver_lock lock;
    return mixer_sound_write(voice(s), length, data, offset);
}

// Filled by position, so the entries must follow the member order of audio_driver_ops.
const audio_driver_ops waveout_driver_ops = {
    waveout_open,            waveout_open_readback,   waveout_close,
    waveout_update,          waveout_render,          waveout_sound_create,
    waveout_sound_duplicate, waveout_sound_free,      waveout_sound_play,
    waveout_sound_stop,      waveout_sound_set_rate,  waveout_sound_set_volume,
    waveout_sound_set_pan,   waveout_sound_set_loop,  waveout_sound_get_position,
    waveout_sound_write,
};
