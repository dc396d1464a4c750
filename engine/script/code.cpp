#include "script/code.h"
#include "platform/profiler.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "script/chunk_reader.h"
#include "script/runner_state.h"
#include "script/game_data.h"
#include "script/game_header.h"
#include "script/bytecode.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/vm_exec.h"

CCode* g_CodeListHead = nullptr;
int32_t g_CodeListCount = 0;

namespace {

CCode** g_codeTable = nullptr;
int32_t g_codeTableCount = 0;
int32_t g_codeTableCapacity = 0;
std::string g_pendingErrorText;

// A code chunk entry, checked against the loaded file: the name, the
// bytecode and (new layout) the counts and entry offset.
struct CodeEntry {
    const char* name = nullptr;
    uint8_t* bytecode = nullptr;
    uint32_t length = 0;
    uint16_t locals = 0;
    uint16_t argumentWord = 0;
    uint32_t entryOffset = 0;
};

bool InData(uint64_t offset, uint64_t bytes) { return offset <= g_GameData.size && bytes <= g_GameData.size - offset; }

const char* DataText(uint32_t offset)
{
    if (offset == 0 || offset >= g_GameData.size) return nullptr;
    const uint8_t* at = g_GameData.data + offset;
    return std::memchr(at, 0, g_GameData.size - offset) ? reinterpret_cast<const char*>(at) : nullptr;
}

bool ReadCodeEntry(int32_t index, CodeEntry* out)
{
    const GameDataState& g = g_GameData;
    if (!g.codeOffsets || index < 0 || uint32_t(index) >= g.codeCount) return false;
    const uint32_t at = LoadU32(g.codeOffsets + 4 * size_t(index));
    const bool wide = g_GameHeader.newBytecode;
    if (at == 0 || !InData(at, wide ? 20 : 8)) return false;
    uint8_t* entry = g.data + at;
    out->name = DataText(LoadU32(entry));
    out->length = LoadU32(entry + 4);
    if (wide) {
        out->locals = uint16_t(entry[8] | entry[9] << 8);
        out->argumentWord = uint16_t(entry[10] | entry[11] << 8);
        const int64_t code = int64_t(at) + 12 + int32_t(LoadU32(entry + 12));
        out->entryOffset = LoadU32(entry + 16);
        if (code < 0 || !InData(uint64_t(code), out->length)) return false;
        out->bytecode = g.data + code;
    } else {
        if (!InData(uint64_t(at) + 8, out->length)) return false;
        out->bytecode = entry + 8;
    }
    return out->entryOffset <= out->length;
}

const char* DebugSourceText(int32_t index)
{
    const GameDataState& g = g_GameData;
    if (!g.scptEntries || index < 0 || uint32_t(index) >= g.scptCount) return nullptr;
    const uint32_t offset = LoadU32(g.scptEntries + 4 * size_t(index));
    if (offset == 0 || offset >= g.debugSize || !std::memchr(g.debugData + offset, 0, g.debugSize - offset))
        return nullptr;
    return reinterpret_cast<const char*>(g.debugData + offset);
}

bool StartsWith(const char* text, const char* prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

bool Code_HasCompiledCode() { return g_GameData.link != nullptr && g_GameData.compiledFunctionCount > 0; }

int32_t Code_EntryCount()
{
    return Code_HasCompiledCode() ? g_GameData.compiledFunctionCount : int32_t(g_GameData.codeCount);
}

bool Code_EntryUsable(int32_t codeIndex)
{
    const int32_t index = int32_t(uint32_t(codeIndex) & 0x7FFFFFFFu);
    if (Code_HasCompiledCode()) return index < g_GameData.compiledFunctionCount;
    CodeEntry entry;
    return ReadCodeEntry(index, &entry);
}

CCode::CCode(int32_t codeIndex, uint8_t kindArgument)
{
    RValue_InitUnset(&constant);
    index = int32_t(uint32_t(codeIndex) & 0x7FFFFFFFu);
    CodeEntry entry;
    if (Code_HasCompiledCode() && index < g_GameData.compiledFunctionCount) {
        function = &g_GameData.link->compiledFunctions[index];
        name = function->name;
        source = "";
        entryOffset = (StartsWith(name, "krs_Script") || StartsWith(name, "krs_GlobalScript")) ? 1 : 0;
    } else if (!Code_HasCompiledCode() && ReadCodeEntry(index, &entry)) {
        // The bytecode stays in place inside the loaded file.
        bytecode = new VMBuffer;
        bytecode->code = entry.bytecode;
        bytecode->length = int32_t(entry.length);
        bytecode->localsCount = entry.locals;
        bytecode->argumentWord = entry.argumentWord;
        name = entry.name;
        source = DebugSourceText(index);
        locals = entry.locals;
        arguments = entry.argumentWord & 0x1FFF;
        entryOffset = int32_t(entry.entryOffset);
        flags = uint32_t(entry.argumentWord >> 13) | (uint32_t(codeIndex) & CODE_FLAG_CONSTRUCTOR);
        if (const uint8_t* lines = DebugInfo_FindCodeLines(index)) {
            lineData = new VMBuffer;
            lineData->code = const_cast<uint8_t*>(lines + 4);
            lineData->length = int32_t(LoadU32(lines) * 4);
        }
    } else {
        source = "";
    }
    sourceCopy = source;
    made = 1;
    kind = int32_t(kindArgument) + 1;
    next = g_CodeListHead;
    g_CodeListHead = this;
    ++g_CodeListCount;
}

CCode::~CCode()
{
    if (!keepInList) {
        for (CCode** link = &g_CodeListHead; *link; link = &(*link)->next) {
            if (*link == this) {
                *link = next;
                --g_CodeListCount;
                break;
            }
        }
    }
    delete bytecode;
    delete lineData;
    RValue_FreeIfOwned(&constant);
}

int32_t Code_Append(int32_t codeIndex, uint8_t kindArgument)
{
    if (g_codeTableCount + 1 > g_codeTableCapacity) {
        int32_t capacity = (3 * g_codeTableCapacity + 1) / 2;
        if (capacity == 0) capacity = Code_EntryCount();
        if (capacity < g_codeTableCount + 1) capacity = g_codeTableCount + 1;
        auto** grown = static_cast<CCode**>(std::realloc(g_codeTable, sizeof(CCode*) * size_t(capacity)));
        if (!grown) return 0;
        g_codeTable = grown;
        g_codeTableCapacity = capacity;
    }
    CCode* code = nullptr;
    if ((Code_HasCompiledCode() || g_GameData.hasCode) && codeIndex != -1) code = new CCode(codeIndex, kindArgument);
    g_codeTable[g_codeTableCount] = code;
    return g_codeTableCount++;
}

CCode* Code_GetByIndex(int32_t index) { return index >= 0 && index < g_codeTableCount ? g_codeTable[index] : nullptr; }

int32_t Code_TableCount() { return g_codeTableCount; }
int32_t Code_TableCapacity() { return g_codeTableCapacity; }

void Code_FreeTable()
{
    for (int32_t i = 0; i < g_codeTableCount; ++i) delete g_codeTable[i];
    std::free(g_codeTable);
    g_codeTable = nullptr;
    g_codeTableCount = g_codeTableCapacity = 0;
}

bool Code_Execute(DVObjectBase* self, DVObjectBase* other, CCode* code, RValue* result, int32_t argument)
{
    (void)argument; // handed to the interpreter, which has no use for it
    if (!g_RunnerOptions.codeExecution) return true;
    g_ErrorRecorded = false;
    if (code->kind == 1 || code->kind == 2) {
        Profiler::Scope profile(Profiler::kKindCode, code->index);
        if (CompiledFunctionEntry* entry = code->function) {
            auto* s = reinterpret_cast<CInstance*>(self);
            auto* o = reinterpret_cast<CInstance*>(other);
            if (code->entryOffset == 1)
                reinterpret_cast<ScriptFunction>(entry->function)(s, o, result, 0, nullptr);
            else
                reinterpret_cast<ObjectEventFunction>(entry->function)(s, o);
        } else if (code->bytecode && code->bytecode->length > 0) {
            VM_Exec(code, self, other, result, nullptr, g_VMArgumentCount, g_VMArguments);
        }
    } else if (code->kind == 3) {
        RValue_AssignEngine(result, &code->constant);
    }
    // An error recorded while probing ends the run without throwing.
    return !g_ErrorRecorded;
}

bool Code_ExecuteOrReport(DVObjectBase* self, DVObjectBase* other, CCode* code, RValue* result, int32_t argument)
{
    const bool ok = Code_Execute(self, other, code, result, argument);
    if (!ok) {
        const std::string text = g_pendingErrorText;
        g_ErrorRecorded = false;
        Code_RaiseErrorText(text.c_str());
    }
    return ok;
}

const char* Code_PendingErrorText() { return g_pendingErrorText.c_str(); }
void Code_SetPendingErrorText(const char* text) { g_pendingErrorText = text ? text : ""; }
