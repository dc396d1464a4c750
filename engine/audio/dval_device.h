// Output devices of the core: the base with the output format, channel order and panning table,
// the silent null device whose thread mixes in real time, and the SDL2 device over the platform's
// audio output. A device's mixing thread is the only caller of the mixer for that device.
#pragma once

#include <cstdint>

#include "audio/dval_platform.h"

// The speaker at an output position.
enum SpeakerChannel : int32_t {
    FrontLeft = 0,
    FrontRight = 1,
    FrontCenter = 2,
    LowFrequency = 3,
    BackLeft = 4,
    BackRight = 5,
    BackCenter = 6,
    SideLeft = 7,
    SideRight = 8,
};

// The low-frequency speaker: never panned.
inline constexpr int32_t kSpeakerLowFrequency = LowFrequency;

struct ALCdevice_struct {
    // The catch-up flag is set when the output changed since the program started.
    ALCdevice_struct();
    virtual ~ALCdevice_struct() = default;
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

    virtual void SetupChannels();
    virtual void OpenPlayback() {}
    virtual void ClosePlayback() {}
    virtual void ResetPlayback() {}
    virtual void StartPlayback() {}
    virtual void StopPlayback() {}
    virtual int32_t AvailableSamples() { return 0; }

    // Waits until `frames` frames have passed since the previous device's last block and moves the
    // sources by the frames lost beyond them; only on the first call after a switch.
    void CatchUpAfterSwitch(int32_t frames);

    uint32_t format = 0x1103;
    int32_t frequency = 48000;
    uint32_t updateSize = 1600;
    uint32_t updateCount = 1;
    uint32_t deviceMask = 1;
    int32_t outputChannels = 2;
    int32_t channelOrder[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    float panningTable[512][9] = {};
    bool catchUp = false; // the mixing thread's alone once it runs
};

// Channel count and speaker list by format, then the 512 panning rows and the channel order.
void SetupPanning(ALCdevice_struct* device);

// Silent output: 1600-frame blocks paced by the monotonic clock, 1 ms sleeps between checks.
struct ALCdevice_null : ALCdevice_struct {
    ~ALCdevice_null() override;
    void StartPlayback() override;
    void StopPlayback() override;

    DVAL_Thread thread;
    void* mixBuffer = nullptr;
};

// The system's default output through SDL2. Opening fails with AL_INVALID_VALUE when SDL2 is
// missing, the output cannot be opened or it gives a layout the mixer does not write.
struct ALCdevice_sdl : ALCdevice_struct {
    ~ALCdevice_sdl() override;
    void OpenPlayback() override;
    void StartPlayback() override;
    void StopPlayback() override;

    void* output = nullptr; // the platform's open output
    bool started = false;
};

// Buffer-format code of an output with the channel count and sample type; 0 for a count the mixer
// does not write (only 1, 2, 4, 6, 7 and 8).
uint32_t DVAL_OutputFormatCode(int32_t channels, bool floatSamples);

// Opens and starts the output device: SDL2 when the platform offers an output, else (or when it
// fails, with two warnings) the null device. Never null.
ALCdevice_struct* dvalcOpenDevice(const char* name);
void dvalcCloseDevice(ALCdevice_struct* device);
void dvalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* destination);
const char* dvalcGetString(ALCdevice_struct* device, int32_t parameter);

// The core has no option store: both give the default.
const char* GetConfigValue(const char* block, const char* key, const char* defaultText);
int32_t GetConfigValueInt(const char* block, const char* key, int32_t defaultValue);

// The output-valid flag (1 at start) and the change byte (1 until the first change).
void dvalcMarkOutputChanged();
// Sets the flag back to 1 and returns what it was.
int32_t dvalcExchangeOutputValid();
bool dvalcOutputChangedSinceStart();
// Tests: both back to 1.
void dvalcResetOutputFlags();
