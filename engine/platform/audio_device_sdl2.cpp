// The default audio output over SDL2. The device's own layout is taken when SDL offers one we
// write (16-bit or float, an allowed channel count); otherwise it is opened again in the wanted
// layout with only the rate free, and SDL converts. Removal of the open device is reported from an
// event watch. Built only when SDL2 is found.
#include <SDL.h>

#include <cstdlib>

#include "platform/audio_device.h"
#include "platform/window.h"

struct AudioOutput {
    SDL_AudioDeviceID id = 0;
    AudioOutputCallback callback = nullptr;
    AudioOutputLost lost = nullptr;
    void* user = nullptr;
    int32_t frameBytes = 0;
};

namespace {

constexpr uint32_t kAudioSubsystems = SDL_INIT_AUDIO | SDL_INIT_EVENTS;

void SDLCALL FillOutput(void* userdata, Uint8* stream, int len)
{
    AudioOutput* output = static_cast<AudioOutput*>(userdata);
    output->callback(output->user, stream, output->frameBytes > 0 ? len / output->frameBytes : 0);
}

int SDLCALL WatchRemoval(void* userdata, SDL_Event* event)
{
    AudioOutput* output = static_cast<AudioOutput*>(userdata);
    if (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0 && event->adevice.which == output->id)
        output->lost(output->user);
    return 1;
}

bool Acceptable(const SDL_AudioSpec& got, const int32_t* allowed, int32_t count)
{
    if (got.format != AUDIO_S16SYS && got.format != AUDIO_F32SYS) return false;
    for (int32_t i = 0; i < count; ++i)
        if (allowed[i] == got.channels) return true;
    return false;
}

} // namespace

bool AudioOutput_Wanted()
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver != nullptr && driver[0] != '\0') return true;
    WindowBackend* sdl = Window_Sdl2();
    return sdl != nullptr && &Window_Backend() == sdl;
}

AudioOutput* AudioOutput_Open(const AudioOutputSpec& want, const int32_t* allowedChannels, int32_t count,
                              AudioOutputCallback callback, AudioOutputLost lost, void* user, AudioOutputSpec* obtained,
                              const char** error)
{
    if (error != nullptr) *error = "";
    if (callback == nullptr || want.channels <= 0 || want.frequency <= 0) {
        if (error != nullptr) *error = "bad output request";
        return nullptr;
    }
    if (SDL_InitSubSystem(kAudioSubsystems) != 0) {
        if (error != nullptr) *error = SDL_GetError();
        return nullptr;
    }
    AudioOutput* output = new AudioOutput;
    output->callback = callback;
    output->lost = lost;
    output->user = user;

    SDL_AudioSpec spec{};
    spec.freq = want.frequency;
    spec.format = want.floatSamples ? AUDIO_F32SYS : AUDIO_S16SYS;
    spec.channels = Uint8(want.channels);
    spec.samples = 1024;
    spec.callback = FillOutput;
    spec.userdata = output;
    SDL_AudioSpec got{};
    output->id = SDL_OpenAudioDevice(nullptr, 0, &spec, &got,
                                     SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE |
                                         SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (output->id != 0 && !Acceptable(got, allowedChannels, count)) {
        SDL_CloseAudioDevice(output->id);
        output->id = SDL_OpenAudioDevice(nullptr, 0, &spec, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    }
    if (output->id == 0) {
        if (error != nullptr) *error = SDL_GetError();
        delete output;
        SDL_QuitSubSystem(kAudioSubsystems);
        return nullptr;
    }
    output->frameBytes = int32_t(got.channels) * int32_t(SDL_AUDIO_BITSIZE(got.format) / 8);
    if (lost != nullptr) SDL_AddEventWatch(WatchRemoval, output);
    if (obtained != nullptr) {
        obtained->frequency = got.freq;
        obtained->channels = got.channels;
        obtained->floatSamples = got.format == AUDIO_F32SYS;
    }
    return output;
}

void AudioOutput_Start(AudioOutput* output)
{
    if (output != nullptr) SDL_PauseAudioDevice(output->id, 0);
}

void AudioOutput_Close(AudioOutput* output)
{
    if (output == nullptr) return;
    if (output->lost != nullptr) SDL_DelEventWatch(WatchRemoval, output);
    SDL_CloseAudioDevice(output->id); // waits for a callback in progress and ends SDL's thread
    delete output;
    SDL_QuitSubSystem(kAudioSubsystems);
}
