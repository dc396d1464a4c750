// Audio engine life cycle. Start-up hands the library the engine's operation tables; the library
// itself is not started yet, so there is nothing to tick, stop or report.
#include "audio/audio_engine.h"

#include "audio/audio_platform_ops.h"
#include "script/runner_state.h"

void Audio_Init()
{
    if (g_RunnerOptions.noAudio) return;
    DVAL_SetAllocator(&Audio_EngineAllocator());
    DVAL_FileOps files;
    DVAL_SetFileOps(Audio_FileOpsInit(&files));
    DVAL_SetLogger(&Audio_EngineLogger());
    DVAL_SetMutexOps(&Audio_EngineMutexOps());
    DVAL_SetThreadOps(&Audio_EngineThreadOps());
}

void Audio_Quit() {}
void Audio_Tick() {}
void Audio_SubTick() {}
void Audio_SoundStopAll() {}
void Audio_PostSystemStatusEvent() {}
DVObjectBase* Audio_GetMainBus() { return nullptr; }
