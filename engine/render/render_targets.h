// The render-target stack: 9 levels of four colour slots and a depth slot.
// The top level is what the device draws into; level 0 is the base, which the
// frame code points at the frame target at the start of each frame.
// Invariants: the top index stays within 0..8; every change of a slot flushes
// the vertex batch first; a level with no colour view and no depth view binds
// the back buffer.
#pragma once

#include <cstdint>

struct DisplayTargets;
struct GRTexture;

inline constexpr int32_t kRenderTargetLevels = 9;
inline constexpr int32_t kRenderTargetColourSlots = 4;
inline constexpr int32_t kRenderTargetDepthSlot = 4;

struct RenderTargetStack {
    GRTexture* slots[kRenderTargetLevels][kRenderTargetColourSlots + 1] = {};
    int32_t top = 0;
};

// Copies the top level into a new top level; false at level 8.
bool GR_TargetStack_Push();
// Flushes, drops the top level (never below 0) and binds; true.
bool GR_TargetStack_Pop();
// Flushes and sets a colour slot of the top level; slot 0 also sets the depth
// slot (the colour texture itself when no depth is given: no depth view). Binds.
bool GR_TargetStack_SetSlot(int32_t slot, GRTexture* texture, GRTexture* depth);
void GR_TargetStack_Bind();
// The frame code's entry: the base level's colour slot 0 and depth slot (other
// colour slots emptied); bound at once when the stack is at its base.
void RenderTargetStack_SetBase(GRTexture* colour, GRTexture* depth);
// What a clear draws into: the top level's colour targets (each made resident)
// in slot order, the first one's size and the depth slot's depth view; with no
// colour target, the back buffer at the window's client size and no depth.
DisplayTargets GR_TargetStack_CurrentTargets();
int32_t GR_TargetStack_Top();
// A slot of a level (slot 4 is depth); null outside the stack.
GRTexture* GR_TargetStack_Slot(int32_t level, int32_t slot);
// Clears every slot of every level that holds the texture.
void GR_TargetStack_ForgetTexture(const GRTexture* texture);
// Whether the texture is a colour target in any level.
bool GR_TargetStack_IsColourTarget(const GRTexture* texture);
// Whether the texture is a colour or the depth target of the top level.
bool GR_TargetStack_TopHolds(const GRTexture* texture, bool* asDepth);
// Back to one empty base level (device shut-down and tests).
void GR_TargetStack_Reset();
