// The system's default audio output. The callback runs on the output's own thread and must fill
// exactly the bytes asked for. Built over SDL2; without SDL2 every open fails.
#pragma once

#include <cstdint>

struct AudioOutputSpec {
    int32_t frequency = 0;
    int32_t channels = 0;
    bool floatSamples = false; // else signed 16-bit
};

// Fills `frames` frames of the obtained format into `bytes`.
using AudioOutputCallback = void (*)(void* user, uint8_t* bytes, int32_t frames);
// The open output went away (any thread).
using AudioOutputLost = void (*)(void* user);

struct AudioOutput;

// Whether an output should be tried: SDL2 is built in and either the SDL2 window is in use or
// SDL_AUDIODRIVER names a driver.
bool AudioOutput_Wanted();
// Opens the default output in the wanted format, allowing the system to change the rate and the
// sample type (16-bit or float) and the channel count to one of `allowedChannels` (count entries).
// Paused until AudioOutput_Start. Null on failure, with the reason in `error` (may be null).
AudioOutput* AudioOutput_Open(const AudioOutputSpec& want, const int32_t* allowedChannels, int32_t count,
                              AudioOutputCallback callback, AudioOutputLost lost, void* user, AudioOutputSpec* obtained,
                              const char** error);
void AudioOutput_Start(AudioOutput* output);
// Stops the callbacks (waits for a running one) and closes the output.
void AudioOutput_Close(AudioOutput* output);
