// Setting a builtin's result value (whatever it held is released first).
#pragma once

#include "script/array.h"
#include "script/value.h"

inline void Result_SetNumber(RValue& result, double d)
{
    RValue_Free(&result);
    RValue_InitReal(&result, d);
}

inline void Result_SetBool(RValue& result, bool b)
{
    RValue_Free(&result);
    RValue_InitBool(&result, b);
}

// A new empty array owned by the current owner stamp.
inline RValueArray* Result_NewArray(RValue& result)
{
    RValue_Free(&result);
    RValueArray* a = Array_New();
    a->ownerStamp = Array_OwnerStamp;
    result.arr = a;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    return a;
}
