// The render-state manager (see render_states.h).
#include "render/render_states.h"

#include <cstring>

#include "render/display.h"
#include "render/gpu_device.h"
#include "render/state_objects.h"

namespace {

constexpr int32_t kSamplerEntries = kSamplerStageCount * kSamplerStateCount;

struct StackEntry {
    uint32_t render[kRenderStateCount];
    uint32_t sampler[kSamplerEntries];
    GRTexture* textures[kSamplerStageCount];
};

struct Manager {
    uint32_t render[kRenderStateCount] = {};
    uint32_t renderSent[kRenderStateCount] = {};
    uint32_t sampler[kSamplerEntries] = {};
    uint32_t samplerSent[kSamplerEntries] = {};
    uint64_t renderDirty = 0;
    uint64_t samplerDirty[2] = {};
    uint64_t anyDirty = 0;
    GRTexture* textures[kSamplerStageCount] = {};
    StackEntry stack[kGpuStateStackSize] = {};
    int32_t depth = 0;
};

Manager g_stateManager;
StageTextureBinder g_binder = nullptr;

constexpr float kF16 = 16.0f;

uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

const uint32_t kRenderDefaults[kRenderStateCount] = {
    0, 0, 3, 2,  1, 0, 5, 6, 0, 4, 0,           5,           1, 0, 0, 0, 1, FloatBits(0.0f), FloatBits(1.0f), 0, 0,
    0, 0, 3, 15, 0, 1, 1, 1, 8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 5, 6, 0, 0};

const uint32_t kSamplerDefaults[kSamplerStateCount] = {
    1, 1, 1, 1, 1, FloatBits(0.0f), FloatBits(kF16), FloatBits(0.0f), 16, 2};

void UpdateAnyDirty();

// The manager holds its defaults from program start.
const bool g_defaultsSet = (RenderStateManager::SetDefaults(), true);

void UpdateAnyDirty()
{
    g_stateManager.anyDirty =
        g_stateManager.renderDirty | ((g_stateManager.samplerDirty[0] | g_stateManager.samplerDirty[1]) != 0 ? 1u : 0u);
}

void SetSamplerEntry(int32_t entry, uint32_t value)
{
    if (g_stateManager.sampler[entry] == value) return;
    const uint64_t bit = uint64_t(1) << (entry & 63);
    uint64_t& word = g_stateManager.samplerDirty[entry >> 6];
    if (value != g_stateManager.samplerSent[entry])
        word |= bit;
    else
        word &= ~bit;
    g_stateManager.sampler[entry] = value;
    UpdateAnyDirty();
}

void Send()
{
    for (int32_t i = 0; i < kRenderStateCount; ++i)
        if (g_stateManager.renderDirty & (uint64_t(1) << i)) {
            StateManager_SetRenderState(i, g_stateManager.render[i]);
            g_stateManager.renderSent[i] = g_stateManager.render[i];
        }
    g_stateManager.renderDirty = 0;
    if ((g_stateManager.samplerDirty[0] | g_stateManager.samplerDirty[1]) != 0) {
        for (int32_t e = 0; e < kSamplerEntries; ++e)
            if (g_stateManager.samplerDirty[e >> 6] & (uint64_t(1) << (e & 63))) {
                StateManager_SetSamplerState(e / kSamplerStateCount, e % kSamplerStateCount, g_stateManager.sampler[e]);
                g_stateManager.samplerSent[e] = g_stateManager.sampler[e];
            }
        g_stateManager.samplerDirty[0] = g_stateManager.samplerDirty[1] = 0;
    }
    g_stateManager.anyDirty = 0;
}

} // namespace

void RenderStateManager::SetRenderState(int32_t index, uint32_t value)
{
    if (g_stateManager.render[index] == value) return;
    const uint64_t bit = uint64_t(1) << index;
    if (value != g_stateManager.renderSent[index])
        g_stateManager.renderDirty |= bit;
    else
        g_stateManager.renderDirty &= ~bit;
    g_stateManager.render[index] = value;
    UpdateAnyDirty();
}

void RenderStateManager::SetSamplerState(int32_t stage, int32_t state, uint32_t value)
{
    if (stage < 0 || stage >= kSamplerStageCount || state < 0 || state >= kSamplerStateCount) return;
    SetSamplerEntry(stage * kSamplerStateCount + state, value);
}

uint32_t RenderStateManager::GetRenderState(int32_t index)
{
    return index >= 0 && index < kRenderStateCount ? g_stateManager.render[index] : 0;
}

uint32_t RenderStateManager::GetSamplerState(int32_t stage, int32_t state)
{
    if (stage < 0 || stage >= kSamplerStageCount || state < 0 || state >= kSamplerStateCount) return 0;
    return g_stateManager.sampler[stage * kSamplerStateCount + state];
}

uint32_t RenderStateManager::GetAppliedSamplerState(int32_t stage, int32_t state)
{
    if (stage < 0 || stage >= kSamplerStageCount || state < 0 || state >= kSamplerStateCount) return 0;
    return g_stateManager.samplerSent[stage * kSamplerStateCount + state];
}

void RenderStateManager::SetStageTexture(int32_t stage, GRTexture* texture)
{
    if (stage < 0 || stage >= kSamplerStageCount) return;
    g_stateManager.textures[stage] = texture;
}

GRTexture* RenderStateManager::GetStageTexture(int32_t stage)
{
    return stage >= 0 && stage < kSamplerStageCount ? g_stateManager.textures[stage] : nullptr;
}

void RenderStateManager::ApplyDirty() { Send(); }

void RenderStateManager::ApplyAll()
{
    g_stateManager.renderDirty = (uint64_t(1) << kRenderStateCount) - 1;
    g_stateManager.samplerDirty[0] = ~uint64_t(0);
    g_stateManager.samplerDirty[1] = (uint64_t(1) << (kSamplerEntries - 64)) - 1;
    Send();
}

void RenderStateManager::SetDefaults()
{
    std::memcpy(g_stateManager.render, kRenderDefaults, sizeof g_stateManager.render);
    for (int32_t stage = 0; stage < kSamplerStageCount; ++stage)
        std::memcpy(&g_stateManager.sampler[stage * kSamplerStateCount], kSamplerDefaults, sizeof kSamplerDefaults);
    for (GRTexture*& t : g_stateManager.textures) t = nullptr;
    g_stateManager.renderDirty = (uint64_t(1) << kRenderStateCount) - 1;
    g_stateManager.samplerDirty[0] = ~uint64_t(0);
    g_stateManager.samplerDirty[1] = (uint64_t(1) << (kSamplerEntries - 64)) - 1;
    UpdateAnyDirty();
}

void RenderStateManager::PushState()
{
    StackEntry& e = g_stateManager.stack[g_stateManager.depth];
    std::memcpy(e.render, g_stateManager.render, sizeof e.render);
    std::memcpy(e.sampler, g_stateManager.sampler, sizeof e.sampler);
    std::memcpy(e.textures, g_stateManager.textures, sizeof e.textures);
    if (g_stateManager.depth > kGpuStateStackSize - 2)
        Render_Log("GPU state stack has run out of space\n");
    else
        ++g_stateManager.depth;
}

void RenderStateManager::PopState(bool rebindTextures)
{
    if (g_stateManager.depth == 0)
        Render_Log("Attempting to drop below bottom of GPU state stack\n");
    else
        --g_stateManager.depth;
    const StackEntry& e = g_stateManager.stack[g_stateManager.depth];
    for (int32_t i = 0; i < kRenderStateCount; ++i) SetRenderState(i, e.render[i]);
    for (int32_t i = 0; i < kSamplerEntries; ++i) SetSamplerEntry(i, e.sampler[i]);
    if (!rebindTextures) return;
    VertexBuilder_Flush();
    for (int32_t stage = 0; stage < kSamplerStageCount; ++stage) {
        if (g_binder != nullptr)
            g_binder(stage, e.textures[stage]);
        else
            SetStageTexture(stage, e.textures[stage]);
    }
}

uint32_t RenderStateManager::PeekPrevState(int32_t index)
{
    if (g_stateManager.depth == 0) {
        Render_Log("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
        return 0;
    }
    return index >= 0 && index < kRenderStateCount ? g_stateManager.stack[g_stateManager.depth - 1].render[index] : 0;
}

void RenderStateManager::ForgetTexture(GRTexture* texture)
{
    if (texture == nullptr) return;
    for (GRTexture*& t : g_stateManager.textures)
        if (t == texture) t = nullptr;
    for (int32_t d = 0; d < g_stateManager.depth; ++d)
        for (GRTexture*& t : g_stateManager.stack[d].textures)
            if (t == texture) t = nullptr;
}

int32_t RenderStateManager::WriteRenderStates(std::vector<uint8_t>& out)
{
    for (int32_t i = 1; i < kRenderStateCount; ++i) {
        const uint32_t v = g_stateManager.render[i];
        const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        out.insert(out.end(), bytes, bytes + 4);
    }
    return kRenderStateCount - 1;
}

void RenderStateManager::SetLighting(bool on) { SetRenderState(21, on ? 1 : 0); }

uint64_t RenderStateManager::AnyDirty() { return g_stateManager.anyDirty; }
uint64_t RenderStateManager::RenderDirtyWord() { return g_stateManager.renderDirty; }
uint64_t RenderStateManager::SamplerDirtyWord(int32_t half) { return g_stateManager.samplerDirty[half & 1]; }
int32_t RenderStateManager::StackDepth() { return g_stateManager.depth; }

void RenderStateManager_SetStageBinder(StageTextureBinder binder) { g_binder = binder; }

void GR_SetBlendMode(int32_t mode)
{
    uint32_t source = 5, destination = 6;
    switch (mode) {
    case 1: destination = 2; break;
    case 2: destination = 4; break;
    case 3:
        source = 1;
        destination = 4;
        break;
    default: break;
    }
    RenderStateManager::SetRenderState(6, source);
    RenderStateManager::SetRenderState(34, source);
    RenderStateManager::SetRenderState(7, destination);
    RenderStateManager::SetRenderState(35, destination);
}

void GR_SetTextureInterpolation(bool on)
{
    for (int32_t stage = 0; stage < kSamplerStageCount; ++stage) {
        RenderStateManager::SetSamplerState(stage, 0, on ? 1 : 0);
        RenderStateManager::SetSamplerState(stage, 1, on ? 1 : 0);
    }
}

bool GR_GetTextureInterpolation() { return RenderStateManager::GetSamplerState(0, 0) == 1; }
