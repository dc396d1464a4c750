// The render-state manager: the 38 render states and the 8 x 10 sampler
// states, each kept as the current value and the value last sent, with their
// dirty words, the stage textures and the 32-entry GPU state stack.
// Invariants: a dirty bit is set exactly while the current value differs from
// the last-sent one (or after everything was marked dirty at once); the
// any-dirty word is the render word with bit 0 also set for any sampler bit;
// sending only ever happens through ApplyDirty / ApplyAll.
#pragma once

#include <cstdint>
#include <vector>

struct GRTexture;

inline constexpr int32_t kRenderStateCount = 38;
inline constexpr int32_t kSamplerStageCount = 8;
inline constexpr int32_t kSamplerStateCount = 10;
inline constexpr int32_t kGpuStateStackSize = 32;

class RenderStateManager {
public:
    static void SetRenderState(int32_t index, uint32_t value);
    static void SetSamplerState(int32_t stage, int32_t state, uint32_t value);
    static uint32_t GetRenderState(int32_t index);
    static uint32_t GetSamplerState(int32_t stage, int32_t state);
    static uint32_t GetAppliedSamplerState(int32_t stage, int32_t state);
    static void SetStageTexture(int32_t stage, GRTexture* texture);
    static GRTexture* GetStageTexture(int32_t stage);
    static void ApplyDirty();
    static void ApplyAll();
    static void SetDefaults();
    static void PushState();
    static void PopState(bool rebindTextures);
    static uint32_t PeekPrevState(int32_t index);
    static void ForgetTexture(GRTexture* texture);
    // Render states 1 to 37 as raw little-endian words, appended; returns 37.
    static int32_t WriteRenderStates(std::vector<uint8_t>& out);
    static void SetLighting(bool on);

    static uint64_t AnyDirty();
    static uint64_t RenderDirtyWord();
    static uint64_t SamplerDirtyWord(int32_t half);
    static int32_t StackDepth();
};

// How a stage texture is bound again after a pop (the texture stages install it);
// without one the stage texture is only recorded.
using StageTextureBinder = void (*)(int32_t stage, GRTexture* texture);
void RenderStateManager_SetStageBinder(StageTextureBinder binder);

void GR_SetBlendMode(int32_t mode);
void GR_SetTextureInterpolation(bool on);
bool GR_GetTextureInterpolation();
