// What every audio effect shares: ids from one counter, the bypass rule, parameter tables with
// clamping, the one-pole gain smoother and the 720-frame ramp, creation by type, and the sample
// buffers. Effects are shared objects: the mixer's table and every bus slot hold strong
// references. Process runs on the mixing thread while the main thread may set parameters, so
// every parameter a setter writes is an atomic value, and ramps and jumps are started by Process
// from the latest request: no block ever sees a half-written setting.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

enum AudioEffectType : int32_t {
    Bitcrusher = 0,
    Delay = 1,
    Gain = 2,
    HPF2 = 3,
    LPF2 = 4,
    Reverb1 = 5,
    Tremolo = 6,
    PeakEQ = 7,
    HiShelf = 8,
    LoShelf = 9,
    EQ = 10,
    Compressor = 11,
};

struct AudioParamDesc {
    const char* name;
    double minimum;
    double maximum;
    double defaultValue;
    bool integral;
};

// Clamps to the row (NaN becomes the minimum); integral rows truncate toward zero.
double AudioParam_Clamp(const AudioParamDesc& row, double value);

// Sample rate in the low 32 bits, channel count in the high 32 bits.
using AudioDeviceFormat = uint64_t;
inline int32_t DeviceFormat_Rate(AudioDeviceFormat format) { return int32_t(uint32_t(format)); }
inline int32_t DeviceFormat_Channels(AudioDeviceFormat format) { return int32_t(format >> 32); }
inline AudioDeviceFormat DeviceFormat_Make(int32_t channels, int32_t rate)
{
    return AudioDeviceFormat(uint32_t(channels)) << 32 | uint32_t(rate);
}

class DeviceDependent {
public:
    virtual void OnDeviceFormat(const AudioDeviceFormat* format) = 0;

protected:
    ~DeviceDependent() = default;
};

class AudioEffect : public DeviceDependent {
public:
    AudioEffect();
    virtual ~AudioEffect() = default;
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    virtual void Process(float* samples, int32_t channels, int32_t frames) = 0;
    virtual void SetParams(int32_t index, double value) = 0;

    // Bypasses when the value clamped to [0, 1] is not 0 (NaN does not bypass).
    void SetBypass(double value);
    bool Bypassed() const { return m_bypass.load(std::memory_order_relaxed); }
    int32_t Id() const { return m_id; }
    virtual AudioEffectType Type() const = 0;

    // A new effect of the type from one value per parameter row; empty for a type outside 0-11.
    static std::shared_ptr<AudioEffect> Create(int32_t type, const double* params, const AudioDeviceFormat* format);
    // The parameter table of a type (row 0 is "bypass"); null outside 0-11.
    static const AudioParamDesc* ParamTable(int32_t type, int32_t* rows);

private:
    int32_t m_id;
    std::atomic<bool> m_bypass{false};
};

// The next effect id (the counter is never reset).
int32_t AudioEffect_PeekNextId();

// A value that glides toward its target once per frame: s = (1 - a) t + a s.
struct SmoothedValue {
    static constexpr double kA = 0.9741597840043463;
    std::atomic<double> target{0.0};
    double current = 0.0;
    // Asks Process to take the target at once on its next frame.
    std::atomic<bool> jump{false};

    void Init(double value)
    {
        target.store(value, std::memory_order_relaxed);
        current = value;
    }
    double Next()
    {
        const double t = target.load(std::memory_order_relaxed);
        if (jump.load(std::memory_order_relaxed) && jump.exchange(false, std::memory_order_acq_rel)) current = t;
        current = (1.0 - kA) * t + kA * current;
        return current;
    }
};

// A value that moves linearly to a new target over 720 frames. Setters post the request; the
// ramp itself belongs to Process.
struct LinearRamp {
    static constexpr int32_t kLength = 720;
    float target = 0.0f;
    float current = 0.0f;
    float step = 0.0f;
    int32_t remaining = 0;
    int32_t length = kLength;
    std::atomic<float> requested{0.0f};
    std::atomic<uint32_t> requests{0};
    uint32_t seen = 0;

    void Init(float value)
    {
        target = current = value;
        requested.store(value, std::memory_order_relaxed);
    }
    void Request(float value)
    {
        requested.store(value, std::memory_order_relaxed);
        requests.fetch_add(1, std::memory_order_release);
    }
    float Next()
    {
        const uint32_t n = requests.load(std::memory_order_acquire);
        if (n != seen) {
            seen = n;
            target = requested.load(std::memory_order_relaxed);
            remaining = length;
            step = float((double(target) - double(current)) / double(length));
        }
        if (remaining <= 0) {
            current = target;
            step = 0.0f;
            remaining = 0;
        } else {
            --remaining;
            current += step;
        }
        return current;
    }
    // The value a reader sees: the last requested one.
    float Requested() const { return requested.load(std::memory_order_relaxed); }
};

// Interleaved 32-bit float samples; every resize clears, storage grows only past its capacity.
class AudioBuffer {
public:
    AudioBuffer() = default;
    virtual ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    virtual void Resize(int32_t channels, int32_t frames);
    float* Data() const { return m_data; }
    int32_t Channels() const { return m_channels; }
    int32_t Frames() const { return m_frames; }
    int32_t CapacityChannels() const { return m_capacityChannels; }
    int32_t CapacityFrames() const { return m_capacityFrames; }
    float GetSample(int32_t channel, int32_t frame) const;
    void SetSample(int32_t channel, int32_t frame, float value);

private:
    float* m_data = nullptr;
    int32_t m_capacityChannels = 0;
    int32_t m_capacityFrames = 0;
    int32_t m_channels = 0;
    int32_t m_frames = 0;
};

// The delay memory with one write position per channel.
class DelayLine : public AudioBuffer {
public:
    ~DelayLine() override;
    void Resize(int32_t channels, int32_t frames) override;
    int32_t* positions = nullptr;
};
