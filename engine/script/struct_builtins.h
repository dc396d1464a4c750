// Variable and struct builtins: members reached by name or slot id at run time,
// global variables by name, member walks and deep copies of values.
#pragma once
#include <cstdint>
#include <ctime>

struct RValue;
class DVObjectBase;

// Registers the variable_* and struct_* builtins.
void Struct_AddFunctions();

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
