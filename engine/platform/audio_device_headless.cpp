// Without SDL2 there is no system output: nothing is wanted and every open fails.
#ifndef KELVRIN_HAVE_SDL2
#include "platform/audio_device.h"

bool AudioOutput_Wanted() { return false; }

AudioOutput* AudioOutput_Open(const AudioOutputSpec&, const int32_t*, int32_t, AudioOutputCallback, AudioOutputLost,
                              void*, AudioOutputSpec*, const char** error)
{
    if (error != nullptr) *error = "built without an audio output";
    return nullptr;
}

void AudioOutput_Start(AudioOutput*) {}
void AudioOutput_Close(AudioOutput*) {}
#endif
