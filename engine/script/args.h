// Argument readers of builtins. Each reads args[index] of a builtin's contiguous
// argument values; an unaccepted kind raises a message naming the running builtin,
// the argument and its kind, and gives the fallback.
#pragma once

#include <cstdint>

#include "script/value.h"

struct BuiltinEntry;
struct RValueArray;

bool Arg_GetBool(const RValue* args, int index);
double Arg_GetReal(const RValue* args, int index);
float Arg_GetFloat(const RValue* args, int index);
int32_t Arg_GetInt32(const RValue* args, int index);
uint32_t Arg_GetUInt32(const RValue* args, int index);
int64_t Arg_GetInt64(const RValue* args, int index);
// Numbers and pointers as a 64-bit integer; -1 on other kinds.
int64_t Arg_GetNumberOrPtr(const RValue* args, int index);
void* Arg_GetPtr(const RValue* args, int index);
// A string's own text, or the text of another value kept until the next frame.
const char* Arg_GetString(const RValue* args, int index);
// A struct (not an instance), or null.
DVObjectBase* Arg_GetStruct(const RValue* args, int index);
// The array record; with forWrite an immutable array is refused.
RValueArray* Arg_GetArray(const RValue* args, int index, bool forWrite = false);
// A method value, or a callable function number made into a method that lives
// until the next frame; null when not callable.
RValue* Arg_GetMethod(RValue* args, int index, CInstance* self, CInstance* other);

// A reference of the expected type: its whole payload; other numbers through
// Arg_GetInt32. Failures give 0xFFFFFFFF (callers read the low 32 bits).
int64_t Arg_GetRefOfType(const RValue* args, int index, int32_t expected, bool quiet = false);
// A reference index checked against [0, limit) and, with a table, a non-null entry.
int32_t Arg_GetRefIndex(const RValue* args, int index, int32_t expected, int32_t limit, void* const* table = nullptr,
                        bool unchecked = false, bool quiet = false);
// A reference index checked by a validity test.
int32_t Arg_GetRefChecked(const RValue* args, int index, int32_t expected, bool (*test)(int32_t),
                          bool unchecked = false, bool quiet = false);

// The entry's name, or "Unknown Function".
const char* BuiltinEntry_GetName(const BuiltinEntry* entry);
// Raises "<name>() must be called in an instance context" unless self is an instance.
void Builtin_RequireInstanceSelf(CInstance* self);
