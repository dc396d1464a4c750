// Event code records: loading the first action of an action list and running it.
#include "instances/event_code.h"

#include "script/chunk_reader.h"
#include "script/game_data.h"
#include "instances/instance.h"
#include "script/builtin_variables.h"
#include "script/code.h"

namespace {

constexpr uint32_t kActionCodeIndexAt = 32;

bool GameHasCode() { return Code_HasCompiledCode() || g_GameData.hasCode; }

} // namespace

bool CEvent::Load(uint32_t actionListOffset)
{
    if (!GameData_InFile(actionListOffset, 8)) {
        GameData_RefuseChunk("event action list at %u lies outside the file", actionListOffset);
        return true;
    }
    const uint8_t* base = GameData_Base();
    if (LoadU32(base + actionListOffset) == 0) return true;
    const uint32_t action = LoadU32(base + actionListOffset + 4);
    if (action == 0) return true;
    if (!GameData_InFile(uint64_t(action) + kActionCodeIndexAt, 4)) {
        GameData_RefuseChunk("event action at %u lies outside the file", action);
        return true;
    }
    const int32_t codeIndex = int32_t(LoadU32(base + action + kActionCodeIndexAt));
    if (codeIndex != -1 && GameHasCode()) code = new CCode(codeIndex, 0);
    return true;
}

bool CEvent::Execute(CInstance* self, CInstance* other)
{
    if (code == nullptr) return true;
    const bool relative = g_ArgumentRelative;
    g_ArgumentRelative = false;
    RValue result;
    RValue_InitUndefined(&result);
    bool ok = false;
    try {
        ok = Code_ExecuteOrReport(self, other, code, &result, 1);
    } catch (...) {
        g_ArgumentRelative = relative;
        RValue_FreeIfOwned(&result);
        throw;
    }
    g_ArgumentRelative = relative;
    RValue_FreeIfOwned(&result);
    return ok;
}
