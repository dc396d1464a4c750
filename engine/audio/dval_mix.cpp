#include "audio/dval_mix.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "audio/dval_buffer.h"
#include "audio/dval_buffer_queue.h"
#include "audio/dval_context.h"
#include "audio/dval_device.h"
#include "audio/dval_mixer.h"
#include "audio/dval_sound_end.h"
#include "audio/dval_source.h"

namespace {

std::atomic<int64_t> g_lastMixTime{0};

constexpr uint32_t kFractionMask = 0x3FFF;
constexpr float k0707 = 0.707f; // the float 0x3F34FDF4

// A frame of a buffer: where an interpolation point or the cursor is.
struct FrameRef {
    const ALbuffer* buffer;
    uint32_t frame;
};

// Moves position by a loop wrap when it crossed the loop end from before it.
bool WrapLoop(const ALsource* source, const ALbuffer* buffer, uint32_t before, uint32_t& position)
{
    if (!source->looping || before >= buffer->loopEnd || position < buffer->loopEnd) return false;
    const uint32_t length = buffer->loopEnd - buffer->loopStart;
    position = length > 0 ? (position - buffer->loopEnd) % length + buffer->loopStart : buffer->loopStart;
    return true;
}

// The second interpolation point of the cursor's frame.
FrameRef PartnerOf(const ALsource* source, FrameRef cursor)
{
    const ALbuffer* buffer = cursor.buffer;
    uint32_t partner = cursor.frame + 1;
    if (WrapLoop(source, buffer, cursor.frame, partner)) return {buffer, partner};
    if (partner >= buffer->length) {
        const ALbuffer* next = buffer->queueNext;
        const uint32_t over = partner - buffer->length;
        if (next != nullptr && next->length > over) return {next, over};
        return cursor;
    }
    return {buffer, partner};
}

// Advances the cursor by one output frame; true when it ran past the last queued buffer.
bool StepCursor(const ALsource* source, uint32_t& fraction, uint32_t step, FrameRef& cursor, FrameRef& partner)
{
    const uint32_t sum = fraction + step;
    fraction = sum & kFractionMask;
    const uint32_t before = cursor.frame;
    cursor.frame += sum >> 14;
    if (!WrapLoop(source, cursor.buffer, before, cursor.frame)) {
        while (cursor.frame >= cursor.buffer->length) {
            const ALbuffer* next = cursor.buffer->queueNext;
            if (next == nullptr) return true;
            cursor.frame -= cursor.buffer->length;
            cursor.buffer = next;
        }
    }
    partner = PartnerOf(source, cursor);
    return false;
}

template <int Bytes> float SampleAt(const ALbuffer* buffer, uint32_t frame, int32_t channels, int32_t channel)
{
    const uint8_t* base =
        static_cast<const uint8_t*>(buffer->data) + (size_t(frame) * size_t(channels) + size_t(channel)) * Bytes;
    if constexpr (Bytes == 1) {
        return (float(*base) - 128.0f) / 128.0f;
    } else if constexpr (Bytes == 2) {
        int16_t s;
        std::memcpy(&s, base, 2);
        return float(s) / 32768.0f;
    } else {
        float f;
        std::memcpy(&f, base, 4);
        return f;
    }
}

// Linear-interpolation resampling of up to `frames` frames; the frames usable.
template <int Channels, int Bytes>
int32_t ReadSource(float* destination, int32_t frames, const ALbuffer* buffer, const ALsource* source,
                   const ALCdevice_struct* device)
{
    const uint32_t step = MixStep(source, buffer, device);
    uint32_t fraction = source->positionFraction;
    FrameRef cursor{buffer, source->positionInData};
    if (cursor.frame >= buffer->length) return 0;
    FrameRef partner = PartnerOf(source, cursor);
    for (int32_t i = 0; i < frames; ++i) {
        const float t = float(fraction) / 16384.0f;
        for (int32_t c = 0; c < Channels; ++c) {
            const float s0 = SampleAt<Bytes>(cursor.buffer, cursor.frame, Channels, c);
            const float s1 = SampleAt<Bytes>(partner.buffer, partner.frame, Channels, c);
            destination[i * Channels + c] = s0 * (1.0f - t) + s1 * t;
        }
        if (StepCursor(source, fraction, step, cursor, partner)) return i;
    }
    return frames;
}

using Reader = int32_t (*)(float*, int32_t, const ALbuffer*, const ALsource*, const ALCdevice_struct*);

Reader ReaderFor(int32_t channels, int32_t bytes)
{
    static const Reader kReaders[2][3] = {
        {ReadSource<1, 1>, ReadSource<1, 2>, ReadSource<1, 4>},
        {ReadSource<2, 1>, ReadSource<2, 2>, ReadSource<2, 4>},
    };
    const int32_t column = bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : -1;
    if (channels < 1 || channels > 2 || column < 0) return nullptr;
    return kReaders[channels - 1][column];
}

bool MixedBy(const ALsource* source, const ALCdevice_struct* device)
{
    return (source->listenerMask & device->deviceMask) != 0;
}

void ConvertOutput(const float* mix, void* output, size_t count, int32_t bytes)
{
    if (bytes == 4) {
        std::memcpy(output, mix, count * sizeof(float));
    } else if (bytes == 2) {
        int16_t* out = static_cast<int16_t*>(output);
        for (size_t i = 0; i < count; ++i) {
            const float x = mix[i] * 32768.0f;
            const float v = x == x ? std::clamp(x, -32768.0f, 32767.0f) : 0.0f; // NaN is silence
            out[i] = int16_t(v);                                                // truncates toward zero
        }
    }
}

} // namespace

int64_t Mixer_GetLastMixTime() { return g_lastMixTime.load(std::memory_order_acquire); }
void Mixer_SetLastMixTime(int64_t nanos) { g_lastMixTime.store(nanos, std::memory_order_release); }

uint32_t MixStep(const ALsource* source, const ALbuffer* buffer, const ALCdevice_struct* device)
{
    if (device->frequency <= 0) return 0;
    const float step =
        source->pitchFactor * source->pitch * float(buffer->frequency) / float(device->frequency) * 16384.0f;
    if (!(step > 0.0f)) return 0;
    return step >= 1073741824.0f ? 1073741824u : uint32_t(step);
}

float ChannelRouteGain(const ALCdevice_struct* device, int32_t sourceChannels, int32_t deviceChannels,
                       int32_t sourceChannel, int32_t position)
{
    if (sourceChannels == 1) return 1.0f;
    if (sourceChannels != 2) return 0.0f;
    if (deviceChannels == 1) return k0707;
    if (position < 0 || position >= 9) return 0.0f;
    const int32_t ch = device->channelOrder[position];
    const bool left = sourceChannel == 0;
    if (deviceChannels == 2) return ch == (left ? FrontLeft : FrontRight) ? 1.0f : 0.0f;
    if (deviceChannels != 4 && deviceChannels != 6 && deviceChannels != 7 && deviceChannels != 8) return 0.0f;
    if (left && (ch == FrontLeft || ch == BackLeft)) return 1.0f;
    if (!left && (ch == FrontRight || ch == BackRight)) return 1.0f;
    if (deviceChannels >= 6 && ch == FrontCenter) return k0707;
    if (deviceChannels == 7 && ch == BackCenter) return k0707;
    if (deviceChannels == 8 && ch == (left ? SideLeft : SideRight)) return 0.5f;
    return 0.0f;
}

void MixChannels(const ALCdevice_struct* device, int32_t sourceChannels, const float* source, int32_t deviceChannels,
                 float* destination, float* applied, const float* target, int32_t ramp, int32_t start, int32_t frames)
{
    // Every source channel ramps from the gains of the previous pass; what was reached is written
    // back once all channels are mixed.
    float reached[9];
    for (int32_t k = 0; k < deviceChannels && k < 9; ++k) reached[k] = applied[k];
    for (int32_t j = 0; j < sourceChannels; ++j) {
        for (int32_t k = 0; k < deviceChannels && k < 9; ++k) {
            const float r = ChannelRouteGain(device, sourceChannels, deviceChannels, j, k);
            float g = r * applied[k];
            const float t = r * target[k];
            const float delta = ramp >= 1 ? (t - g) / float(ramp) : 0.0f;
            int32_t f = 0;
            if (std::fabs(delta) > 1.1920929e-7f) {
                const int32_t n = std::min(ramp, frames);
                for (; f < n; ++f) {
                    destination[(start + f) * deviceChannels + k] += g * source[f * sourceChannels + j];
                    g += delta;
                }
                if (n == ramp) g = t;
                const float raw = applied[k] + (target[k] - applied[k]) * (float(n) / float(ramp));
                reached[k] = n == ramp ? target[k] : raw;
            }
            for (; f < frames; ++f) destination[(start + f) * deviceChannels + k] += g * source[f * sourceChannels + j];
        }
    }
    for (int32_t k = 0; k < deviceChannels && k < 9; ++k) applied[k] = reached[k];
}

void MixDevice(ALCdevice_struct* device, void* output, int32_t frames, bool spatialise)
{
    ALCcontext* context = dvalcGetCurrentContext();
    AudioMixer* mixer = AudioMixer_Get();
    if (context == nullptr || mixer == nullptr || mixer->MainBus() == nullptr || frames <= 0) return;
    DVAL_MutexLock busLock(mixer->Lock());
    const int32_t devChannels = dvalFormatChannels(device->format);
    const int32_t devBytes = dvalFormatSampleBytes(device->format);
    {
        DVAL_MutexLock sourceLock(context->lock);
        for (ALsource* source : context->sources)
            if (source->state != AL_INITIAL && source->state != AL_STOPPED) BufferNewData(source);

        int32_t widest = 0;
        for (const ALsource* source : context->playing)
            if (MixedBy(source, device) && source->currentBuffer != nullptr)
                widest = std::max(widest, dvalFormatChannels(source->currentBuffer->format));
        mixer->PrepareBuffers(widest, devChannels, frames);
        float* scratch = mixer->ScratchA().Data();

        const int64_t lastMix = Mixer_GetLastMixTime();
        for (ALsource* source : context->playing) {
            if (!MixedBy(source, device)) continue;
            if (source->bus == nullptr) source->bus = mixer->MainBus();
            float* destination = source->bus->MixBuffer().Data();
            const ALbuffer* buffer = source->currentBuffer;
            if (buffer == nullptr || destination == nullptr) continue;

            int32_t n = frames;
            source->framesToAdvance = 0;
            if (source->positionInData == 0 && lastMix > 0) {
                const int64_t offset = int64_t(double(source->startTime - lastMix) / 1e9 * double(device->frequency));
                if (offset > 0 && offset < frames) {
                    destination += offset * devChannels;
                    n = frames - int32_t(offset);
                    source->framesToAdvance = n;
                }
            }
            const bool first = source->firstMix;
            if (first) {
                source->gain = source->targetGain;
                source->CalcMixParams(context, device, source->targetGain, &source->previousGains, spatialise);
                source->firstMix = false;
            }
            MixGains target{};
            source->CalcMixParams(context, device, source->targetGain, &target, spatialise);

            const int32_t channels = dvalFormatChannels(buffer->format);
            const int32_t bytes = dvalFormatSampleBytes(buffer->format);
            const Reader reader = ReaderFor(channels, bytes);
            source->pitchFactor = target.pitchFactor; // also for a source without reader: it still advances
            if (reader == nullptr) {
                DVAL_Log(2, "no mixing function for %d source channels %d source bytes\n", channels, bytes);
                continue;
            }
            const int32_t produced = reader(scratch, n, buffer, source, device);
            float* applied = spatialise ? source->previousGains.gains : target.gains;
            MixChannels(device, channels, scratch, devChannels, destination, applied, target.gains, first ? 0 : n, 0,
                        std::min(n, produced));
            source->previousGains = target;
            source->gain = source->targetGain;
        }
    }

    AudioBuffer& accumulator = mixer->ScratchA();
    accumulator.Resize(devChannels, frames);
    if (accumulator.Data() != nullptr) {
        mixer->MixBuses(accumulator.Data(), devChannels, frames);
        if (output != nullptr)
            ConvertOutput(accumulator.Data(), output, size_t(devChannels) * size_t(frames), devBytes);
    }
    const int64_t now = DVAL_NowNanos();
    Mixer_SetLastMixTime(now);
    MixClock_Stamp(now, frames, device->frequency);
}

void AdvanceSources(ALCdevice_struct* device, int32_t frames)
{
    ALCcontext* context = dvalcGetCurrentContext();
    if (context == nullptr) return;
    DVAL_MutexLock lock(context->lock);
    // StopSource takes a source out of the playing set, so walk a copy of the list.
    const std::vector<ALsource*> all = context->sources;
    for (ALsource* source : all) {
        if (source->state == AL_STOPPING && source->gain == 0.0f) {
            context->StopSource(source);
            continue;
        }
        if (source->state != AL_PLAYING || source->currentBuffer == nullptr) continue;
        const int32_t n = source->framesToAdvance > 0 ? source->framesToAdvance : frames;
        source->framesToAdvance = 0;
        const uint32_t sum = uint32_t(n) * MixStep(source, source->currentBuffer, device) + source->positionFraction;
        const uint32_t advance = sum >> 14;
        source->positionInData += advance;
        source->positionFraction = sum & kFractionMask;
        for (;;) {
            const ALbuffer* buffer = source->currentBuffer;
            if (buffer == nullptr) break;
            uint32_t position = source->positionInData;
            if (WrapLoop(source, buffer, position - std::min(position, advance), position)) {
                source->positionInData = position;
                continue;
            }
            if (position < buffer->length) break;
            if (source->type != AL_STREAMING) {
                context->StopSource(source);
                break;
            }
            source->positionInData -= buffer->length;
            ALbuffer* next = buffer->queueNext;
            source->currentBuffer = next;
            ++source->processed;
            source->UnqueueProcessed(context);
            if (next != nullptr) continue;
            BufferQueue* queue = source->streamQueue;
            if (queue == nullptr || (queue->GetFlags() & (StreamEnded | DecoderReleased)) != 0) {
                context->StopSource(source);
            } else {
                ++source->processed;
                source->UnqueueProcessed(context);
                source->EnterWaiting(context);
            }
            break;
        }
    }
    if (!context->stopped.empty())
        if (SoundEndQueue* ends = SoundEndQueue_Get()) ends->SourcesEnded(context->stopped);
}
