// The render-target stack (see render_targets.h).
#include "render/render_targets.h"

#include "render/display.h"
#include "render/gpu_device.h"
#include "render/texture_stages.h"
#include "render/textures.h"
#include "render/vertex_batch.h"

namespace {

RenderTargetStack g_targetStack;

constexpr uint32_t kRecordUnresolved = 0x1, kRecordMultisampled = 0x2;

// Made resident for the current device; the view it offers as a target.
GpuId TargetView(GRTexture* t, bool depth)
{
    GR_Texture_Ensure(t, false, -1);
    TextureD3D* r = t->d3d.get();
    if (r == nullptr) return 0;
    if (!depth && (r->flags & kRecordMultisampled) != 0) r->flags |= kRecordUnresolved;
    return depth ? r->dsv : r->rtv;
}

} // namespace

bool GR_TargetStack_Push()
{
    if (g_targetStack.top >= kRenderTargetLevels - 1) return false;
    for (int32_t s = 0; s <= kRenderTargetDepthSlot; ++s)
        g_targetStack.slots[g_targetStack.top + 1][s] = g_targetStack.slots[g_targetStack.top][s];
    ++g_targetStack.top;
    return true;
}

bool GR_TargetStack_Pop()
{
    VertexBuilder_Flush();
    if (g_targetStack.top > 0) {
        for (GRTexture*& t : g_targetStack.slots[g_targetStack.top]) t = nullptr;
        --g_targetStack.top;
    }
    GR_TargetStack_Bind();
    return true;
}

bool GR_TargetStack_SetSlot(int32_t slot, GRTexture* texture, GRTexture* depth)
{
    VertexBuilder_Flush();
    if (slot < 0 || slot >= kRenderTargetColourSlots) return false;
    GRTexture** level = g_targetStack.slots[g_targetStack.top];
    level[slot] = texture;
    if (slot == 0) level[kRenderTargetDepthSlot] = depth != nullptr ? depth : texture;
    GR_TargetStack_Bind();
    return true;
}

void GR_TargetStack_Bind()
{
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return;
    GRTexture** level = g_targetStack.slots[g_targetStack.top];
    GpuId rtvs[kRenderTargetColourSlots] = {};
    bool any = false;
    for (int32_t s = 0; s < kRenderTargetColourSlots; ++s) {
        GRTexture* t = level[s];
        if (t == nullptr) continue;
        rtvs[s] = TargetView(t, false);
        any = any || rtvs[s] != 0;
        GR_TextureStages_Unbind(t);
    }
    GpuId dsv = 0;
    if (GRTexture* d = level[kRenderTargetDepthSlot]) dsv = TargetView(d, true);
    if (!any && dsv == 0) rtvs[0] = GR_D3D_BackBufferView();
    device->SetRenderTargetViews(kRenderTargetColourSlots, rtvs, dsv);
}

void RenderTargetStack_SetBase(GRTexture* colour, GRTexture* depth)
{
    VertexBuilder_Flush();
    GRTexture** base = g_targetStack.slots[0];
    for (int32_t s = 1; s < kRenderTargetColourSlots; ++s) base[s] = nullptr;
    base[0] = colour;
    base[kRenderTargetDepthSlot] = depth != nullptr ? depth : colour;
    if (g_targetStack.top == 0) GR_TargetStack_Bind();
}

DisplayTargets GR_TargetStack_CurrentTargets()
{
    DisplayTargets out;
    GRTexture** level = g_targetStack.slots[g_targetStack.top];
    for (int32_t s = 0; s < kRenderTargetColourSlots; ++s) {
        GRTexture* t = level[s];
        if (t == nullptr) continue;
        const GpuId view = TargetView(t, false);
        if (view == 0) continue;
        if (out.count == 0) out.width = t->width, out.height = t->height;
        out.colour[out.count++] = view;
    }
    if (out.count == 0) {
        out.colour[0] = GR_D3D_BackBufferView();
        out.count = out.colour[0] != 0 ? 1 : 0;
        out.width = Display_GetClientWidth();
        out.height = Display_GetClientHeight();
        return out;
    }
    if (GRTexture* d = level[kRenderTargetDepthSlot]) out.depth = TargetView(d, true);
    return out;
}

int32_t GR_TargetStack_Top() { return g_targetStack.top; }

GRTexture* GR_TargetStack_Slot(int32_t level, int32_t slot)
{
    if (level < 0 || level >= kRenderTargetLevels || slot < 0 || slot > kRenderTargetDepthSlot) return nullptr;
    return g_targetStack.slots[level][slot];
}

void GR_TargetStack_ForgetTexture(const GRTexture* texture)
{
    if (texture == nullptr) return;
    for (auto& level : g_targetStack.slots)
        for (GRTexture*& t : level)
            if (t == texture) t = nullptr;
}

bool GR_TargetStack_IsColourTarget(const GRTexture* texture)
{
    if (texture == nullptr) return false;
    for (const auto& level : g_targetStack.slots)
        for (int32_t s = 0; s < kRenderTargetColourSlots; ++s)
            if (level[s] == texture) return true;
    return false;
}

bool GR_TargetStack_TopHolds(const GRTexture* texture, bool* asDepth)
{
    if (texture == nullptr) return false;
    const GRTexture* const* level = g_targetStack.slots[g_targetStack.top];
    // A colour texture in the depth slot stands for "no depth": it counts as colour.
    if (level[kRenderTargetDepthSlot] == texture && (texture->flags & kTexIsDepth) != 0) {
        if (asDepth != nullptr) *asDepth = true;
        return true;
    }
    for (int32_t s = 0; s < kRenderTargetColourSlots; ++s)
        if (level[s] == texture) {
            if (asDepth != nullptr) *asDepth = false;
            return true;
        }
    return false;
}

void GR_TargetStack_Reset() { g_targetStack = RenderTargetStack{}; }
