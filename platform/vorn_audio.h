// platform/vorn_audio.h: the audio device and its sounds, behind one table of driver operations.
// Samples are unsigned 8-bit mono (0x80 silence); lengths, positions and offsets are bytes;
// rate is samples per second (0: the device's own rate); volume 0..32767; pan -32768 (left)
// .. 32767 (right).
#pragma once
#include <cstdint>

struct window;
struct audio_device;  // each driver's own device record
struct sound;         // each driver's own sound record

struct audio_driver_ops {
    audio_device *(*open)(window *w);
    audio_device *(*open_readback)(window *w, int rate, int frames_per_block);
    void (*close)(audio_device *device);
    int (*update)(audio_device *device);
    const uint8_t *(*render)(audio_device *device);  // one mixed block, or null
    sound *(*sound_create)(audio_device *device, int length, const uint8_t *data, int rate);
    sound *(*sound_duplicate)(sound *s);
    void (*sound_free)(sound *s);
    int (*sound_play)(sound *s);
    int (*sound_stop)(sound *s);
    int (*sound_set_rate)(sound *s, int rate);
    int (*sound_set_volume)(sound *s, int volume);
    int (*sound_set_pan)(sound *s, int pan);
    int (*sound_set_loop)(sound *s, int flag);
    int (*sound_get_position)(sound *s);
    int (*sound_write)(sound *s, int length, const uint8_t *data, int offset);
};

// The software mixer on SDL's audio thread, fragments of 1/64 s under the driver mutex.
extern const audio_driver_ops waveout_driver_ops;
// The software mixer on demand: each render hands back one block of stereo 8-bit frames.
extern const audio_driver_ops readback_driver_ops;
// Every sound its own buffer, mixed on the game thread into SDL's queue at each update.
extern const audio_driver_ops dsound_driver_ops;
extern const audio_driver_ops *current_audio_driver;  // null when no device is open

// The DirectSound driver when "dsnd" allows, else the waveOut driver when "waveout" allows;
// null when one is already open or none opens (the game then runs silently).
audio_device *vorn_audio_open(window *w);
audio_device *vorn_audio_open_readback(window *w, int rate, int frames_per_block);
void vorn_audio_close(audio_device *device);  // afterwards no driver is current

// Forwarded to the current driver; without one they do nothing and return 0 or null.
int vorn_audio_update(audio_device *device);
const uint8_t *vorn_audio_render(audio_device *device);
sound *vorn_sound_create(audio_device *device, int length, const uint8_t *data, int rate);
void vorn_sound_free(sound *s);
int vorn_sound_play(sound *s);
int vorn_sound_set_rate(sound *s, int rate);
int vorn_sound_set_volume(sound *s, int volume);
int vorn_sound_set_pan(sound *s, int pan);
int vorn_sound_set_loop(sound *s, int flag);
int vorn_sound_get_position(sound *s);
int vorn_sound_write(sound *s, int length, const uint8_t *data, int offset);

// Only the tests call these:
sound *vorn_sound_duplicate(sound *s);
int vorn_sound_stop(sound *s);
