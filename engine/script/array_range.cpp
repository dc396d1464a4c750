#include "script/array_range.h"

#include <algorithm>
#include <cmath>

#include "script/args.h"
#include "script/errors.h"

bool Array_ResolveRange(const char* name, int32_t length, int32_t argc, const RValue* args, int32_t offsetIndex,
                        ArrayRange* range, bool warn)
{
    const double L = length;
    const double b = argc > offsetIndex ? Arg_GetReal(args, offsetIndex) : 0.0;
    double c = argc > offsetIndex + 1 ? Arg_GetReal(args, offsetIndex + 1) : L;
    range->start = 0;
    range->step = 1;
    range->count = 0;
    if (b != 0 && (b < -L || b >= L)) {
        if (warn) Code_Warning("%s :: index is not within the array bounds.\n", name);
        return false;
    }
    if (length == 0) return false;
    const double s = std::trunc(b >= 0 ? std::min(b, L - 1) : std::max(b + L, 0.0));
    double room = L - s;
    if (!(c >= 0)) {
        range->step = -1;
        room = s + 1;
        c = -c;
    }
    const double n = std::trunc(std::min(c, room));
    range->start = int32_t(s);
    range->count = n > 0 ? int32_t(n) : 0;
    return range->count > 0;
}
