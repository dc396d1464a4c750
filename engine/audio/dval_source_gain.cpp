// Per-mix gains of a source: distance model, cone, minimum and listener gain, Doppler pitch and
// panning over the device's 512-direction table. Runs on the mixing thread under the context
// lock; reads only, allocates nothing.
#include <cmath>

#include "audio/dval_context.h"
#include "audio/dval_device.h"
#include "audio/dval_source.h"

namespace {

double Dot3(const float* a, const float* b) { return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]; }

void Cross3(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Turns a world vector into listener space: x right, y up, z backwards.
void ToListener(const float* right, const float* up, const float* at, const float* v, float* out)
{
    out[0] = float(Dot3(right, v));
    out[1] = float(Dot3(up, v));
    out[2] = float(-Dot3(at, v));
}

double Attenuation(uint32_t model, double distance, double ref, double max, double rf)
{
    const double clamped = std::min(max, std::max(ref, distance));
    switch (model) {
    case AL_INVERSE_DISTANCE_CLAMPED:
        if (max < ref) return 1.0;
        distance = clamped;
        [[fallthrough]];
    case AL_INVERSE_DISTANCE: {
        const double divisor = ref + rf * (distance - ref);
        if (ref <= 0.0 || divisor <= 0.0) return 1.0;
        return ref / divisor;
    }
    case AL_LINEAR_DISTANCE_CLAMPED:
        if (max < ref) return 1.0;
        distance = clamped;
        [[fallthrough]];
    case AL_LINEAR_DISTANCE:
        if (max == ref) return 1.0;
        return 1.0 - rf * (std::min(max, distance) - ref) / (max - ref);
    case AL_EXPONENT_DISTANCE_CLAMPED:
        if (max < ref) return 1.0;
        distance = clamped;
        [[fallthrough]];
    case AL_EXPONENT_DISTANCE:
        if (distance <= 0.0 || ref <= 0.0) return 1.0;
        return std::pow(distance / ref, -rf);
    case DVAL_INVERSE_DISTANCE_FADED: {
        const double divisor = ref + rf * (clamped - ref);
        if (max <= ref || ref <= 0.0 || divisor <= 0.0) return 1.0;
        return std::pow((max - clamped) / (max - ref), clamped / max) * ref / divisor;
    }
    case DVAL_EXPONENT_DISTANCE_FADED:
        if (max <= ref || ref <= 0.0) return 1.0;
        return std::pow((max - clamped) / (max - ref), clamped / max) * std::pow(clamped / ref, -rf);
    default: return 1.0;
    }
}

} // namespace

float Vector3_Normalize(float* v)
{
    const double length = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    if (length == 0.0) return 0.0f;
    for (int i = 0; i < 3; ++i) v[i] = float(v[i] / length);
    return float(1.0 / length);
}

int32_t PanIndexFromDirection(float forward, float right)
{
    const float s = std::fabs(forward) + std::fabs(right);
    int32_t row = s > 0.0f ? int32_t(std::fabs(right) * 128.0f / s + 0.5f) : 0;
    if (forward < 0.0f) row = 256 - row;
    if (right < 0.0f) row = 512 - row;
    return ((row % 512) + 512) % 512;
}

void ALsource::CalcMixParams(const ALCcontext* context, const ALCdevice_struct* device, float g, MixGains* out,
                             bool spatialise) const
{
    const float D = dopplerFactor * context->dopplerFactor;
    float p[3], v[3], w[3], dir[3];
    if (relative) {
        for (int i = 0; i < 3; ++i) {
            p[i] = position[i];
            v[i] = velocity[i];
            w[i] = 0.0f;
            dir[i] = direction[i];
        }
    } else {
        float at[3] = {context->listenerLookAt[0], context->listenerLookAt[1], context->listenerLookAt[2]};
        float up[3] = {context->listenerUp[0], context->listenerUp[1], context->listenerUp[2]};
        Vector3_Normalize(at);
        Vector3_Normalize(up);
        float right[3];
        Cross3(at, up, right);
        Vector3_Normalize(right);
        float q[3];
        for (int i = 0; i < 3; ++i) q[i] = position[i] - context->listenerPosition[i];
        ToListener(right, up, at, q, p);
        ToListener(right, up, at, direction, dir);
        ToListener(right, up, at, velocity, v);
        ToListener(right, up, at, context->listenerVelocity, w);
    }
    float sl[3] = {-p[0], -p[1], -p[2]};
    Vector3_Normalize(sl);
    Vector3_Normalize(dir);
    const double distance = std::sqrt(Dot3(p, p));

    double att = Attenuation(distanceModel, distance, referenceDistance, maxDistance, rolloffFactor) * g;

    double cone = 1.0;
    const double cosine = std::max(-1.0, std::min(1.0, Dot3(sl, dir)));
    const double angle = std::acos(cosine) * 180.0 / 3.1415927;
    const double inner = coneInnerAngle, outer = coneOuterAngle;
    if (angle >= inner && angle <= outer) {
        if (outer > inner) cone = 1.0 + (double(coneOuterGain) - 1.0) * (angle - inner) / (outer - inner);
    } else if (angle > outer) {
        cone = coneOuterGain;
    }

    const float P = float(std::max(double(minGain), att * cone) * context->listenerGain);
    const int32_t N = std::max(1, std::min(9, device->outputChannels));
    for (float& gain : out->gains) gain = 0.0f;
    if (panningOff) {
        out->pitchFactor = 1.0f;
        for (int32_t i = 0; i < N; ++i) out->gains[i] = P;
        return;
    }

    if (D != 0.0f) {
        const double c = double(context->speedOfSound) * context->dopplerVelocity;
        const double vmax = c / D;
        auto limit = [vmax](double speed) {
            if (speed >= vmax) return vmax - 1.0;
            if (speed <= -vmax) return 1.0 - vmax;
            return speed;
        };
        const double vs = limit(Dot3(sl, v));
        const double vl = limit(Dot3(sl, w));
        out->pitchFactor = float((c - D * vl) / (c - D * vs));
    } else {
        out->pitchFactor = 1.0f;
    }

    const double m = std::max(double(referenceDistance), distance);
    double x = p[0], z = p[2];
    if (m > 0.0) {
        x /= m;
        z /= m;
    }
    const int32_t row = PanIndexFromDirection(float(-z), float(x));
    const double k = std::sqrt(x * x + z * z);
    const double even = (1.0 - k) / std::sqrt(double(N));
    for (int32_t i = 0; i < N; ++i) {
        const int32_t speaker = device->channelOrder[i];
        if (spatialise && speaker != kSpeakerLowFrequency && speaker >= 0 && speaker < 9)
            out->gains[i] = float((k * device->panningTable[row][speaker] + even) * P);
        else
            out->gains[i] = P;
    }
}
