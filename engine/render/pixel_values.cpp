// Pixel values (see pixel_values.h).
#include "render/pixel_values.h"

#include <cmath>
#include <cstring>

#include "render/surfaces.h"
#include "script/array.h"
#include "script/value.h"

namespace {

float HalfToFloat(uint16_t h)
{
    const int32_t exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    const float sign = (h & 0x8000) ? -1.0f : 1.0f;
    if (exponent == 0) return sign * std::ldexp(float(mantissa), -24);
    if (exponent == 31) return mantissa ? NAN : sign * INFINITY;
    return sign * std::ldexp(float(mantissa | 0x400), exponent - 25);
}

template <typename T> T Read(const void* data, int32_t index)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(data) + size_t(index) * sizeof(T), sizeof(T));
    return value;
}

} // namespace

int32_t PixelToValue(RValue* out, const void* pixel, int32_t format)
{
    RValue_InitReal(out, 0.0);
    if (pixel == nullptr) return 0;
    switch (format) {
    case kSurfaceRGBA8: RValue_InitReal(out, double(Read<uint32_t>(pixel, 0))); return 0;
    case kSurfaceRGBA4: {
        const uint16_t v = Read<uint16_t>(pixel, 0);
        const auto channel = [v](int shift) { return uint32_t(((v >> shift) & 0xF) * 255 / 15); };
        RValue_InitReal(out, double(channel(8) | channel(4) << 8 | channel(0) << 16 | channel(12) << 24));
        return 0;
    }
    case kSurfaceR8: RValue_InitReal(out, double(Read<uint8_t>(pixel, 0))); return 0;
    case kSurfaceRG8: RValue_InitReal(out, double(Read<uint16_t>(pixel, 0))); return 0;
    case kSurfaceR16Float:
        Array_FromReals(out, 4, double(HalfToFloat(Read<uint16_t>(pixel, 0))), 0.0, 0.0, 0.0);
        return 0;
    case kSurfaceR32Float: Array_FromReals(out, 4, double(Read<float>(pixel, 0)), 0.0, 0.0, 0.0); return 0;
    case kSurfaceRGBA16Float:
        Array_FromReals(out, 4, double(HalfToFloat(Read<uint16_t>(pixel, 0))),
                        double(HalfToFloat(Read<uint16_t>(pixel, 1))), double(HalfToFloat(Read<uint16_t>(pixel, 2))),
                        double(HalfToFloat(Read<uint16_t>(pixel, 3))));
        return 0;
    case kSurfaceRGBA32Float:
        Array_FromReals(out, 4, double(Read<float>(pixel, 0)), double(Read<float>(pixel, 1)),
                        double(Read<float>(pixel, 2)), double(Read<float>(pixel, 3)));
        return 0;
    default: return -1;
    }
}
