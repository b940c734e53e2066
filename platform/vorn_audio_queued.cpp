// platform/vorn_audio_queued.cpp: the DirectSound driver ("dsnd") over SDL's audio queue:
// every sound is its own buffer with its own frequency, volume and pan in hundredths of a
// decibel; at each update the game thread mixes them into SDL's queue, keeping it a little
// ahead of the device. No thread, no lock.
#include "platform/vorn_audio.h"
#include "platform/vorn_audio_drivers.h"
#include <SDL.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Plays by topping up a queue rather than from a callback. dsound_open starts the audio system and
// an SDL device, the sound calls only change the buffers on the device's list, and dsound_update
// mixes the playing ones in chunks and queues the result. A change is therefore heard only after
// the audio already queued. Duplicates share one sample_data by reference count but keep their own
// cursor and levels. List, cursors and volume table have no lock, so all calls belong on one
// thread.
static const int DEVICE_RATE = 44100;
// Frames kept queued: the frame loop caps a frame at 1/8 s, so one late update is bridged.
static const int LEAD_FRAMES = DEVICE_RATE / 8;
static const int CHUNK_FRAMES = 1024;
// This is -100 dB, which gain_of turns into a true zero; its formula alone would still give
// 0.00001.
static const int SILENT_DB = -10000;

struct dsound_sound;

struct dsound_device {
    SDL_AudioDeviceID device;
    dsound_sound *sounds;  // every sound made on it, playing or not
    float mix[CHUNK_FRAMES * 2];
    int16_t out[CHUNK_FRAMES * 2];
};

struct dsound_sound {
    dsound_device *device;
    dsound_sound *next;
    // Address of the pointer that leads here, either the list head or the previous sound's next,
    // so removal needs no walk. Null once the device is closed.
    dsound_sound **link;
    sample_data *data;  // the buffer's samples, shared with duplicates
    int volume, pan;    // as the game set them
    int volume_db, pan_db;
    int loop;           // takes effect at the next play
    int frequency_control;
    int frequency;
    int playing, looping;
    uint64_t cursor;    // play cursor, 32.32 fixed point bytes
};

static int16_t volume_table[1025];
static int volume_table_ready;

int dsound_volume_to_db(int v)
{
    // Entry k holds the level of volume k * 32. Zero has no logarithm, so entry 0 is set by hand,
    // and the extra entry 1024 lets the top step read i + 1.
    if (!volume_table_ready) {
        volume_table[0] = SILENT_DB;
        for (int k = 1; k < 1024; k++)
            volume_table[k] = (int16_t)(2000.0 * log10(k / 1024.0));
        volume_table[1024] = 0;
        volume_table_ready = 1;
    }
    if (v < 0)
        return SILENT_DB;
    if (v > 32767)
        return 0;
    // Interpolates between entries 32 volume steps apart: 16400 gives i = 512 and f = 16, and
    // between -602 and -600 the result is -601.
    int i = v >> 5, f = v & 31;
    return volume_table[i] + (((volume_table[i + 1] - volume_table[i]) * f) >> 5);
}

void dsound_sound_attenuation(const sound *s, int *volume_db, int *pan_db)
{
    const dsound_sound *ds = (const dsound_sound *)s;
    *volume_db = ds->volume_db;
    *pan_db = ds->pan_db;
}

static float gain_of(int db) { return db <= SILENT_DB ? 0.0f : powf(10.0f, (float)db / 2000.0f); }

// Adds one playing buffer to the chunk; a buffer that plays out without looping stops.
static void sound_mix(dsound_sound *s, float *mix, int frames)
{
    // Pan only lowers the far side: a pan_db of 603 takes 603 off the left and leaves the right
    // alone; a negative one lowers the right.
    float left = gain_of(s->volume_db - (s->pan_db > 0 ? s->pan_db : 0));
    float right = gain_of(s->volume_db + (s->pan_db < 0 ? s->pan_db : 0));
    const uint8_t *bytes = s->data->bytes;
    uint64_t end = (uint64_t)s->data->length << 32;
    // Source bytes per output frame in 32.32: 22050 Hz gives one half, so each byte serves two
    // frames.
    uint64_t step = ((uint64_t)s->frequency << 32) / DEVICE_RATE;
    for (int i = 0; i < frames; i++) {
        float x = (float)(bytes[s->cursor >> 32] - 128);
        mix[2 * i] += x * left;
        mix[2 * i + 1] += x * right;
        s->cursor += step;
        if (s->cursor >= end) {
            if (!s->looping) {
                s->playing = 0;
                s->cursor = 0;
                return;
            }
            // The remainder keeps the overshoot, fraction included, so a loop stays in step. end
            // is not 0, because create refuses empty lengths.
            s->cursor %= end;
        }
    }
}

static void device_mix(dsound_device *d, int frames)
{
    memset(d->mix, 0, sizeof(float) * 2 * (size_t)frames);
    for (dsound_sound *s = d->sounds; s; s = s->next)
        if (s->playing)
            sound_mix(s, d->mix, frames);
    for (int i = 0; i < 2 * frames; i++) {
        // Samples span -128..127, so 256 brings them to 16 bits. Summing in float defers clipping
        // to here: two sounds at 127 make 65024, held to 32767.
        float v = d->mix[i] * 256.0f;
        d->out[i] = (int16_t)(v < -32768.0f ? -32768.0f : v > 32767.0f ? 32767.0f : v);
    }
}

static audio_device *dsound_open(window *)
{
    dsound_device *d = (dsound_device *)calloc(1, sizeof(dsound_device));
    if (!d)
        return nullptr;
    if (!vorn_audio_system_start()) {
        free(d);
        return nullptr;
    }
    SDL_AudioSpec want, have;
    memset(&want, 0, sizeof want);
    want.freq = DEVICE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = CHUNK_FRAMES;
    // The zeroed spec has no callback, which SDL_QueueAudio requires. Allowing no changes makes
    // SDL convert, so the mix stays 44100 Hz 16-bit stereo on other hardware too.
    d->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!d->device) {
        vorn_audio_system_stop();
        free(d);
        return nullptr;
    }
    SDL_PauseAudioDevice(d->device, 0);
    return (audio_device *)d;
}

static void dsound_close(audio_device *device)
{
    dsound_device *d = (dsound_device *)device;
    if (!d)
        return;
    SDL_CloseAudioDevice(d->device);
    vorn_audio_system_stop();
    // Sounds left over no longer reach a device.
    for (dsound_sound *s = d->sounds; s; s = s->next) {
        // A null device makes duplicate fail, and a null link makes free skip the unlinking; the
        // sounds remain the caller's to free.
        s->device = nullptr;
        s->link = nullptr;
    }
    free(d);
}

static int dsound_update(audio_device *device)
{
    dsound_device *d = (dsound_device *)device;
    if (!d)
        return 0;
    // Four bytes a frame. With 4000 of the 5512 lead frames still queued, 1512 are wanted, mixed
    // as 1024 and 488; a full queue gets nothing.
    int wanted = LEAD_FRAMES - (int)(SDL_GetQueuedAudioSize(d->device) / 4);
    while (wanted > 0) {
        int n = wanted < CHUNK_FRAMES ? wanted : CHUNK_FRAMES;
        device_mix(d, n);
        SDL_QueueAudio(d->device, d->out, (Uint32)n * 4);
        wanted -= n;
    }
    return 1;
}

static audio_device *dsound_open_readback(window *, int, int) { return nullptr; }
static const uint8_t *dsound_render(audio_device *) { return nullptr; }

static dsound_sound *ds(sound *s) { return (dsound_sound *)s; }

static void sound_attach(dsound_sound *s, dsound_device *d)
{
    s->device = d;
    s->next = d->sounds;
    if (s->next)
        s->next->link = &s->next;
    d->sounds = s;
    s->link = &d->sounds;
}

static sound *dsound_sound_create(audio_device *device, int length, const uint8_t *data, int rate)
{
    if (length <= 0 || !data || rate < 0)
        return nullptr;
    dsound_sound *s = (dsound_sound *)calloc(1, sizeof(dsound_sound));
    sample_data *copy = sample_data_create(length);
    if (!s || !copy) {
        free(s);
        free(copy);
        return nullptr;
    }
    memcpy(copy->bytes, data, (size_t)length);
    s->data = copy;
    s->volume = 32767;
    s->frequency = rate ? rate : 22050;
    // Only a sound created with rate 0, or a duplicate of one, can change its rate later; it
    // starts at 22050 Hz.
    s->frequency_control = rate == 0;
    sound_attach(s, (dsound_device *)device);
    return (sound *)s;
}

static sound *dsound_sound_duplicate(sound *source)
{
    dsound_sound *from = ds(source);
    if (!from->device)
        return nullptr;
    dsound_sound *s = (dsound_sound *)calloc(1, sizeof(dsound_sound));
    if (!s)
        return nullptr;
    s->data = from->data;
    // The samples are shared, so a later write through either sound is heard in both.
    s->data->references++;
    s->volume = from->volume;
    s->pan = from->pan;
    s->volume_db = from->volume_db;
    s->pan_db = from->pan_db;
    s->loop = from->loop;
    s->frequency_control = from->frequency_control;
    s->frequency = from->frequency;
    sound_attach(s, from->device);
    return (sound *)s;
}

static void dsound_sound_free(sound *sd)
{
    dsound_sound *s = ds(sd);
    if (s->link) {
        *s->link = s->next;
        if (s->next)
            s->next->link = s->link;
    }
    sample_data_release(s->data);
    free(s);
}

static int dsound_sound_play(sound *s)
{
    ds(s)->cursor = 0;
    ds(s)->playing = 1;
    ds(s)->looping = ds(s)->loop;
    return 1;
}

static int dsound_sound_stop(sound *s)
{
    // The cursor stays for get_position, but play starts from 0, so a stopped sound is not
    // resumed.
    ds(s)->playing = 0;
    return 1;
}

static int dsound_sound_set_rate(sound *s, int rate)
{
    if (!ds(s)->frequency_control || rate <= 0)
        return 0;
    ds(s)->frequency = rate;
    return 1;
}

// Centred is 6 dB down on each side; fully panned is full level on its side.
static int sound_apply_levels(dsound_sound *s)
{
    int p = s->pan, v = s->volume;
    // Pan 0 gives 0, 16384 gives 603 and 32767 gives 10000, which silences the left; negative pans
    // mirror this for the right.
    s->pan_db = p >= 0 ? -dsound_volume_to_db(32767 - p) : dsound_volume_to_db(p + 32767);
    int m = p < 0 ? -p : p;
    // Centred at full volume, 16384 * 32767 / 32768 is 16383, or -603; fully panned gives 32766,
    // or 0. Volume is stored unclamped, hence the 64-bit product.
    s->volume_db = dsound_volume_to_db((int)((int64_t)(m / 2 + 16384) * v / 32768));
    return 1;
}

static int dsound_sound_set_volume(sound *s, int volume)
{
    ds(s)->volume = volume;
    return sound_apply_levels(ds(s));
}

static int dsound_sound_set_pan(sound *s, int pan)
{
    ds(s)->pan = pan < -32767 ? -32767 : pan > 32767 ? 32767 : pan;
    return sound_apply_levels(ds(s));
}

static int dsound_sound_set_loop(sound *s, int flag)
{
    ds(s)->loop = flag != 0;
    return 1;
}

static int dsound_sound_get_position(sound *s) { return (int)(ds(s)->cursor >> 32); }

static int dsound_sound_write(sound *s, int length, const uint8_t *data, int offset)
{
    sample_data_write(ds(s)->data, length, data, offset);
    return 1;
}

const audio_driver_ops dsound_driver_ops = {
    dsound_open,            dsound_open_readback,   dsound_close,
    dsound_update,          dsound_render,          dsound_sound_create,
    dsound_sound_duplicate, dsound_sound_free,      dsound_sound_play,
    dsound_sound_stop,      dsound_sound_set_rate,  dsound_sound_set_volume,
    dsound_sound_set_pan,   dsound_sound_set_loop,  dsound_sound_get_position,
    dsound_sound_write,
};
