#include "script/script.h"
#include "platform/profiler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/chunk_reader.h"
#include "platform/console.h"
#include "script/runner_state.h"
#include "script/game_data.h"
#include "script/calls.h"
#include "script/code.h"
#include "script/errors.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/type_builtins.h"
#include "script/strintmap.h"
#include "script/string.h"
#include "script/value.h"
#include "script/vm_exec.h"

StrIntMap& Script_NameMap()
{
    static StrIntMap map;
    return map;
}

int32_t Script_FindIndexByName(const char* name)
{
    if (!name) return -1;
    return Script_NameMap().Get(name, -1);
}

std::vector<CScript*> script_table::g_scripts;

namespace {

constexpr const char kCompiledPrefix[] = "krs_Script_";
constexpr size_t kCompiledPrefixLength = sizeof kCompiledPrefix - 1;

std::vector<std::string> g_scriptNames;
std::vector<CCode*> g_globalCode;

// Lookups by compiled function and by code index; misses are kept too.
std::unordered_map<void*, CScript*>& FunctionCache()
{
    static std::unordered_map<void*, CScript*> cache(8);
    return cache;
}
std::unordered_map<int32_t, CScript*>& CodeIndexCache()
{
    static std::unordered_map<int32_t, CScript*> cache(8);
    return cache;
}

int32_t IndexOf(int32_t idOrIndex)
{
    return idOrIndex >= FUNCTION_ID_SCRIPT_BASE ? idOrIndex - FUNCTION_ID_SCRIPT_BASE : idOrIndex;
}

void DeleteScript(CScript* script)
{
    if (!script || !script->owned) return;
    delete script->code;
    std::free(script->sourceCopy);
    delete script;
}

// Fills a script from its record: {u32 name offset; u32 code index or source offset}.
bool LoadFromChunk(CScript* script, uint32_t record)
{
    if (!GameData_InFile(record, 8)) {
        GameData_RefuseChunk("script record %u outside the file", record);
        return false;
    }
    const uint8_t* at = GameData_Base() + record;
    script->name = GameData_String(LoadU32(at));
    if (GameData_Refused()) return false;
    const uint32_t word = LoadU32(at + 4);
    if (g_GameData.hasCode || Code_HasCompiledCode()) {
        script->codeIndex = int32_t(word);
        if (word & SCRIPT_FLAG_CONSTRUCTOR) script->flags |= SCRIPT_FLAG_CONSTRUCTOR;
        if (!Code_EntryUsable(script->codeIndex)) {
            GameData_RefuseChunk("script %s names code entry %u, which is missing or outside the file",
                                 script->name ? script->name : "", word & 0x7FFFFFFFu);
            return false;
        }
    } else {
        const char* source = word ? GameData_String(word) : "";
        if (GameData_Refused()) return false;
        script->sourceCopy = strdup(source);
    }
    return true;
}

bool PrepareScript(CScript* script)
{
    const int32_t index = int32_t(uint32_t(script->codeIndex) & 0x7FFFFFFFu);
    if (Code_HasCompiledCode()) {
        if (index >= g_GameData.compiledFunctionCount) {
            Code_SetPendingErrorText("no compiled function for the script");
            return false;
        }
        script->entry = &g_GameData.link->compiledFunctions[index];
        script->function = reinterpret_cast<ScriptFunction>(script->entry->function);
        return true;
    }
    if (!g_GameData.hasCode) {
        Code_SetPendingErrorText("the game data has no code");
        return false;
    }
    delete script->code;
    script->code = new CCode(script->codeIndex, 0);
    return true;
}

const ChunkReaderRegistrar g_scriptChunk(ChunkTag("SCPT"), ChunkPass::Second, Script_Load);
const bool g_scriptPrepareStep = (GameData_RegisterPrepareStep(PrepareStep::Scripts, Script_Prepare), true);

} // namespace

int32_t Script_Add(CScript* script)
{
    const int32_t index = int32_t(script_table::g_scripts.size());
    script_table::g_scripts.push_back(script);
    g_scriptNames.emplace_back(script->name ? script->name : "");
    if (script->name) Script_NameMap().Insert(script->name, index);
    return index;
}

CScript* Script_FindByFunction(ScriptFunction function)
{
    if (!function) return nullptr;
    auto [it, added] = FunctionCache().try_emplace(reinterpret_cast<void*>(function), nullptr);
    if (added || !it->second) {
        it->second = nullptr;
        for (CScript* s : script_table::g_scripts) {
            if (s && s->function == function) {
                it->second = s;
                break;
            }
        }
    }
    return it->second;
}

CScript* Script_FindByCodeIndex(int32_t codeIndex)
{
    auto [it, added] = CodeIndexCache().try_emplace(codeIndex, nullptr);
    if (added) {
        for (CScript* s : script_table::g_scripts) {
            if (s && s->code && s->code->index == codeIndex) {
                it->second = s;
                break;
            }
        }
    }
    return it->second;
}

void Script_FreeTable()
{
    for (CScript* s : script_table::g_scripts) DeleteScript(s);
    script_table::g_scripts.clear();
    g_scriptNames.clear();
    for (CCode* code : g_globalCode) delete code;
    g_globalCode.clear();
    Script_NameMap().capacity = 8;
    Script_NameMap().Init();
    // Cached answers would point at deleted scripts.
    FunctionCache().clear();
    CodeIndexCache().clear();
    Method_ClearCache();
    Script_ForgetStaticObjects();
}

void Script_Init()
{
    if (script_table::g_scripts.empty()) return;
    g_OutputConsole->Output("Script_Init called with Script_Main_number %d\n", Script_Count());
    Script_FreeTable();
}

bool Script_Load(uint8_t* payload, uint32_t length, uint8_t* base)
{
    (void)base;
    Script_Init();
    ChunkCursor in(payload, length);
    const uint32_t count = in.U32();
    if (!in.Has(count, 4)) return false;
    script_table::g_scripts.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = in.U32();
        if (g_scriptNames.size() != i) Code_RaiseError("Script_Main_names mismatch");
        if (record == 0) {
            script_table::g_scripts.push_back(nullptr);
            g_scriptNames.emplace_back("Missing Func");
            continue;
        }
        auto* script = new CScript;
        script->owned = true;
        if (!LoadFromChunk(script, record)) {
            DeleteScript(script);
            return false;
        }
        Script_Add(script);
    }
    return true;
}

bool Script_Prepare()
{
    Function_CreatePrototype();
    for (CScript* script : script_table::g_scripts) {
        if (!script || PrepareScript(script)) continue;
        std::string text = std::string("COMPILATION ERROR in Script: ") + (script->name ? script->name : "") + "\n" +
                           Code_PendingErrorText();
        Code_RaiseErrorText(text.c_str());
        return false;
    }
    for (uint32_t i = 0; i < g_GameData.globCount; ++i) {
        if (g_PendingRoomSwitch == -100) break;
        auto* code = new CCode(int32_t(LoadU32(g_GameData.globCodeIds + 4 * size_t(i))), 0);
        g_globalCode.push_back(code);
        RValue result;
        RValue_InitUndefined(&result);
        Code_ExecuteOrReport(g_GlobalObject, g_GlobalObject, code, &result, 0);
        RValue_FreeIfOwned(&result);
    }
    return true;
}

int32_t Script_GlobalCodeCount() { return int32_t(g_globalCode.size()); }
void Script_ListIds(std::vector<int32_t>& out)
{
    for (int32_t i = 0; i < Script_Count(); ++i) out.push_back(FUNCTION_ID_SCRIPT_BASE + i);
}

int32_t Script_NameListCount() { return int32_t(g_scriptNames.size()); }

int32_t Script_FindByName(const char* name)
{
    if (!name) return -1;
    char prefixed[1024];
    std::snprintf(prefixed, sizeof prefixed, "krs_Script_%s", name);
    for (int32_t i = int32_t(g_scriptNames.size()) - 1; i >= 0; --i) {
        const std::string& n = g_scriptNames[size_t(i)];
        if (n == prefixed || n == name) return FUNCTION_ID_SCRIPT_BASE + i;
    }
    return -1;
}

const char* Script_GetName(int32_t idOrIndex)
{
    const CScript* script = Script_Get(IndexOf(idOrIndex));
    if (!script) return "<undefined>";
    const std::string& n = g_scriptNames[size_t(IndexOf(idOrIndex))];
    return n.compare(0, kCompiledPrefixLength, kCompiledPrefix) == 0 ? n.c_str() + kCompiledPrefixLength : n.c_str();
}

bool Script_Exists(int32_t idOrIndex) { return Script_Get(IndexOf(idOrIndex)) != nullptr; }

CScript* Script_FindByCompiledFunction(void* function)
{
    return Script_FindByFunction(reinterpret_cast<ScriptFunction>(function));
}

bool Script_IsConstructor(const CScript* script) { return (script->flags & SCRIPT_FLAG_CONSTRUCTOR) != 0; }

DVObjectBase* Script_GetStaticObjectOf(CScript* script)
{
    if (!script->staticObject) {
        script->staticObject = Prototype_Create();
        script->staticObject->className = script->name;
    }
    return script->staticObject;
}

bool Function_ExecuteById(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args)
{
    // The caller's arguments are the current ones again on every way out.
    struct ArgumentsScope {
        RValue* arguments = g_VMArguments;
        int32_t count = g_VMArgumentCount;
        ~ArgumentsScope()
        {
            g_VMArguments = arguments;
            g_VMArgumentCount = count;
        }
    } saved;
    g_VMArguments = args;
    g_VMArgumentCount = argc;

    if (id >= FUNCTION_ID_SCRIPT_BASE) {
        CScript* script = Script_Get(id - FUNCTION_ID_SCRIPT_BASE);
        if (!script) return false;
        if (CCode* code = script->code) {
            if (code->function || !code->bytecode || code->bytecode->length == 0) return true;
            auto* s = reinterpret_cast<DVObjectBase*>(self);
            if (!Code_Execute(s, reinterpret_cast<DVObjectBase*>(other), code, result, self ? 1 : 0)) {
                RValue_FreeIfOwned(result);
                RValue_InitStringCopy(result, "ERROR");
                char text[1024];
                std::snprintf(text, sizeof text, "In script %s:\n%s", script->name ? script->name : "<undefined>",
                              Code_PendingErrorText());
                Code_SetPendingErrorText(text);
                return false;
            }
            return true;
        }
        if (!script->function) return false;
        std::vector<RValue*> pointers(size_t(argc > 0 ? argc : 0));
        for (int32_t i = 0; i < argc; ++i) pointers[size_t(i)] = &args[i];
        script->function(self, other, result, argc, pointers.data());
        return true;
    }
    if (id < 0 || id >= g_BuiltinCount) return false;
    const BuiltinEntry& entry = g_BuiltinTable[id];
    const BuiltinEntry* running = g_RunningBuiltin;
    g_RunningBuiltin = &entry;
    struct RunningScope {
        const BuiltinEntry* previous;
        ~RunningScope() { g_RunningBuiltin = previous; }
    } restore{running};
    StackTraceScope frame(entry.name, -1);
    Profiler::Scope profile(Profiler::kKindBuiltin, id);
    entry.function(*result, self, other, argc, args);
    return true;
}
