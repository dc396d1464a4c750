// Variable and struct builtins: members reached by name or slot id at run time,
// global variables by name, member walks and deep copies of values.
#pragma once
#include <cstdint>
#include <ctime>

class DVObjectBase;

struct RValue;
class CInstance;

// Registers the variable_* and struct_* builtins, variable_global_exists to
// struct_foreach, in the miscellaneous table's order.
void Struct_AddFunctions();

// The direct entries compiled scripts call for struct_set and struct_remove.
// The target is a struct value or an instance id (found with self and other).
// A name starting "@@" or an empty name is reported and nothing is stored,
// also when the error report returns.
void Struct_Set(CInstance* self, CInstance* other, const RValue* target, const char* name, const RValue* value);
void Struct_Remove(CInstance* self, CInstance* other, const RValue* target, const char* name);

// window_post_message (value): posts nothing on this platform.
void F_WindowPostMessage(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Deep copy of a value `depth` levels down (below that, references are shared);
// structs and arrays reached twice stay shared in the copy, and copied methods
// bound to a copied struct are bound to its copy.
void Variable_CloneValue(RValue* result, const RValue* source, int32_t depth);

// Deep-copies every member of `source` into `destination`; `newSlot` makes each
// member's value slot.
void Variable_CloneAllMembers(DVObjectBase* destination, DVObjectBase* source, int32_t depth, RValue* (*newSlot)());

// The memory dump's per-entry callback: the named member of `object` becomes
// the count as an int64; nothing without an object.
void MemoryDump_AddEntry(DVObjectBase* object, const char* name, int64_t count);

// The current time in calendar fields: UTC when the date timezone setting
// asks for it, local time otherwise.
std::tm Date_NowBrokenDown();
