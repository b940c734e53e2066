// platform/vorn_audio.h: the audio device and its drivers.
#pragma once

struct audio_device;

void vorn_audio_close(audio_device *device);
