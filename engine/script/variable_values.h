// Small conversions the builtin-variable bodies of every area share: numbers and flags read
// the way the runtime reads them, and results made as the table's getters answer them.
#pragma once

#include <cmath>
#include <cstdint>

#include "script/conversions.h"
#include "script/string.h"
#include "script/value.h"

namespace variable_values {

inline double Number(const RValue* value) { return RValue_ToRealFast(value); }
inline int32_t Nearest(double d) { return Real_TruncateToInt32(std::nearbyint(d)); }
inline int32_t NearestOf(const RValue* value) { return Nearest(Number(value)); }
inline bool FlagOf(const RValue* value) { return NearestOf(value) > 0.5; }

inline bool Real(RValue* out, double d)
{
    RValue_InitReal(out, d);
    return true;
}
inline bool GlobalsText(RValue* out, const char* text)
{
    RValue_InitStringCopy(out, text ? text : "");
    return true;
}
inline bool Ref(RValue* out, int32_t type, int32_t index)
{
    RValue_InitRef(out, type, uint32_t(index));
    return true;
}
// A string value's text, or null for other kinds.
inline const char* StringOf(const RValue* value)
{
    return value->Kind() == VALUE_STRING ? RValue_StringText(value) : nullptr;
}
// A value sharing a caption holder (the empty text before the game made them).
inline bool SharedText(RValueString* holder, RValue* out)
{
    if (!holder) return GlobalsText(out, "");
    String_AddRef(holder);
    out->str = holder;
    out->flags = 0;
    out->kind = VALUE_STRING;
    return true;
}

} // namespace variable_values
