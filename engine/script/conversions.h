// Conversions of script values to C types, the text parsers behind them, kind
// names and value hashing. The value is never changed; failures raise through
// Code_RaiseError and give the documented fallback.
#pragma once

#include <cstdint>

#include "script/value.h"

// The low 32 bits of a payload, as a signed int.
inline int32_t Bits_Low32(uint64_t bits) { return int32_t(uint32_t(bits)); }

bool RValue_ToBool(const RValue* value);
double RValue_ToReal(const RValue* value);
inline double RValue_ToRealFast(const RValue* value)
{
    return value->Kind() == VALUE_REAL ? value->real : RValue_ToReal(value);
}
int32_t RValue_ToInt32(const RValue* value);
int64_t RValue_ToInt64(const RValue* value);
// A pointer's bits.
int64_t RValue_ToPtr(const RValue* value);

// The id of an instance value; false for any other value.
bool RValue_InstanceId(const RValue* value, int64_t* id);

// The forwarders compiled code calls.
bool RValue_ToBoolThunk(const RValue* value);
int32_t RValue_ToInt32Thunk(const RValue* value);
int64_t RValue_ToInt64Thunk(const RValue* value);

// 64-bit key of a value (maps and sets); the 32-bit key handed to extensions.
uint64_t RValue_Hash(const RValue* value);
uint32_t RValue_Hash32(const RValue* value);

// "number", "string", "struct", "method", ... as typeof answers.
const char* RValue_KindName(const RValue* value);

// Number text: "0b"/"0x" prefixes with '_' groups, decimal through strtod, and a
// reference's text ("ref 12"). The parsed value is stored even on failure.
bool String_ToReal(const char* text, double* out);
// A number (true above 0.5) or "true"/"false" in any case.
bool String_ToBool(const char* text, bool* out);
// The checked forms set *failed and, when report is set, raise their message.
double String_ToRealChecked(const char* text, bool report, bool* failed);
int64_t String_ToInt64Checked(const char* text, bool report, bool* failed);
bool String_ToBoolChecked(const char* text, bool report, bool* failed);

// Infinity or NaN: the exponent bits are all ones.
bool Real_IsNonFinite(double value);
