// Audio engine life cycle.
#include "audio/audio_engine.h"

// Nothing is started yet, so there is nothing to tick, stop or report.
void Audio_Quit() {}
void Audio_Tick() {}
void Audio_SubTick() {}
void Audio_SoundStopAll() {}
void Audio_PostSystemStatusEvent() {}
DVObjectBase* Audio_GetMainBus() { return nullptr; }
