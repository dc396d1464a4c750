// Script assets: the script table and its lookups by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/function_registry.h"

struct StrIntMap;
class DVObjectBase;
struct CCode;

// A script asset: its name, the compiled function that runs it (or the code
// object the interpreter runs), its flags and its static object.
struct CScript {
    const char* name = nullptr;
    ScriptFunction function = nullptr;
    CCode* code = nullptr;
    uint32_t flags = 0; // top bit: the function is a constructor
    DVObjectBase* staticObject = nullptr;
    CompiledFunctionEntry* entry = nullptr; // compiled builds: set by Script_Prepare
    int32_t codeIndex = 0;                  // from the script chunk; bit 31: constructor
    char* sourceCopy = nullptr;             // data files with neither code nor compiled code
    bool owned = false;                     // made by the chunk reader, deleted with the table
};
inline constexpr uint32_t SCRIPT_FLAG_CONSTRUCTOR = 0x80000000u;

// The script table: appends a script (its name enters the name map) and
// answers its index.
int32_t Script_Add(CScript* script);
namespace script_table {
// The table's storage: read through Script_Count and Script_Get, which the
// interpreter's calls inline; changed only by script.cpp.
extern std::vector<CScript*> g_scripts;
} // namespace script_table
inline int32_t Script_Count() { return int32_t(script_table::g_scripts.size()); }
// The script at an index, or null.
inline CScript* Script_Get(int32_t index)
{
    return uint32_t(index) < script_table::g_scripts.size() ? script_table::g_scripts[std::size_t(index)] : nullptr;
}
// The script whose compiled function is `function`, or null.
CScript* Script_FindByFunction(ScriptFunction function);
// Empties the table, the name list and the name map, deleting the scripts the
// chunk reader made (with their code objects) and the global-script code.
void Script_FreeTable();
// Empties the table before a script chunk is read.
void Script_Init();
// Reads a script chunk body: u32 count, then a u32 file offset of each record
// (0 for an empty slot). Offsets are checked; a bad one refuses the file.
bool Script_Load(uint8_t* payload, uint32_t length, uint8_t* base);
// Gives every script its compiled function or code object, then runs the
// global scripts of the "GLOB" list in order with the global object as self.
bool Script_Prepare();

// 100000 + the last index whose name is the name or "krs_Script_" + name, or -1.
int32_t Script_FindByName(const char* name);
// The script's name without the compiled prefix; "<undefined>" when none.
const char* Script_GetName(int32_t idOrIndex);
// Appends the id (100000 + index) of every entry of the script table, filled or not.
void Script_ListIds(std::vector<int32_t>& out);
// The name list, parallel to the table ("Missing Func" for an empty slot).
int32_t Script_NameListCount();
// The script whose code object has that code index, or null.
CScript* Script_FindByCodeIndex(int32_t codeIndex);
// The code objects of the global scripts, made by Script_Prepare.
int32_t Script_GlobalCodeCount();

// Runs a script (id 100000 + index) or a builtin (id below the builtin count)
// with the given arguments as the current ones; false for an unknown id.
bool Function_ExecuteById(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args);

// Script name -> index in the script table.
StrIntMap& Script_NameMap();
// The index that the name map holds for the name, or -1.
int32_t Script_FindIndexByName(const char* name);

// ---- Script records as method values see them --------------------------------

// Whether a script with that id or index exists.
bool Script_Exists(int32_t index);
// The script record whose compiled function is `function`, or null.
CScript* Script_FindByCompiledFunction(void* function);
// The record is flagged as a constructor (the top bit of its flag word).
bool Script_IsConstructor(const CScript* script);
// The script's static object, made on first use as a prototype named after it.
DVObjectBase* Script_GetStaticObjectOf(CScript* script);
