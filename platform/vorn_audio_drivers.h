// platform/vorn_audio_drivers.h: what the audio drivers share among themselves, and the
// inner state they show for checking.
#pragma once
#include "platform/vorn_mixer.h"

struct sound;

// SDL's audio subsystem, counted: each successful start is matched by one stop.
int vorn_audio_system_start(void);
void vorn_audio_system_stop(void);

// The waveOut driver's mixer (its fragment size, channels and voice limit) and the fragments
// it keeps queued ahead of the one playing.
const mixer *waveout_mixer(void);
int waveout_fragments_ahead(void);

// The DirectSound driver's linear volume (0..32767) in hundredths of a decibel, and what a
// sound's buffer was last given.
int dsound_volume_to_db(int volume);
void dsound_sound_attenuation(const sound *s, int *volume_db, int *pan_db);
