// The game's registries: every name record, builtin record, compiled function
// and object the game's code declares. Records add themselves during static
// initialisation; the link and the data-file builder read them afterwards.
// Invariants: records live for the whole program (static storage), and the
// function table is ordered by entry name, so the code index of a function is
// the same in the data-file builder and in the game that loads its file.
#pragma once

#include <cstdint>
#include <vector>

#include "script/function_registry.h"

namespace krs {

enum class Shape : uint8_t {
    Script,       // krs_Script_<name>: a script function
    Constructor,  // krs_Script_<name>, flagged as a constructor
    GlobalScript, // krs_GlobalScript_<file> and the generated global-initialisation entries
    Event,        // krs_Object_<object>_<event>_<subtype>
};

struct FunctionRecord {
    const char* entryName; // the compiled-function name the runtime links
    void* native;          // ScriptFunction, or ObjectEventFunction for events
    VariableRef* idRecord; // gets the function id at load (null for global scripts and events)
    Shape shape;
    const char* objectName = nullptr; // events only
    int32_t eventType = -1;
    int32_t eventSubtype = 0;
};

struct ObjectRecord {
    const char* name;
    const char* parent; // null: no parent
    bool persistent = false;
};

void AddVariableRecord(VariableRef* ref);
void AddBuiltinRecord(BuiltinRef* ref);
void AddFunctionRecord(const FunctionRecord& record);
void AddObjectRecord(const ObjectRecord& record);

const std::vector<VariableRef*>& VariableRecords();
const std::vector<BuiltinRef*>& BuiltinRecords();
// Ordered by entry name: the index is the function's code index.
const std::vector<FunctionRecord>& FunctionTable();
// Ordered by name: the index is the object's index in the data file.
const std::vector<ObjectRecord>& ObjectTable();
// The code indices of the global scripts, in the order the runtime runs them.
std::vector<uint32_t> GlobalScriptOrder();

// Fills the runtime's link record from the registries (the game's linker).
void FillLink(CompiledCodeLink* link);
// Hands FillLink to the runtime, so that the next game load links the game.
void InstallLink();

} // namespace krs
