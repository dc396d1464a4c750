// Colour conversions. The multiply keeps its mixed precision (red through a
// double, green and blue by integer division): particle colours depend on it.
#include "render/colour.h"

namespace {

float Clamp255(double value)
{
    if (!(value > 0.0)) return 0.0f;
    return value > 255.0 ? 255.0f : float(value);
}

uint32_t ChannelByte(double channel)
{
    const double scaled = channel * 255.0 + 0.5;
    if (scaled < 0.0) return 0;
    const int32_t whole = int32_t(scaled);
    return whole > 254 ? 255u : uint32_t(whole);
}

} // namespace

ColourHSV Colour_HSV(double h, double s, double v) { return ColourHSV{Clamp255(h), Clamp255(s), Clamp255(v)}; }

uint32_t Colour_HSVToRGB(const ColourHSV& hsv)
{
    double hue = double(hsv.h) * 360.0 / 255.0;
    if (hue >= 360.0) hue = 0.0;
    const double saturation = double(hsv.s) / 255.0;
    const double value = double(hsv.v) / 255.0;
    double red = value, green = value, blue = value;
    if (saturation != 0.0) {
        const int32_t sector = int32_t(hue / 60.0);
        const double f = hue / 60.0 - sector;
        const double p = value * (1.0 - saturation);
        const double q = value * (1.0 - f * saturation);
        const double t = value * (1.0 - (1.0 - f) * saturation);
        switch (sector) {
        case 0: red = value, green = t, blue = p; break;
        case 1: red = q, green = value, blue = p; break;
        case 2: red = p, green = value, blue = t; break;
        case 3: red = p, green = q, blue = value; break;
        case 4: red = t, green = p, blue = value; break;
        default: red = value, green = p, blue = q; break;
        }
    }
    return ChannelByte(red) | ChannelByte(green) << 8 | ChannelByte(blue) << 16;
}

uint32_t Colour_Multiply(uint32_t a, uint32_t b)
{
    const uint32_t red = uint32_t(double(a & 0xFF) * double(b & 0xFF) / 255.0);
    const uint32_t green = ((a >> 8) & 0xFF) * ((b >> 8) & 0xFF) / 255;
    const uint32_t blue = ((a >> 16) & 0xFF) * ((b >> 16) & 0xFF) / 255;
    return red | green << 8 | blue << 16;
}

void Colour_ByteTriple(uint8_t out[3], uint8_t red, uint8_t green, uint8_t blue)
{
    out[0] = blue;
    out[1] = green;
    out[2] = red;
}

uint32_t Colour_FromByteTriple(const uint8_t triple[3])
{
    return uint32_t(triple[0]) * 65536u + uint32_t(triple[1]) * 256u + uint32_t(triple[2]);
}
