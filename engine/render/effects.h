// Render states, layer effects, particles and video as the frame and the room
// switch drive them.
#pragma once

#include <cstdint>

void RenderStateManager_ApplyAll();
void RenderStateManager_PushState();
void RenderState_ResetAll();
void EffectsManager_Init();
void EffectsManager_Step();
void EffectsManager_Clear();
// Runs the layer effects' hook of that name ("room_start", "room_end").
void EffectsManager_CallHook(const char* name);
