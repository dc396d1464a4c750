// The script value of one pixel read back from a render target, by the
// target's surface format.
// Invariant: the caller's value is always left initialised (0 when the format
// gives no value).
#pragma once

#include <cstdint>

struct RValue;

// 8-bit formats give a number (rgba8unorm: the colour with alpha in the top
// byte); float formats give an array of four reals ([r, 0, 0, 0] for the
// one-channel ones). Null data gives 0. Returns -1 (value 0) for a format
// that has no value, else 0.
int32_t PixelToValue(RValue* out, const void* pixel, int32_t format);
