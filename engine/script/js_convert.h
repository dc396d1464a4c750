// Conversions of the JS-style runtime objects.
#pragma once

#include "script/value.h"

// Status of the JS-style conversions.
enum : int { JS_STATUS_DONE = 0, JS_STATUS_FAILED = 1, JS_STATUS_UNWINDING = 2 };

// dst (raw storage) := value as a number: a real, or an int64 for hexadecimal text
// that does not fit in 32 bits (or any hexadecimal text with hexAsInt64).
int JS_ToNumber(RValue* dst, const RValue* value, bool hexAsInt64);

// Hints of JS_ToPrimitive: 0 number, 1 text.
enum : int { JS_HINT_NUMBER = 0, JS_HINT_STRING = 1 };

// dst (raw storage) := value as a primitive; objects run "valueOf" / "toString"
// (hint 1 asks for text first).
int JS_ToPrimitive(RValue* dst, const RValue* value, int hint);
// dst (raw storage) := value as a string value.
int JS_ToString(RValue* dst, const RValue* value);
