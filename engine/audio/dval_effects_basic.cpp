// Gain, bitcrusher and delay. Arithmetic in double; stored samples rounded to float.
#include "audio/dval_effects_basic.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

double ParamAt(const double* params, const AudioParamDesc* table, int32_t row)
{
    return AudioParam_Clamp(table[row], params != nullptr ? params[row] : table[row].defaultValue);
}

} // namespace

const AudioParamDesc GainEffect::kParams[2] = {
    {"bypass", 0.0, 1.0, 0.0, true},
    {"gain", 0.0, DBL_MAX, 0.5, false},
};

GainEffect::GainEffect(const double* params)
{
    if (params != nullptr) SetBypass(params[0]);
    m_gain.Init(ParamAt(params, kParams, 1));
}

GainEffect::GainEffect() { m_gain.Init(1.0); }

void GainEffect::SetGain(double gain)
{
    m_gain.target.store(AudioParam_Clamp(kParams[1], gain), std::memory_order_relaxed);
    m_gain.jump.store(true, std::memory_order_release);
}

void GainEffect::SetParams(int32_t index, double value)
{
    if (index == 0)
        SetBypass(value);
    else if (index == 1)
        SetGain(value);
}

void GainEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    for (int32_t f = 0; f < frames; ++f) {
        const double g = m_gain.Next();
        if (Bypassed()) continue;
        float* frame = samples + size_t(f) * size_t(channels);
        for (int32_t c = 0; c < channels; ++c) frame[c] = float(frame[c] * g);
    }
}

const AudioParamDesc BitcrusherEffect::kParams[5] = {
    {"bypass", 0.0, 1.0, 0.0, true},      {"gain", 0.0, DBL_MAX, 1.0, false}, {"factor", 1.0, 100.0, 20.0, true},
    {"resolution", 2.0, 16.0, 8.0, true}, {"mix", 0.0, 1.0, 0.8, false},
};

BitcrusherEffect::BitcrusherEffect(const double* params)
{
    if (params != nullptr) SetBypass(params[0]);
    m_gain.Init(ParamAt(params, kParams, 1));
    m_factor.store(int32_t(ParamAt(params, kParams, 2)), std::memory_order_relaxed);
    m_resolution.store(int32_t(ParamAt(params, kParams, 3)), std::memory_order_relaxed);
    m_mix.Init(float(ParamAt(params, kParams, 4)));
}

void BitcrusherEffect::SetParams(int32_t index, double value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_gain.target.store(AudioParam_Clamp(kParams[1], value), std::memory_order_relaxed); break;
    case 2: m_factor.store(int32_t(AudioParam_Clamp(kParams[2], value)), std::memory_order_relaxed); break;
    case 3: m_resolution.store(int32_t(AudioParam_Clamp(kParams[3], value)), std::memory_order_relaxed); break;
    case 4: m_mix.Request(float(AudioParam_Clamp(kParams[4], value))); break;
    default: break;
    }
}

void BitcrusherEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    const int32_t used = std::min(channels, 8);
    int32_t resolution = -1;
    double q = 0.0;
    for (int32_t f = 0; f < frames; ++f) {
        const double g = m_gain.Next();
        const double m = m_mix.Next();
        const int32_t r = m_resolution.load(std::memory_order_relaxed);
        if (r != resolution) {
            resolution = r;
            q = std::ldexp(1.0, r - 1);
        }
        const bool bypassed = Bypassed();
        float* frame = samples + size_t(f) * size_t(channels);
        for (int32_t c = 0; c < used; ++c) {
            float& x = frame[c];
            if (m_holdCounter == 0) {
                double v = double(x) * g;
                if (v > 1.0) v = 1.0;
                if (v < -1.0) v = -1.0;
                m_held[c] = v;
            }
            if (!bypassed) {
                const double d = m_held[c] > 0.0 ? q - 1.0 : q;
                m_held[c] = std::round(m_held[c] * d) / d;
                x = float((1.0 - m) * double(x));
                x = float(m * m_held[c] + double(x));
            }
        }
        const int32_t factor = std::max(1, m_factor.load(std::memory_order_relaxed));
        m_holdCounter = (m_holdCounter + 1) % factor;
    }
}

const AudioParamDesc DelayEffect::kParams[4] = {
    {"bypass", 0.0, 1.0, 0.0, true},
    {"time", 0.0, 5.0, 0.2, false},
    {"feedback", 0.0, 1.0, 0.5, false},
    {"mix", 0.0, 1.0, 0.35, false},
};

DelayEffect::DelayEffect(const double* params, const AudioDeviceFormat* format)
{
    if (params != nullptr) SetBypass(params[0]);
    m_time.Init(float(ParamAt(params, kParams, 1)));
    m_feedback.Init(float(ParamAt(params, kParams, 2)));
    m_mix.Init(float(ParamAt(params, kParams, 3)));
    SizeLine(format);
}

void DelayEffect::SizeLine(const AudioDeviceFormat* format)
{
    const AudioDeviceFormat f = format != nullptr ? *format : 0;
    const int32_t rate = DeviceFormat_Rate(f);
    m_line.Resize(DeviceFormat_Channels(f), 1 + int32_t(5.0f * float(rate)));
    m_sampleRate = rate;
}

void DelayEffect::OnDeviceFormat(const AudioDeviceFormat* format) { SizeLine(format); }

void DelayEffect::SetParams(int32_t index, double value)
{
    switch (index) {
    case 0: SetBypass(value); break;
    case 1: m_time.Request(float(AudioParam_Clamp(kParams[1], value))); break;
    case 2: m_feedback.Request(float(AudioParam_Clamp(kParams[2], value))); break;
    case 3: m_mix.Request(float(AudioParam_Clamp(kParams[3], value))); break;
    default: break;
    }
}

void DelayEffect::Process(float* samples, int32_t channels, int32_t frames)
{
    const int32_t N = m_line.Frames();
    const int32_t lineChannels = m_line.Channels();
    for (int32_t f = 0; f < frames; ++f) {
        const double T = m_time.Next();
        const double F = m_feedback.Next();
        const double M = m_mix.Next();
        const double w = Bypassed() ? 0.0 : M;
        float* frame = samples + size_t(f) * size_t(channels);
        for (int32_t c = 0; c < channels; ++c) {
            float& x = frame[c];
            // Channels past the line's read as silence and keep no position.
            int32_t p = c < lineChannels ? m_line.positions[c] : 0;
            const double D = double(m_sampleRate) * T;
            const int64_t n = int64_t(D);
            const double frac = D - double(n);
            int64_t r1 = int64_t(p) - n;
            int64_t r2 = int64_t(p) - n - 1;
            while (r1 < 0) r1 += N;
            while (r2 < 0) r2 += N;
            const float s1 = m_line.GetSample(c, int32_t(r1));
            const float s2 = m_line.GetSample(c, int32_t(r2));
            if (c < lineChannels) {
                p = (p + 1) % N;
                m_line.positions[c] = p;
            }
            const float y = float(double(s2 - s1) * frac + double(s1));
            m_line.SetSample(c, p, float(double(y) * F + double(x)));
            x = float(double(float(double(x) * (1.0 - w))) + double(y) * w);
        }
    }
}
