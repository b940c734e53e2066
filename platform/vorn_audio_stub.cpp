// platform/vorn_audio_stub.cpp: stand-in until the audio drivers exist; replaced by the audio module.
#include "platform/vorn_audio.h"

void vorn_audio_close(audio_device *) {}
