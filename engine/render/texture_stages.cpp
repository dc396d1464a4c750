// Texture stages and pixel transfer (see texture_stages.h).
#include "render/texture_stages.h"

#include <algorithm>
#include <cstring>

#include "instances/camera.h"
#include "render/gpu_device.h"
#include "render/matrices.h"
#include "render/render_states.h"
#include "render/render_targets.h"
#include "render/state_objects.h"
#include "render/textures.h"
#include "render/vertex_batch.h"

namespace {

constexpr int32_t kStages = 8;
constexpr int32_t kMipEnableState = 9;

struct Stages {
    GRTexture* textures[kStages] = {};
    int32_t binds = 0;
    int32_t scissor[4] = {};
};
Stages g_stages;

// A pop of the GPU state stack binds its textures through the stages.
const bool g_binderInstalled = (RenderStateManager_SetStageBinder(GR_SetTexture), true);

// The white texture's view, made resident and resolved; 0 without one.
GpuId WhiteView()
{
    GRTexture* white = GR_WhiteTexture();
    if (white == nullptr) return 0;
    GR_Texture_Ensure(white, true, -1);
    return white->d3d != nullptr ? white->d3d->texture : 0;
}

void BindEmpty(int32_t stage)
{
    g_stages.textures[stage] = nullptr;
    GR_D3D_Device()->SetTexture(uint32_t(stage), WhiteView());
    StateManager_SetStageBound(stage, false);
    ++g_stages.binds;
}

// The part of a w x h rectangle at (x, y) inside a W x H texture.
struct Clip {
    int32_t x0 = 0, y0 = 0, width = 0, height = 0;
};
Clip ClipTo(int32_t W, int32_t H, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Clip c;
    c.x0 = std::max(x, 0);
    c.y0 = std::max(y, 0);
    c.width = x + w > W ? W - c.x0 : w + std::min(x, 0);
    c.height = y + h > H ? H - c.y0 : h + std::min(y, 0);
    return c;
}

uint32_t TexelBytes(const GRTexture* t) { return Gpu_FormatBytes(t->d3d->desc.format); }

} // namespace

void GR_SetTexture(int32_t stage, GRTexture* texture)
{
    RenderStateManager::SetStageTexture(stage, texture);
    GR_SetTextureStage(stage, texture, false);
}

void GR_SetTextureStage(int32_t stage, GRTexture* texture, bool force)
{
    (void)g_binderInstalled;
    if (stage < 0 || stage >= kStages) return;
    if (!force) {
        if (g_stages.textures[stage] == texture) return;
        bool asDepth = false;
        if (GR_TargetStack_Top() > 0 && GR_TargetStack_TopHolds(texture, &asDepth)) {
            Render_Log(asDepth ? "Trying to set texture that is also bound as depth buffer - bailing...\n"
                               : "Trying to set texture that is also bound as surface - bailing...\n");
            return;
        }
    }
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return;
    if (texture == nullptr) {
        BindEmpty(stage);
        return;
    }
    if (g_stages.textures[stage] == nullptr) StateManager_SetStageBound(stage, true);
    GR_Texture_Ensure(texture, true, int32_t(RenderStateManager::GetSamplerState(stage, kMipEnableState)));
    if (!GR_Texture_IsCurrent(texture)) {
        BindEmpty(stage);
        return;
    }
    g_stages.textures[stage] = texture;
    device->SetTexture(uint32_t(stage), texture->d3d->texture);
    ++g_stages.binds;
}

void GR_ResetTextureStages()
{
    if (GR_D3D_Device() == nullptr) return;
    for (int32_t stage = 0; stage < kStages; ++stage) BindEmpty(stage);
}

GRTexture* GR_TextureStage(int32_t stage) { return stage >= 0 && stage < kStages ? g_stages.textures[stage] : nullptr; }

void GR_TextureStages_Unbind(const GRTexture* texture)
{
    if (texture == nullptr) return;
    for (int32_t stage = 0; stage < kStages; ++stage) {
        if (g_stages.textures[stage] != texture) continue;
        if (GR_D3D_Device() != nullptr)
            BindEmpty(stage);
        else
            g_stages.textures[stage] = nullptr;
    }
}

void GR_TextureStages_Forget(const GRTexture* texture) { GR_TextureStages_Unbind(texture); }
int32_t GR_TextureStages_BindCount() { return g_stages.binds; }

void GR_TextureStages_Reset() { g_stages = Stages{}; }

// ---- Pixel transfer ----

std::vector<uint8_t> GR_Texture_ReadPixels(GRTexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
{
    VertexBuilder_Flush();
    GpuDevice* device = GR_D3D_Device();
    if (t == nullptr || device == nullptr) return {};
    const Clip c = ClipTo(t->width, t->height, x, y, w, h);
    if (c.width <= 0 || c.height <= 0) return {};
    GR_Texture_Ensure(t, true, -1);
    if (!GR_Texture_IsCurrent(t) || Gpu_FormatIsBlock(t->d3d->desc.format)) return {};
    std::vector<uint8_t> whole;
    if (GpuResult hr = device->ReadTexture(t->d3d->texture, 0, whole); Gpu_Failed(hr)) {
        D3D_ReportFailure(hr, "GR_D3D_Context->Map", "VO_Ziriro/Files/Graphics_API/DirectX11/Graphics_FunctionsM",
                          __LINE__);
        return {};
    }
    const size_t b = TexelBytes(t);
    const size_t pitch = size_t(t->d3d->desc.width) * b;
    std::vector<uint8_t> out(size_t(w) * size_t(h) * b, 0);
    const int32_t dx = std::max(-x, 0), dy = std::max(-y, 0);
    for (int32_t i = 0; i < c.height; ++i)
        std::memcpy(&out[(size_t(i + dy) * size_t(w) + size_t(dx)) * b],
                    &whole[size_t(c.y0 + i) * pitch + size_t(c.x0) * b], size_t(c.width) * b);
    return out;
}

std::vector<uint8_t> GRTexture::ReadRegion(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0 || Texture_BytesPerPixel(format) != 4) return {};
    return GR_Texture_ReadPixels(this, x, y, w, h);
}

std::vector<uint8_t> GR_FrameTarget_ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* format)
{
    GRTexture* target = GR_FrameTarget();
    if (format != nullptr && target != nullptr) *format = target->format;
    return GR_Texture_ReadPixels(target, x, y, w, h);
}

std::vector<float> GR_Texture_ReadDepth(GRTexture* t)
{
    if (t == nullptr || t->samples > 1) return {};
    VertexBuilder_Flush();
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return {};
    GR_Texture_Ensure(t, true, -1);
    if (!GR_Texture_IsCurrent(t)) return {};
    std::vector<uint8_t> texels;
    if (GpuResult hr = device->ReadTexture(t->d3d->texture, 0, texels); Gpu_Failed(hr)) {
        D3D_ReportFailure(hr, "GR_D3D_Context->Map", "VO_Ziriro/Files/Graphics_API/DirectX11/Graphics_FunctionsM",
                          __LINE__);
        return {};
    }
    std::vector<float> out(texels.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        uint32_t v;
        std::memcpy(&v, &texels[i * 4], 4);
        out[i] = float(double(v & 0xFFFFFFu) / 16777215.0);
    }
    return out;
}

bool GR_Texture_WriteDepth(const float* depths, GRTexture* t)
{
    if (GR_D3D_FeatureLevel() < kGpuLevel10_1 || t == nullptr || depths == nullptr || t->samples > 1) return false;
    VertexBuilder_Flush();
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return false;
    GR_Texture_Ensure(t, false, -1);
    if (!GR_Texture_IsCurrent(t)) return false;
    std::vector<uint8_t> texels;
    if (GpuResult hr = device->ReadTexture(t->d3d->texture, 0, texels); Gpu_Failed(hr)) {
        D3D_ReportFailure(hr, "GR_D3D_Context->Map", "VO_Ziriro/Files/Graphics_API/DirectX11/Graphics_FunctionsM",
                          __LINE__);
        return false;
    }
    // Each texel keeps its stencil byte; the low 24 bits take the depth.
    for (size_t i = 0; i + 4 <= texels.size(); i += 4) {
        uint32_t v;
        std::memcpy(&v, &texels[i], 4);
        const float d = std::clamp(depths[i / 4], 0.0f, 1.0f);
        v = (v & 0xFF000000u) | (uint32_t(double(d) * 16777215.0) & 0xFFFFFFu);
        std::memcpy(&texels[i], &v, 4);
    }
    device->UpdateSubresource(t->d3d->texture, 0, nullptr, texels.data(), t->d3d->desc.width * 4);
    return true;
}

void GR_Texture_WriteRect(const void* pixels, GRTexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
{
    VertexBuilder_Flush();
    GpuDevice* device = GR_D3D_Device();
    if (t == nullptr || pixels == nullptr || device == nullptr) return;
    const Clip c = ClipTo(t->width, t->height, x, y, w, h);
    if (c.width <= 0 || c.height <= 0) return;
    GR_Texture_Ensure(t, false, -1);
    if (!GR_Texture_IsCurrent(t)) return;
    const size_t b = TexelBytes(t);
    const auto* src = static_cast<const uint8_t*>(pixels);
    if (x >= 0 && y >= 0 && x + w <= t->width && y + h <= t->height) {
        const GpuRect box{x, y, x + w, y + h};
        device->UpdateSubresource(t->d3d->texture, 0, &box, src, uint32_t(size_t(w) * b));
        return;
    }
    const uint8_t* row = src + (size_t(std::max(-y, 0)) * size_t(w) + size_t(std::max(-x, 0))) * b;
    for (int32_t i = 0; i < c.height; ++i, row += size_t(w) * b) {
        const GpuRect box{c.x0, c.y0 + i, c.x0 + c.width, c.y0 + i + 1};
        device->UpdateSubresource(t->d3d->texture, 0, &box, row, uint32_t(size_t(c.width) * b));
    }
}

bool GR_Texture_UploadRect(GRTexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (t == nullptr || t->pixels == nullptr) return false;
    if (!GR_Texture_IsCurrent(t)) return true;
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(x + w, t->width), y1 = std::min(y + h, t->height);
    if (x1 <= x0 || y1 <= y0) return true;
    const size_t b = Texture_BytesPerPixel(t->format);
    const size_t rowBytes = size_t(x1 - x0) * b;
    std::vector<uint8_t> gathered(rowBytes * size_t(y1 - y0));
    for (int32_t row = y0; row < y1; ++row)
        std::memcpy(&gathered[size_t(row - y0) * rowBytes],
                    t->pixels + (size_t(row) * size_t(t->width) + size_t(x0)) * b, rowBytes);
    const GpuRect box{x0, y0, x1, y1};
    GR_D3D_Device()->UpdateSubresource(t->d3d->texture, 0, &box, gathered.data(), uint32_t(rowBytes));
    return true;
}

void GR_Texture_CopyRegion(GRTexture* destination, int32_t x, int32_t y, GRTexture* source, int32_t sx, int32_t sy,
                           int32_t w, int32_t h)
{
    if (destination == nullptr || source == nullptr || source->width <= 0 || source->height <= 0) return;
    VertexBuilder_Flush();
    const Mat4 world = GR_Matrix_Get(MatrixKind::World), view = GR_Matrix_Get(MatrixKind::View),
               projection = GR_Matrix_Get(MatrixKind::Projection);
    GR_SetOrthoView(0, 0, float(destination->width), float(destination->height), 0);
    const float u0 = float(sx) / float(source->width), v0 = float(sy) / float(source->height);
    const float u1 = float(sx + w) / float(source->width), v1 = float(sy + h) / float(source->height);
    const float left = float(x), top = float(y), right = float(x + w), bottom = float(y + h);
    auto* v = static_cast<BatchVertex24*>(VertexBuilder_Begin(kPrimitiveTriangleList, source, kFormatTextured, 6));
    const BatchVertex24 corners[4] = {{u0, v0, 0xFFFFFFFFu, left, top, 0},
                                      {u1, v0, 0xFFFFFFFFu, right, top, 0},
                                      {u1, v1, 0xFFFFFFFFu, right, bottom, 0},
                                      {u0, v1, 0xFFFFFFFFu, left, bottom, 0}};
    const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) v[i] = corners[order[i]];
    VertexBuilder_Flush();
    GR_Matrix_SetAll(&world, &view, &projection);
    int32_t vx = 0, vy = 0, vw = 0, vh = 0;
    GR_GetViewport(&vx, &vy, &vw, &vh);
    GR_SetViewportAndScissor(vx, vy, vw, vh);
}

void GR_SetScissor(int32_t x, int32_t y, int32_t w, int32_t h)
{
    g_stages.scissor[0] = x;
    g_stages.scissor[1] = y;
    g_stages.scissor[2] = w;
    g_stages.scissor[3] = h;
    if (GpuDevice* device = GR_D3D_Device()) {
        VertexBuilder_Flush();
        device->SetScissor(GpuRect{x, y, x + w, y + h});
    }
}

void GR_SetViewportAndScissor(int32_t x, int32_t y, int32_t w, int32_t h)
{
    GR_SetViewport(x, y, w, h); // remembers the viewport, sets viewport and scissor
    g_stages.scissor[0] = x;
    g_stages.scissor[1] = y;
    g_stages.scissor[2] = w;
    g_stages.scissor[3] = h;
}

void GR_GetScissor(int32_t* x, int32_t* y, int32_t* w, int32_t* h)
{
    *x = g_stages.scissor[0];
    *y = g_stages.scissor[1];
    *w = g_stages.scissor[2];
    *h = g_stages.scissor[3];
}
