#include "script/builtin_variables.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/chunk_reader.h"
#include "script/game_data.h"
#include "script/game_data.h"
#include "platform/dialog.h"
#include "script/strintmap.h"
#include "script/string.h"
#include "script/value.h"
#include "script/variable_names.h"

BuiltinVariable g_BuiltinVariables[BUILTIN_VARIABLE_MAX];
int32_t g_BuiltinVariableCount = 0;
int32_t g_BuiltinVariableGlobalBoundary = 0;
bool g_ArgumentRelative = false;

static StrIntMap& BuiltinNames()
{
    static StrIntMap map(8);
    return map;
}

static void ClearEntries()
{
    for (int32_t i = 0; i < g_BuiltinVariableCount; ++i) {
        std::free(g_BuiltinVariables[i].name);
        g_BuiltinVariables[i] = BuiltinVariable{};
    }
    g_BuiltinVariableCount = 0;
    g_BuiltinVariableGlobalBoundary = 0;
    BuiltinNames().Init();
}

struct ProvidedVariable {
    std::string name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
};

static std::vector<ProvidedVariable>& ProvidedVariables()
{
    static std::vector<ProvidedVariable> provided;
    return provided;
}

static BuiltinVariableAreas s_variableAreas;

static bool GetVariableOfAbsentArea(CInstance*, int32_t, RValue* out)
{
    RValue_InitUndefined(out);
    return true;
}

void Variable_BuiltIn_SetAreas(const BuiltinVariableAreas& areas) { s_variableAreas = areas; }

void Variable_BuiltIn_Provide(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    for (ProvidedVariable& p : ProvidedVariables())
        if (p.name == name) {
            p.getter = getter;
            p.setter = setter;
            return;
        }
    ProvidedVariables().push_back({name, getter, setter});
}

void Variable_BuiltIn_AddProvided(const char* name)
{
    for (const ProvidedVariable& p : ProvidedVariables())
        if (p.name == name) return Variable_BuiltIn_Add(name, p.getter, p.setter);
    Variable_BuiltIn_Add(name, GetVariableOfAbsentArea, nullptr);
}

void Variable_BuiltIn_Init()
{
    ClearEntries();
    ProvidedVariables().clear();
    if (s_variableAreas.provideBodies != nullptr) s_variableAreas.provideBodies();
    if (s_variableAreas.addInstanceBlock != nullptr) s_variableAreas.addInstanceBlock();
    Variable_BuiltIn_BeginGlobals();
    Variable_BuiltIn_AddGlobals();
    if (s_variableAreas.addTrailingBlocks != nullptr) s_variableAreas.addTrailingBlocks();
}

void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter)
{
    if (g_BuiltinVariableCount >= BUILTIN_VARIABLE_MAX) {
        Dialog_ShowMessage("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariable& e = g_BuiltinVariables[g_BuiltinVariableCount];
    std::free(e.name);
    e.name = strdup(name);
    e.getter = getter;
    e.setter = setter;
    e.writable = setter != nullptr;
    BuiltinNames().Insert(name, g_BuiltinVariableCount);
    ++g_BuiltinVariableCount;
}

int32_t Variable_BuiltIn_Find(const char* name) { return BuiltinNames().Get(name, -1); }

bool Variable_BuiltIn_Get(CInstance* self, int32_t index, int32_t arrayIndex, RValue* out)
{
    RValue_InitUnset(out);
    if (index < 0 || index >= g_BuiltinVariableCount) return false;
    return g_BuiltinVariables[index].getter(self, arrayIndex, out);
}

const char* Variable_BuiltIn_GetName(int32_t index)
{
    if (index < 0 || index >= g_BuiltinVariableCount) return "<unknown built-in variable>";
    return g_BuiltinVariables[index].name;
}

void Variable_BuiltIn_BeginGlobals() { g_BuiltinVariableGlobalBoundary = g_BuiltinVariableCount; }

void Variable_BuiltIn_Free()
{
    ClearEntries();
    // The declared-global flags go with the table.
    std::free(g_VariableNames.declaredGlobalFlags);
    g_VariableNames.declaredGlobalFlags = nullptr;
    g_VariableNames.declaredGlobalFlagCount = 0;
}

// ---- Directories and arguments ------------------------------------------------

void Variable_InitWorkingDirectory()
{
    GameDataState& g = g_GameData;
    if (g.workingFolderKnown) return;
    g.workingFolderKnown = true;
    const std::string& path = GameData_Path();
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    g.workingFolder = cut == std::string::npos ? std::string() : path.substr(0, cut);
    if (g.workingFolder.empty()) return;
    const std::string rule = std::string(92, '#') + "\n";
    GameData_Log(LoaderConsole::Trace, "%s", rule.c_str());
    GameData_Log(LoaderConsole::Trace, "####!!!!$$$$$$ pwd - %s\n", g.workingFolder.c_str());
    GameData_Log(LoaderConsole::Trace, "%s", rule.c_str());
}

void Variable_DirectoryValue(RValue* out, const char* directory)
{
    std::string text = directory ? directory : "";
    if (text.empty() || (text.back() != '/' && text.back() != '\\')) text += '\\';
    RValue_InitStringCopy(out, text.c_str());
}

void Variable_CopyArgument(RValue* out, const RValue* argument)
{
    out->kind = argument->kind;
    if (RValue_IsOwned(argument))
        RValue_AddRefPayload(out, argument); // counts, owner stamp, write barrier
    else
        out->bits = argument->bits;
}
