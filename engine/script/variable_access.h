// Variable access: reads and writes of members of structs and instances, of
// globals, of whatever a target number or a value names, and of single array
// elements. Slot ids come resolved from the link; `index` is an array index or
// ARRAY_INDEX_NONE for the whole variable.
#pragma once

#include <cstdint>

struct RValue;
class DVObjectBase;
class CInstance;

// Target numbers.
inline constexpr int32_t TARGET_SELF = -1;
inline constexpr int32_t TARGET_OTHER = -2;
inline constexpr int32_t TARGET_ALL = -3;
inline constexpr int32_t TARGET_NOONE = -4;
inline constexpr int32_t TARGET_GLOBAL = -5;

// The array-index argument that means the whole variable.
inline constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;

// The last failed access, for the caller's report: an element access that
// failed on its index fills the array-index error record (array.h); a target
// that named no instance sets this flag.
extern bool g_VariableNotFound;
// The object whose member is being read, and the array wrapper whose element
// reference the last create-mode element read gave.
extern DVObjectBase* g_VariableReadHolder;
extern DVObjectBase* g_VariableElementHolder;

// Through a target number.
bool Variable_GetFromInstances(int32_t target, int32_t id, int32_t index, RValue* out, bool create, bool grow);
bool Variable_GetFromObjectIndex(int32_t objectIndex, int32_t id, int32_t index, RValue* out, bool create, bool grow);
bool Variable_GetFromId(int32_t target, int32_t id, int32_t index, RValue* out, bool create, bool grow);
bool Variable_GetFromIdOrError(int32_t target, int32_t id, int32_t index, RValue* out);
bool Variable_TrySetOnInstances(int32_t target, int32_t id, int32_t index, const RValue* value);
bool Variable_SetOnInstances(int32_t target, int32_t id, int32_t index, const RValue* value);

// Through a value (a struct, or a number or reference naming instances).
bool Variable_GetFromValue(const RValue* target, int32_t id, int32_t index, RValue* out, bool create, bool grow);
bool Variable_GetFromValueOrSelf(const RValue* target, int32_t id, int32_t index, RValue* out, CInstance* self,
                                 CInstance* other);
bool Variable_TrySetOnValue(const RValue* target, int32_t id, int32_t index, const RValue* value);
bool Variable_SetOnValue(const RValue* target, int32_t id, int32_t index, const RValue* value);

// Globals: members of the global object.
bool Variable_GetGlobal(int32_t id, int32_t index, RValue* out, bool create, bool grow);
bool Variable_SetGlobal(int32_t id, int32_t index, const RValue* value);
// An unset global whose name is a function reads as a method of it: makes
// out (raw storage) that method and answers true, or answers false.
bool Variable_MethodForFunctionName(int32_t id, RValue* out);

// One element, or the whole value with ARRAY_INDEX_NONE.
bool Variable_ReadElement(RValue* out, RValue* value, DVObjectBase* holder, int32_t index, bool create, bool grow);
// Answers the array's length on a negative index, else 0.
int32_t Variable_WriteElement(RValue* target, const RValue* source, DVObjectBase* holder, int32_t index);

// The first live instance of an object index, or the instance with an id
// (whatever its flags); reports and gives null when there is none.
CInstance* Instance_FindByIdOrObject(int32_t n);
// The name shown for the holder of a variable in error messages.
const char* Variable_DescribeOwner(CInstance* self, CInstance* other, int32_t instanceKind, int32_t id);
