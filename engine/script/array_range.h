// The offset/length range over an array that the array builtins and the
// joining string builtins share.
#pragma once

#include <cstdint>

#include "script/value.h"

struct ArrayRange {
    int32_t start; // first index visited
    int32_t step;  // +1 or -1
    int32_t count; // elements visited; 0 for an empty range
    int32_t IndexAt(int32_t k) const { return start + k * step; }
    int32_t Lowest() const { return step > 0 ? start : start - count + 1; }
};

// Reads the offset (args[offsetIndex], default 0) and length (next argument,
// default length) for an array of `length` elements. A refused offset prints
// "<name> :: index is not within the array bounds.\n" when warn is set.
// False when the builtin should end with its default result.
bool Array_ResolveRange(const char* name, int32_t length, int32_t argc, const RValue* args, int32_t offsetIndex,
                        ArrayRange* range, bool warn = true);
