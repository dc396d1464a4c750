#include "render/effects.h"

#include "render/render_states.h"

void RenderStateManager_ApplyAll() { RenderStateManager::ApplyAll(); }
void RenderStateManager_PushState() { RenderStateManager::PushState(); }
void RenderState_ResetAll() { RenderStateManager::SetDefaults(); }

// Not built yet: layer effects and video.
void EffectsManager_Init() {}
void EffectsManager_Step() {}
void EffectsManager_Clear() {}
void EffectsManager_CallHook(const char*) {}
