// platform/vorn_audio.cpp: the one open audio driver, and the calls forwarded to it.
#include "platform/vorn_audio.h"
#include "platform/vorn_audio_drivers.h"
#include "platform/vorn_option.h"
#include <SDL.h>

// Routes the game's audio calls to whichever driver is open. Opening a device stores that driver's
// table in current_audio_driver, later calls go through it, and closing clears it. With no table
// set, or with a null sound, the forwarding functions return 0 or null, so the game can run
// without audio and need not test for it at each call.
const audio_driver_ops *current_audio_driver;

int vorn_audio_system_start(void)
{
    // A stuck run must stay stoppable from the terminal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL counts these starts, so each successful one needs a matching vorn_audio_system_stop. The
    // hint has to be set before SDL initialises to take effect.
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void vorn_audio_system_stop(void) { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

audio_device *vorn_audio_open(window *w)
{
    if (current_audio_driver)
        return nullptr;
    const audio_driver_ops *order[2] = {&dsound_driver_ops, &waveout_driver_ops};
    // Both drivers are allowed unless an option turns them off. The two arrays share an index, so
    // their order is also the order of preference.
    int allowed[2] = {vorn_option_get_bool("dsnd", 1), vorn_option_get_bool("waveout", 1)};
    for (int i = 0; i < 2; i++) {
        if (!allowed[i])
            continue;
        audio_device *device = order[i]->open(w);
        if (device) {
            // Set only once a driver has opened, so a failed first attempt leaves the way free for
            // the second.
            current_audio_driver = order[i];
            return device;
        }
    }
    return nullptr;
}

audio_device *vorn_audio_open_readback(window *w, int rate, int frames_per_block)
{
    audio_device *device = readback_driver_ops.open_readback(w, rate, frames_per_block);
    // A failed open leaves the current driver as it was.
    if (device)
        current_audio_driver = &readback_driver_ops;
    return device;
}

void vorn_audio_close(audio_device *device)
{
    if (!current_audio_driver)
        return;
    // The driver closes its device while its table is still current; clearing the pointer
    // afterwards lets vorn_audio_open succeed again.
    current_audio_driver->close(device);
    current_audio_driver = nullptr;
}

int vorn_audio_update(audio_device *device)
{
    return current_audio_driver ? current_audio_driver->update(device) : 0;
}

const uint8_t *vorn_audio_render(audio_device *device)
{
    return current_audio_driver ? current_audio_driver->render(device) : nullptr;
}

sound *vorn_sound_create(audio_device *device, int length, const uint8_t *data, int rate)
{
    return current_audio_driver ? current_audio_driver->sound_create(device, length, data, rate) : nullptr;
}

sound *vorn_sound_duplicate(sound *s)
{
    return current_audio_driver && s ? current_audio_driver->sound_duplicate(s) : nullptr;
}

void vorn_sound_free(sound *s)
{
    if (current_audio_driver && s)
        current_audio_driver->sound_free(s);
}

// The sound calls with an int argument or none share one shape.
#define FORWARD_SOUND(name, slot)                                                  \
    int name(sound *s, int x)                                                      \
    {                                                                              \
        return current_audio_driver && s ? current_audio_driver->slot(s, x) : 0;   \
    }

// The first name is the public function, the second the table entry it calls. Each returns the
// driver's own result, or 0 when nothing was forwarded.
FORWARD_SOUND(vorn_sound_set_rate, sound_set_rate)
FORWARD_SOUND(vorn_sound_set_volume, sound_set_volume)
FORWARD_SOUND(vorn_sound_set_pan, sound_set_pan)
FORWARD_SOUND(vorn_sound_set_loop, sound_set_loop)

int vorn_sound_play(sound *s) { return current_audio_driver && s ? current_audio_driver->sound_play(s) : 0; }
int vorn_sound_stop(sound *s) { return current_audio_driver && s ? current_audio_driver->sound_stop(s) : 0; }

int vorn_sound_get_position(sound *s)
{
    return current_audio_driver && s ? current_audio_driver->sound_get_position(s) : 0;
}

int vorn_sound_write(sound *s, int length, const uint8_t *data, int offset)
{
    return current_audio_driver && s ? current_audio_driver->sound_write(s, length, data, offset) : 0;
}
