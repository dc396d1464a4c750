// The effect base, its factory and the sample buffers.
#include "audio/dval_effect.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "audio/dval_effects_basic.h"
#include "audio/dval_platform.h"

namespace {

// Main thread only, like effect creation.
int32_t g_effectCounter = 0;

// The bypass row alone: the table of a kind whose processing comes later.
const AudioParamDesc kBypassOnly[1] = {{"bypass", 0.0, 1.0, 0.0, true}};

} // namespace

double AudioParam_Clamp(const AudioParamDesc& row, double value)
{
    if (value > row.maximum) value = row.maximum;
    if (!(value > row.minimum)) value = row.minimum;
    if (row.integral) value = std::trunc(value);
    return value;
}

AudioEffect::AudioEffect() : m_id(g_effectCounter++) {}

int32_t AudioEffect_PeekNextId() { return g_effectCounter; }

void AudioEffect::SetBypass(double value)
{
    if (value > 1.0) value = 1.0;
    if (!(value > 0.0)) value = 0.0;
    m_bypass.store(value != 0.0, std::memory_order_relaxed);
}

const AudioParamDesc* AudioEffect::ParamTable(int32_t type, int32_t* rows)
{
    switch (type) {
    case Bitcrusher: *rows = 5; return BitcrusherEffect::kParams;
    case Delay: *rows = 4; return DelayEffect::kParams;
    case Gain: *rows = 2; return GainEffect::kParams;
    default:
        if (type < 0 || type > Compressor) {
            *rows = 0;
            return nullptr;
        }
        *rows = 1;
        return kBypassOnly;
    }
}

std::shared_ptr<AudioEffect> AudioEffect::Create(int32_t type, const double* params, const AudioDeviceFormat* format)
{
    switch (type) {
    case Bitcrusher: return std::make_shared<BitcrusherEffect>(params);
    case Delay: return std::make_shared<DelayEffect>(params, format);
    case Gain: return std::make_shared<GainEffect>(params);
    case EQ: return std::make_shared<EQEffect>(params);
    default:
        if (type < 0 || type > Compressor) return nullptr;
        return std::make_shared<PassThroughEffect>(AudioEffectType(type), params);
    }
}

PassThroughEffect::PassThroughEffect(AudioEffectType type, const double* params) : m_type(type)
{
    if (params != nullptr) SetBypass(params[0]);
}

void PassThroughEffect::SetParams(int32_t index, double value)
{
    if (index == 0) SetBypass(value);
}

void EQEffect::SetSubEffect(int32_t slot, const std::shared_ptr<AudioEffect>& effect)
{
    if (slot >= 0 && slot < 8) m_bands[slot] = effect;
}

std::shared_ptr<AudioEffect> EQEffect::GetSubEffect(int32_t slot) const
{
    return slot >= 0 && slot < 8 ? m_bands[slot].lock() : nullptr;
}

AudioBuffer::~AudioBuffer() { DVAL_Free(m_data); }

void AudioBuffer::Resize(int32_t channels, int32_t frames)
{
    const int32_t c = std::max(channels, 1);
    const int32_t f = std::max(frames, 1);
    if (m_capacityChannels < c || m_capacityFrames < f) {
        DVAL_Free(m_data);
        m_data = static_cast<float*>(DVAL_Alloc(size_t(c) * size_t(f) * sizeof(float)));
        m_capacityChannels = c;
        m_capacityFrames = f;
    }
    m_channels = c;
    m_frames = f;
    if (m_data != nullptr) std::memset(m_data, 0, size_t(c) * size_t(f) * sizeof(float));
}

float AudioBuffer::GetSample(int32_t channel, int32_t frame) const
{
    if (channel < 0 || channel >= m_channels || frame < 0 || frame >= m_frames || m_data == nullptr) return 0.0f;
    return m_data[channel + frame * m_channels];
}

void AudioBuffer::SetSample(int32_t channel, int32_t frame, float value)
{
    if (channel < 0 || channel >= m_channels || frame < 0 || frame >= m_frames || m_data == nullptr) return;
    m_data[channel + frame * m_channels] = value;
}

DelayLine::~DelayLine() { DVAL_Free(positions); }

void DelayLine::Resize(int32_t channels, int32_t frames)
{
    const int32_t n = std::max(channels, 1);
    if (positions == nullptr) {
        positions = static_cast<int32_t*>(DVAL_Alloc(size_t(n) * sizeof(int32_t)));
    } else if (CapacityChannels() < n) {
        DVAL_Free(positions);
        positions = static_cast<int32_t*>(DVAL_Alloc(size_t(n) * sizeof(int32_t)));
    }
    AudioBuffer::Resize(n, std::max(frames, 1));
}
