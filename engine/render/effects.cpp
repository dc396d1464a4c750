#include "render/effects.h"

// No renderer yet: no states to send, no effects, particles or video.
void RenderStateManager_ApplyAll() {}
void RenderStateManager_PushState() {}
void RenderState_ResetAll() {}
void DrawState_ResetDefaults() {}
void EffectsManager_Init() {}
void EffectsManager_Step() {}
void EffectsManager_Clear() {}
void EffectsManager_CallHook(const char*) {}
void ClassicEffects_Clear() {}
void Particles_CreateTextures() {}
void Particles_Update() {}
void Particles_ClearRoomSystems() {}
void Particles_ResetLayers() {}
void Particles_MoveToDepthLayer(int32_t) {}
void Particles_FreeAll() {}
void VertexBuffers_FreeAll() {}
