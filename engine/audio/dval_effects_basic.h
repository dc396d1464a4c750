// The gain, bitcrusher and delay effects, and the pass-through stand-in of the kinds whose
// processing is not written yet (their audio goes through unchanged).
#pragma once

#include <memory>

#include "audio/dval_effect.h"

class GainEffect final : public AudioEffect {
public:
    static const AudioParamDesc kParams[2];

    explicit GainEffect(const double* params);
    // The gain stage of a bus: gain 1, not bypassed.
    GainEffect();

    void Process(float* samples, int32_t channels, int32_t frames) override;
    void SetParams(int32_t index, double value) override;
    void OnDeviceFormat(const AudioDeviceFormat*) override {}
    AudioEffectType Type() const override { return Gain; }

    // Clamped, and taken by the next frame at once (no glide).
    void SetGain(double gain);
    double GetGain() const { return m_gain.target.load(std::memory_order_relaxed); }

private:
    SmoothedValue m_gain;
};

class BitcrusherEffect final : public AudioEffect {
public:
    static const AudioParamDesc kParams[5];

    explicit BitcrusherEffect(const double* params);
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void SetParams(int32_t index, double value) override;
    void OnDeviceFormat(const AudioDeviceFormat*) override {}
    AudioEffectType Type() const override { return Bitcrusher; }

private:
    SmoothedValue m_gain;
    std::atomic<int32_t> m_factor{20};
    std::atomic<int32_t> m_resolution{8};
    LinearRamp m_mix;
    double m_held[8] = {};
    int32_t m_holdCounter = 0;
};

class DelayEffect final : public AudioEffect {
public:
    static const AudioParamDesc kParams[4];

    DelayEffect(const double* params, const AudioDeviceFormat* format);
    void Process(float* samples, int32_t channels, int32_t frames) override;
    void SetParams(int32_t index, double value) override;
    void OnDeviceFormat(const AudioDeviceFormat* format) override;
    AudioEffectType Type() const override { return Delay; }
    const DelayLine& Line() const { return m_line; }

private:
    void SizeLine(const AudioDeviceFormat* format);

    LinearRamp m_time;
    LinearRamp m_feedback;
    LinearRamp m_mix;
    DelayLine m_line;
    int32_t m_sampleRate = 0;
};

// A kind whose processing comes later: it takes its bypass and passes the audio through.
class PassThroughEffect : public AudioEffect {
public:
    PassThroughEffect(AudioEffectType type, const double* params);
    void Process(float*, int32_t, int32_t) override {}
    void SetParams(int32_t index, double value) override;
    void OnDeviceFormat(const AudioDeviceFormat*) override {}
    AudioEffectType Type() const override { return m_type; }

private:
    AudioEffectType m_type;
};

// The EQ: eight bands held as weak references (locut, loshelf, eq1-eq4, hishelf, hicut).
class EQEffect final : public PassThroughEffect {
public:
    explicit EQEffect(const double* params) : PassThroughEffect(EQ, params) {}
    void SetSubEffect(int32_t slot, const std::shared_ptr<AudioEffect>& effect);
    std::shared_ptr<AudioEffect> GetSubEffect(int32_t slot) const;

private:
    std::weak_ptr<AudioEffect> m_bands[8];
};
