// Conversions on the engine's 24-bit colours: red in the low byte, green in
// the middle byte, blue in the high byte (BGR order, as every colour builtin
// takes them). Results always stay within 0..0xFFFFFF.
#pragma once

#include <cstdint>

struct ColourHSV {
    float h = 0, s = 0, v = 0; // each 0..255
};

// The three values as floats, each clamped to 0..255.
ColourHSV Colour_HSV(double h, double s, double v);
// Hue 0..255 spans the full circle; a channel rounds to nearest.
uint32_t Colour_HSVToRGB(const ColourHSV& hsv);
// Per channel a x b / 255.
uint32_t Colour_Multiply(uint32_t a, uint32_t b);
// Stores blue, green, red in that byte order.
void Colour_ByteTriple(uint8_t out[3], uint8_t red, uint8_t green, uint8_t blue);
// The colour of a triple made by Colour_ByteTriple.
uint32_t Colour_FromByteTriple(const uint8_t triple[3]);
