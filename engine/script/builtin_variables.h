// The builtin-variable table: names served by engine getters and setters. An
// entry's index is its slot id. Entries below the global boundary are instance
// variables, reached only through an instance.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// self is null when no instance is involved; arrayIndex is ARRAY_INDEX_NONE
// for a plain access.
using BuiltinVariableGetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* out);
using BuiltinVariableSetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* value);

struct BuiltinVariable {
    char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
    bool writable;
};

inline constexpr int32_t BUILTIN_VARIABLE_MAX = 500;

extern BuiltinVariable g_BuiltinVariables[BUILTIN_VARIABLE_MAX];
extern int32_t g_BuiltinVariableCount;
// The count when the global builtin variables started registering.
extern int32_t g_BuiltinVariableGlobalBoundary;

// Clears the table and registers the instance block, then the globals.
void Variable_BuiltIn_Init();
// The global block, in its fixed order (the order gives the slot ids).
void Variable_BuiltIn_AddGlobals();
void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);

// The areas above the runtime serve their variables' bodies by name: each provides its own from
// its folder, and the table takes them in its fixed order. A name no area provided reads as
// undefined and cannot be written (a build without that area).
void Variable_BuiltIn_Provide(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
void Variable_BuiltIn_AddProvided(const char* name);
// What the areas hand the table, installed by the host at start-up and run by
// Variable_BuiltIn_Init: the providers of the bodies, the instance block (the first entries),
// and the blocks that follow the runtime's own globals.
struct BuiltinVariableAreas {
    void (*provideBodies)() = nullptr;
    void (*addInstanceBlock)() = nullptr;
    void (*addTrailingBlocks)() = nullptr;
};
void Variable_BuiltIn_SetAreas(const BuiltinVariableAreas& areas);
// Index of the name, or -1.
int32_t Variable_BuiltIn_Find(const char* name);
bool Variable_BuiltIn_Get(CInstance* self, int32_t index, int32_t arrayIndex, RValue* out);
const char* Variable_BuiltIn_GetName(int32_t index);
// Marks the end of the instance block: later entries are global.
void Variable_BuiltIn_BeginGlobals();
void Variable_BuiltIn_Free();

// The working directory: the folder of the game-data file, set once by the loader.
void Variable_InitWorkingDirectory();
// out (raw storage) becomes a string of the folder ending in a separator.
void Variable_DirectoryValue(RValue* out, const char* directory);
// out takes the argument's payload with a reference; out's flags are kept.
void Variable_CopyArgument(RValue* out, const RValue* argument);

// Set while relative arguments apply; event code clears it while it runs.
extern bool g_ArgumentRelative;
