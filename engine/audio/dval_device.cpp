#include "audio/dval_device.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "audio/dval_buffer.h"
#include "audio/dval_context.h"
#include "audio/dval_mix.h"
#include "audio/dval_mixer.h"
#include "platform/audio_device.h"

namespace {

std::atomic<int32_t> g_outputValid{1};
std::atomic<uint8_t> g_changeByte{1};

constexpr float kPi = 3.1415927f;

struct PanSpeaker {
    int32_t speaker;
    float degrees;
};

struct SpeakerLayout {
    int32_t channels;
    int32_t count;
    PanSpeaker speakers[7];
};

constexpr SpeakerLayout kMonoLayout{1, 1, {{FrontCenter, 0}}};
constexpr SpeakerLayout kStereoLayout{2, 2, {{FrontLeft, -90}, {FrontRight, 90}}};
constexpr SpeakerLayout kQuadLayout{4, 4, {{BackLeft, -135}, {FrontLeft, -45}, {FrontRight, 45}, {BackRight, 135}}};
constexpr SpeakerLayout k51Layout{
    6, 5, {{BackLeft, -110}, {FrontLeft, -30}, {FrontCenter, 0}, {FrontRight, 30}, {BackRight, 110}}};
constexpr SpeakerLayout k61Layout{
    7, 6, {{SideLeft, -90}, {FrontLeft, -30}, {FrontCenter, 0}, {FrontRight, 30}, {SideRight, 90}, {BackCenter, 180}}};
constexpr SpeakerLayout k71Layout{8,
                                  7,
                                  {{BackLeft, -150},
                                   {SideLeft, -90},
                                   {FrontLeft, -30},
                                   {FrontCenter, 0},
                                   {FrontRight, 30},
                                   {SideRight, 90},
                                   {BackRight, 150}}};

bool InRange(uint32_t format, uint32_t first, uint32_t last) { return format >= first && format <= last; }

const SpeakerLayout* LayoutOf(uint32_t format)
{
    if (format == 0x1100 || format == 0x1101 || format == 0x10010) return &kMonoLayout;
    if (format == 0x1102 || format == 0x1103 || format == 0x10011) return &kStereoLayout;
    if (InRange(format, 0x1204, 0x1206)) return &kQuadLayout;
    if (InRange(format, 0x120A, 0x120C)) return &k51Layout;
    if (InRange(format, 0x120D, 0x120F)) return &k61Layout;
    if (InRange(format, 0x1210, 0x1212)) return &k71Layout;
    return nullptr;
}

// Direction of panning row k: 0 ahead, positive to the right, +-pi behind.
double RowDirection(int32_t k)
{
    const double halfPi = 3.14159265358979323846 / 2.0;
    if (k < 128) return std::atan(double(k) / double(128 - k));
    if (k < 256) return std::atan(double(k - 128) / double(256 - k)) + halfPi;
    if (k < 384) return std::atan(double(k - 256) / double(384 - k)) - 2.0 * halfPi;
    return std::atan(double(k - 384) / double(512 - k)) - halfPi;
}

uint32_t NullDeviceThread(void* argument)
{
    ALCdevice_null* device = static_cast<ALCdevice_null*>(argument);
    const int32_t frameBytes = dvalFormatChannels(device->format) * dvalFormatSampleBytes(device->format);
    const int32_t block = int32_t(device->updateSize);
    device->mixBuffer = DVAL_Alloc(size_t(frameBytes) * size_t(block));
    const double rate = double(device->frequency);
    const int64_t blockTime = int64_t(double(device->updateSize) / rate * 1e6) * 1000;
    int64_t t0 = DVAL_NowNanos();
    while (!device->thread.ShouldStop()) {
        int64_t elapsed = int64_t(double(DVAL_NowNanos() - t0) / 1e9 * rate);
        if (elapsed < block) {
            DVAL_Thread::Sleep(1);
            continue;
        }
        while (elapsed >= block) {
            MixDevice(device, device->mixBuffer, block, true);
            AdvanceSources(device, block);
            elapsed -= block;
            t0 += blockTime;
        }
    }
    return 0;
}

void FillFromMixer(void* user, uint8_t* bytes, int32_t frames)
{
    ALCdevice_sdl* device = static_cast<ALCdevice_sdl*>(user);
    const int32_t frameBytes = dvalFormatChannels(device->format) * dvalFormatSampleBytes(device->format);
    std::memset(bytes, 0, size_t(frames) * size_t(frameBytes)); // silence when nothing mixes
    device->CatchUpAfterSwitch(frames);
    MixDevice(device, bytes, frames, true);
    AdvanceSources(device, frames);
}

void OutputLost(void*) { dvalcMarkOutputChanged(); }

} // namespace

ALCdevice_struct::ALCdevice_struct() : catchUp(g_changeByte.load() == 0) {}

void ALCdevice_struct::SetupChannels()
{
    static const int32_t kQuad[] = {FrontLeft, FrontRight, BackLeft, BackRight};
    static const int32_t k51[] = {FrontLeft, FrontRight, FrontCenter, LowFrequency, BackLeft, BackRight};
    static const int32_t k61[] = {FrontLeft, FrontRight, FrontCenter, LowFrequency, BackCenter, SideLeft, SideRight};
    static const int32_t k71[] = {FrontLeft, FrontRight, FrontCenter, LowFrequency,
                                  BackLeft,  BackRight,  SideLeft,    SideRight};
    auto take = [this](const int32_t* order, size_t count) {
        std::memcpy(channelOrder, order, count * sizeof(int32_t));
    };
    if (InRange(format, 0x1204, 0x1206)) take(kQuad, 4);
    if (InRange(format, 0x120A, 0x120C)) take(k51, 6);
    if (InRange(format, 0x120D, 0x120F)) take(k61, 7);
    if (InRange(format, 0x1210, 0x1212)) take(k71, 8);
}

void SetupPanning(ALCdevice_struct* device)
{
    const SpeakerLayout* layout = LayoutOf(device->format);
    if (layout == nullptr) return device->SetupChannels();
    device->outputChannels = layout->channels;
    const int32_t n = layout->count;
    if (n >= 2) GetConfigValue(nullptr, "layout", ""); // no option store: the table's angles hold
    float angle[7];
    for (int32_t i = 0; i < n; ++i) {
        angle[i] = layout->speakers[i].degrees * kPi / 180.0f;
        device->channelOrder[i] = layout->speakers[i].speaker;
    }
    const double twoPi = 2.0 * 3.14159265358979323846;
    const double halfPi = 3.14159265358979323846 / 2.0;
    for (int32_t k = 0; k < 512; ++k) {
        float* row = device->panningTable[k];
        for (int32_t s = 0; s < 9; ++s) row[s] = 0.0f;
        if (n == 1) {
            row[layout->speakers[0].speaker] = 1.0f;
            continue;
        }
        double theta = RowDirection(k);
        int32_t i = 0;
        while (i < n - 1 && !(angle[i] <= theta && theta < angle[i + 1])) ++i;
        if (i < n - 1) {
            const double t = (theta - angle[i]) * halfPi / (angle[i + 1] - angle[i]);
            row[layout->speakers[i].speaker] = float(std::cos(t));
            row[layout->speakers[i + 1].speaker] = float(std::sin(t));
        } else {
            if (theta < angle[0]) theta += twoPi;
            const double t = (theta - angle[n - 1]) * halfPi / (angle[0] + twoPi - angle[n - 1]);
            row[layout->speakers[n - 1].speaker] = float(std::cos(t));
            row[layout->speakers[0].speaker] = float(std::sin(t));
        }
    }
    device->SetupChannels();
}

void ALCdevice_struct::CatchUpAfterSwitch(int32_t frames)
{
    if (!catchUp) return;
    catchUp = false;
    if (MixClock_GetStamp() == 0) return; // no earlier device mixed: nothing was lost
    const int32_t lost = MixClock_WaitFrames(frames, frequency);
    if (lost > 0) AdvanceSources(this, lost);
}

ALCdevice_null::~ALCdevice_null()
{
    thread.Join();
    DVAL_Free(mixBuffer);
}

void ALCdevice_null::StartPlayback()
{
    if (!thread.Started()) thread.Start(NullDeviceThread, this);
}

void ALCdevice_null::StopPlayback() { thread.Join(); }

ALCdevice_sdl::~ALCdevice_sdl() { ALCdevice_sdl::StopPlayback(); }

void ALCdevice_sdl::OpenPlayback()
{
    static const int32_t kAllowed[] = {1, 2, 4, 6, 7, 8};
    AudioOutputSpec want;
    want.frequency = frequency;
    want.channels = 2;
    want.floatSamples = true;
    AudioOutputSpec got;
    const char* error = nullptr;
    AudioOutput* opened = AudioOutput_Open(want, kAllowed, 6, FillFromMixer, OutputLost, this, &got, &error);
    const uint32_t code = opened != nullptr ? DVAL_OutputFormatCode(got.channels, got.floatSamples) : 0;
    if (opened == nullptr || code == 0 || got.frequency <= 0) {
        if (opened != nullptr) AudioOutput_Close(opened);
        DVAL_Log(4, "Audio output not opened: %s\n",
                 error != nullptr && error[0] != '\0' ? error : "unsupported layout");
        dvalSetError(AL_INVALID_VALUE);
        return;
    }
    output = opened;
    frequency = got.frequency;
    outputChannels = got.channels;
    format = code;
    updateCount = 1;
}

void ALCdevice_sdl::StartPlayback()
{
    if (output == nullptr || started) return;
    started = true;
    AudioOutput_Start(static_cast<AudioOutput*>(output));
}

void ALCdevice_sdl::StopPlayback()
{
    if (output == nullptr) return;
    AudioOutput_Close(static_cast<AudioOutput*>(output));
    output = nullptr;
    started = false;
}

uint32_t DVAL_OutputFormatCode(int32_t channels, bool floatSamples)
{
    switch (channels) {
    case 1: return floatSamples ? 0x10010 : 0x1101;
    case 2: return floatSamples ? 0x10011 : 0x1103;
    case 4: return floatSamples ? 0x1206 : 0x1205;
    case 6: return floatSamples ? 0x120C : 0x120B;
    case 7: return floatSamples ? 0x120F : 0x120E;
    case 8: return floatSamples ? 0x1212 : 0x1211;
    default: return 0;
    }
}

ALCdevice_struct* dvalcOpenDevice(const char*)
{
    if (AudioOutput_Wanted()) {
        ALCdevice_struct* device = new ALCdevice_sdl;
        bool failed = false;
        device->OpenPlayback();
        failed = dvalGetError() != AL_NO_ERROR;
        if (!failed) {
            SetupPanning(device);
            failed = dvalGetError() != AL_NO_ERROR;
        }
        if (!failed) {
            device->ResetPlayback();
            failed = dvalGetError() != AL_NO_ERROR;
        }
        if (!failed) {
            device->StartPlayback();
            failed = dvalGetError() != AL_NO_ERROR;
        }
        if (!failed) return device;
        delete device;
        DVAL_Log(3, "Warning: Could not initialize audio output device. Falling back to dummy device.\n");
        DVAL_Log(3, "Note: No audio will be heard.\n");
    }
    ALCdevice_struct* device = new ALCdevice_null;
    device->OpenPlayback();
    SetupPanning(device);
    device->ResetPlayback();
    device->StartPlayback();
    return device;
}

void dvalcCloseDevice(ALCdevice_struct* device)
{
    if (device == nullptr) return;
    device->StopPlayback();
    device->ClosePlayback();
    delete device;
}

void dvalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* destination)
{
    if (parameter == 0x312) {
        if (device != nullptr && destination != nullptr && size > 0) *destination = device->AvailableSamples();
        return;
    }
    DVAL_Log(1, "DVOpenAl dvalcGetIntegerv currently does not support parameter %d\n", parameter);
}

const char* dvalcGetString(ALCdevice_struct* device, int32_t parameter)
{
    if (parameter == 0x310) {
        if (device == nullptr) return nullptr; // the capture list arrives with audio input
        DVAL_Log(1, "DVOpenAl dvalcGetString currently does not support getting the name of a device\n");
        return nullptr;
    }
    if (parameter == 0x1005) return device != nullptr ? "DVOpenAL Device" : nullptr;
    DVAL_Log(1, "DVOpenAl dvalcGetIntegerv currently does not support parameter %d\n", parameter);
    return nullptr;
}

const char* GetConfigValue(const char*, const char*, const char* defaultText) { return defaultText; }
int32_t GetConfigValueInt(const char*, const char*, int32_t defaultValue) { return defaultValue; }

void dvalcMarkOutputChanged()
{
    g_outputValid.exchange(0);
    g_changeByte.store(0);
}

int32_t dvalcExchangeOutputValid() { return g_outputValid.exchange(1); }
bool dvalcOutputChangedSinceStart() { return g_changeByte.load() == 0; }

void dvalcResetOutputFlags()
{
    g_outputValid.store(1);
    g_changeByte.store(1);
}
