// The script runtime's state for one loaded game. The global object is made
// while objects are born old (generation 4) and is the root the collector
// traces from, so it must be made after Runtime_BeginGameLoad and remembered
// before the first step can run.
#include "script/game_state.h"

#include <algorithm>
#include <cstdint>

#include "script/builtin_variables.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/object.h"
#include "script/object_table.h"
#include "script/variable_names.h"

LegacyGameState g_GameState;
CaptionHolders g_Captions;

void Runtime_BeginGameLoad() { GC_SetLoadingGameData(true); }

void Runtime_EndGameLoad() { GC_SetLoadingGameData(false); }

void Runtime_CreateGlobalState()
{
    if (g_GlobalObject != nullptr) GC_ReleaseGlobalObject();
    ObjectTable_Free();
    ObjectTable_Create();

    const VariableNameRegistry& names = g_VariableNames;
    const int32_t members = std::max({names.declaredVariableCount, names.memberSlotHint, 0});
    DVObjectBase* global = GlobalObject_Create(uint32_t(members));
    GC_CreateRootContainer(global);
    if (g_GCOn) {
        GC_RememberGlobalObject(global);
        GC_StartThread();
    }
}

void Runtime_FreeGlobalState()
{
    GC_ReleaseGlobalObject();
    GC_CollectAll();
    Variable_ResetNames(0, 0);
    GC_CollectAll();
    GC_ResetGenerations();
    Variable_BuiltIn_Free();
    Variable_FreeNames();
    ObjectTable_Free();
    GC_StopThread();
}
