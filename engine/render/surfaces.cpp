// Surface records, the current targets and the surface stack over the
// render-target stack (see surfaces.h).
#include "render/surfaces.h"

#include <map>

#include "graphics/texture_draw.h"
#include "graphics/texture_table.h"
#include "instances/camera.h"
#include "render/display.h"
#include "render/gpu_device.h"
#include "render/matrices.h"
#include "render/render_targets.h"
#include "render/texture_stages.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "script/errors.h"

namespace {

struct SurfaceStackFrame {
    int32_t viewport[4] = {};
    float view[5] = {}; // x, y, width, height, angle
    Mat4 viewMatrix, projectionMatrix;
    int32_t cameraId = -1;
    bool spriteCulling = true;
    int32_t ids[5] = {-1, -1, -1, -1, -1};
};

struct Surfaces {
    std::map<int32_t, SurfaceRecord> records;
    int32_t counter = 0;
    int32_t appSurface = kNoApplicationSurface;
    int32_t appWidth = -1, appHeight = -1;
    bool depthDisabled = false;
    int32_t current[5] = {-1, -1, -1, -1, -1}; // colour stages 0-3, then depth
    SurfaceStackFrame stack[kSurfaceStackSize];
    int32_t count = 0;
    SurfaceGUIPassQuery inGuiPass = nullptr;
    SurfaceGUIViewRestore restoreGui = nullptr;
};
Surfaces g_surfaces;

constexpr int32_t kDepthIndex = 4;

SurfaceRecord* Find(int32_t id)
{
    auto it = g_surfaces.records.find(id);
    return it == g_surfaces.records.end() ? nullptr : &it->second;
}

void SetAppSize(int32_t id, int32_t width, int32_t height)
{
    if (id != g_surfaces.appSurface) return;
    g_surfaces.appWidth = width;
    g_surfaces.appHeight = height;
}

void RemoveFailed(int32_t id)
{
    g_surfaces.records.erase(id);
    SetAppSize(id, 1, 1);
}

GRTexture* ColourTexture(const SurfaceRecord* r) { return r != nullptr ? GR_Texture_GetGPU(r->texture) : nullptr; }

CCamera* DefaultCamera()
{
    if (g_DefaultCameraId != -1)
        if (CCamera* c = g_CameraManager.GetCamera(g_DefaultCameraId)) return c;
    return g_CameraManager.GetDefaultCamera();
}

// A view rectangle set up through a camera, which becomes the active camera.
void SetViewThroughCamera(CCamera* camera, float x, float y, float width, float height, float angle)
{
    camera->viewX = x;
    camera->viewY = y;
    camera->viewWidth = width;
    camera->viewHeight = height;
    camera->angle = angle;
    camera->RebuildView();
    camera->ApplyMatrices();
    g_CameraManager.activeCamera = camera;
}

void PushFrame()
{
    SurfaceStackFrame& f = g_surfaces.stack[g_surfaces.count++];
    GR_GetViewport(&f.viewport[0], &f.viewport[1], &f.viewport[2], &f.viewport[3]);
    f.cameraId = -1;
    if (CCamera* camera = g_CameraManager.GetActiveCamera()) {
        f.view[0] = camera->viewX;
        f.view[1] = camera->viewY;
        f.view[2] = camera->viewWidth;
        f.view[3] = camera->viewHeight;
        f.view[4] = camera->angle;
        f.viewMatrix = camera->GetViewMat();
        f.projectionMatrix = camera->GetProjMat();
        f.cameraId = camera->GetId();
    } else {
        const GRViewRect& v = GR_GetViewRect();
        f.view[0] = v.x;
        f.view[1] = v.y;
        f.view[2] = v.width;
        f.view[3] = v.height;
        f.view[4] = v.angle;
    }
    f.spriteCulling = GR_Projection.spriteCulling;
    for (int32_t i = 0; i < 5; ++i) f.ids[i] = g_surfaces.current[i];
}

void RestoreView(const SurfaceStackFrame& f)
{
    GR_SetViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
    if (f.cameraId != -1 && f.cameraId != -2)
        if (CCamera* camera = g_CameraManager.GetCamera(f.cameraId)) {
            g_CameraManager.SetActiveCamera(f.cameraId);
            camera->SetViewMat(f.viewMatrix);
            camera->SetProjMat(f.projectionMatrix);
            camera->ApplyMatrices();
            if (camera != g_CameraManager.GetDefaultCamera()) return;
        }
    if (CCamera* active = g_CameraManager.GetActiveCamera()) {
        SetViewThroughCamera(active, f.view[0], f.view[1], f.view[2], f.view[3], f.view[4]);
        if (f.cameraId >= 0) {
            active->SetViewMat(f.viewMatrix);
            active->SetProjMat(f.projectionMatrix);
            active->ApplyMatrices();
        }
    } else {
        GR_SetOrthoView(f.view[0], f.view[1], f.view[2], f.view[3], f.view[4]);
    }
}

// Clears what a target asks to be cleared on its next bind.
void ClearFlagged(GRTexture* colour, GRTexture* depth, int32_t stage)
{
    const bool clearColour = colour != nullptr && (colour->flags & kTexClearOnBind) != 0;
    const bool clearDepth = stage == 0 && depth != nullptr && (depth->flags & kTexClearOnBind) != 0;
    if (!clearColour && !clearDepth) return;
    uint32_t flags = 8 | (0x1000000u << stage);
    if (clearColour) flags |= 1;
    if (clearDepth) flags |= 6;
    GR_Clear(0, 1.0f, 0, flags);
    if (colour != nullptr) colour->flags &= ~kTexClearOnBind;
    if (depth != nullptr) depth->flags &= ~kTexClearOnBind;
}

} // namespace

const char* GR_SurfaceFormat_Name(int32_t format)
{
    switch (format) {
    case kSurfaceRGBA8: return "surface_rgba8unorm";
    case kSurfaceR16Float: return "surface_r16float";
    case kSurfaceR32Float: return "surface_r32float";
    case kSurfaceRGBA4: return "surface_rgba4unorm";
    case kSurfaceR8: return "surface_r8unorm";
    case kSurfaceRG8: return "surface_rg8unorm";
    case kSurfaceRGBA16Float: return "surface_rgba16float";
    case kSurfaceRGBA32Float: return "surface_rgba32float";
    default: return "surface_unknown";
    }
}

bool GR_SurfaceFormat_IsValid(int32_t format) { return format == kSurfaceRGBA8 || (format >= 9 && format <= 15); }

int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format)
{
    if (id < 0) {
        id = g_surfaces.counter;
        while (g_surfaces.records.count(id) != 0) ++id;
        g_surfaces.counter = id + 1;
        g_surfaces.records[id].id = id;
    } else if (SurfaceRecord* existing = Find(id)) {
        // Rebuilt in place: textures still held go first.
        if (existing->texture >= 0) GR_Texture_Unload(existing->texture);
        if (existing->depth >= 0) GR_Texture_Unload(existing->depth);
        existing->texture = existing->depth = -1;
    } else {
        return -1;
    }
    const int32_t texture =
        GR_SurfaceFormat_IsValid(format) ? GR_Texture_CreateTarget(width, height, true, 0, uint32_t(format)) : -1;
    if (texture < 0) {
        RemoveFailed(id);
        return -1;
    }
    int32_t depth = -1;
    if (!g_surfaces.depthDisabled) {
        depth = GR_Texture_CreateTarget(width, height, true, 0, kTexDepth);
        if (depth < 0) {
            GR_Texture_Unload(texture);
            RemoveFailed(id);
            return -1;
        }
    }
    SurfaceRecord& r = g_surfaces.records[id];
    r.id = id;
    r.texture = texture;
    r.depth = depth;
    r.width = width;
    r.height = height;
    SetAppSize(id, width, height);
    return id;
}

const SurfaceRecord* GR_Surface_ReleaseTextures(int32_t id)
{
    SurfaceRecord* r = Find(id);
    if (r == nullptr) return nullptr;
    for (int32_t i = 0; i <= kDepthIndex; ++i)
        if (g_surfaces.current[i] == id && g_surfaces.count > 0) {
            GR_Surface_ResetTarget();
            break;
        }
    GR_Texture_Unload(r->texture);
    if (r->depth >= 0) GR_Texture_Unload(r->depth);
    r->depth = -1;
    return r;
}

bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height)
{
    if (GR_Surface_IsTarget(id)) {
        Code_RaiseError("Surface in use via surface_set_target(). It can not be resized until it has been removed "
                        "from the surface stack.");
        return false;
    }
    const int32_t format = GR_Surface_GetFormat(id);
    VertexBuilder_Flush();
    SurfaceRecord* r = const_cast<SurfaceRecord*>(GR_Surface_ReleaseTextures(id));
    if (r == nullptr) return false;
    r->texture = -1;
    r->width = r->height = 0;
    SetAppSize(id, 1, 1);
    return GR_Surface_Create(width, height, id, format) >= 0;
}

void GR_Surface_Free(int32_t id, bool force)
{
    if (id == g_surfaces.appSurface && !force) return;
    if (Find(id) == nullptr) return;
    VertexBuilder_Flush();
    GR_Surface_ReleaseTextures(id);
    g_surfaces.records.erase(id);
}

void GR_Surface_FreeAll()
{
    std::vector<int32_t> ids;
    for (const auto& [id, record] : g_surfaces.records) ids.push_back(id);
    for (int32_t id : ids) GR_Surface_ReleaseTextures(id);
    g_surfaces.records.clear();
    g_surfaces.appSurface = kNoApplicationSurface;
}

const SurfaceRecord* GR_Surface_Get(int32_t id) { return Find(id); }
bool GR_Surface_Exists(int32_t id) { return Find(id) != nullptr; }

int32_t GR_Surface_GetWidth(int32_t id)
{
    if (id == g_surfaces.appSurface && Find(id) != nullptr) return g_surfaces.appWidth;
    const SurfaceRecord* r = Find(id);
    return r ? r->width : -1;
}

int32_t GR_Surface_GetHeight(int32_t id)
{
    if (id == g_surfaces.appSurface && Find(id) != nullptr) return g_surfaces.appHeight;
    const SurfaceRecord* r = Find(id);
    return r ? r->height : -1;
}

int32_t GR_Surface_GetTexture(int32_t id)
{
    const SurfaceRecord* r = Find(id);
    return r ? r->texture : -1;
}

int32_t GR_Surface_GetDepthTexture(int32_t id)
{
    const SurfaceRecord* r = Find(id);
    return r ? r->depth : -1;
}

bool GR_Surface_HasDepth(int32_t id)
{
    const SurfaceRecord* r = Find(id);
    return r != nullptr && r->depth >= 0;
}

int32_t GR_Surface_GetFormat(int32_t id)
{
    const GRTexture* t = ColourTexture(Find(id));
    return t != nullptr ? int32_t(t->format) : 0;
}

bool GR_Surface_IsTarget(int32_t id)
{
    for (int32_t i = 0; i < 4; ++i)
        if (g_surfaces.current[i] == id) return true;
    if (id >= 0 && g_surfaces.current[kDepthIndex] == id) return true;
    for (int32_t f = 0; f < g_surfaces.count; ++f)
        for (int32_t i = 0; i < 5; ++i)
            if (g_surfaces.stack[f].ids[i] == id) return true;
    return false;
}

void GR_Surface_SetApplicationSurface(int32_t id)
{
    g_surfaces.appSurface = id;
    const SurfaceRecord* r = Find(id);
    g_surfaces.appWidth = r ? r->width : -1;
    g_surfaces.appHeight = r ? r->height : -1;
}

int32_t GR_Surface_ApplicationSurface() { return g_surfaces.appSurface; }
void GR_Surface_SetDepthDisable(bool disable) { g_surfaces.depthDisabled = disable; }
bool GR_Surface_GetDepthDisable() { return g_surfaces.depthDisabled; }

bool GR_Surface_ReadPixels(int32_t id, int32_t* width, int32_t* height, std::vector<uint8_t>* pixels)
{
    const SurfaceRecord* r = Find(id);
    GRTexture* t = ColourTexture(r);
    if (t == nullptr) return false;
    std::vector<uint8_t> read = GR_Texture_ReadPixels(t, 0, 0, r->width, r->height);
    if (read.empty()) return false;
    *width = r->width;
    *height = r->height;
    *pixels = std::move(read);
    return true;
}

bool GR_Surface_UploadPixels(int32_t id, const void* pixels, int32_t width, int32_t height)
{
    const SurfaceRecord* r = Find(id);
    GRTexture* t = ColourTexture(r);
    if (t == nullptr || pixels == nullptr || width != r->width || height != r->height) return false;
    GR_Texture_WriteRect(pixels, t, 0, 0, width, height);
    t->flags &= ~kTexClearOnBind; // a full write leaves nothing to clear
    return true;
}

bool GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                                std::vector<uint8_t>* pixels)
{
    if (GR_D3D_Device() == nullptr) return false;
    VertexBuilder_Flush();
    const SurfaceRecord* r = Find(id);
    GRTexture* t = ColourTexture(r);
    if (t == nullptr) return false;
    if (t->format != uint32_t(kSurfaceRGBA8)) {
        Render_Log("GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s\n",
                   GR_SurfaceFormat_Name(int32_t(t->format)), GR_SurfaceFormat_Name(kSurfaceRGBA8));
        return false;
    }
    if (x < 0 || y < 0 || x + width > r->width || y + height > r->height)
        Render_Log("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y, width,
                   height);
    std::vector<uint8_t> read = GR_Texture_ReadPixels(t, x, y, width, height);
    if (read.empty()) {
        if (width <= 0 || height <= 0) return false;
        read.assign(size_t(width) * size_t(height) * 4, 0);
    }
    *pixels = std::move(read);
    return true;
}

// ---- Draws ----

namespace {
constexpr float kDegToRadians = 0.017453292f;
}

void GR_Surface_Draw(int32_t id, float x, float y)
{
    if (const SurfaceRecord* r = Find(id)) GR_Texture_DrawSimple(r->texture, x, y);
}

void GR_Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha)
{
    if (const SurfaceRecord* r = Find(id))
        GR_Texture_DrawExt(r->texture, 0, 0, x, y, xscale, yscale, angle * kDegToRadians, colour, alpha);
}

void GR_Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    const SurfaceRecord* r = Find(id);
    if (r == nullptr || width <= 0 || height <= 0 || r->width <= 0 || r->height <= 0) return;
    GR_Texture_DrawExt(r->texture, 0, 0, x, y, width / float(r->width), height / float(r->height), 0, colour, alpha);
}

bool GR_Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, uint32_t colour, float alpha)
{
    const SurfaceRecord* r = Find(id);
    if (r == nullptr) {
        Code_RaiseError("Trying to use non-existing surface.");
        return false;
    }
    return GR_Texture_DrawPart(r->texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

void GR_Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha)
{
    if (const SurfaceRecord* r = Find(id))
        GR_Texture_DrawGeneral(r->texture, left, top, width, height, x, y, xscale, yscale, angle * kDegToRadians, c1,
                               c2, c3, c4, alpha);
}

void GR_Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool htile, bool vtile, float left,
                          float top, float width, float height, uint32_t colour, float alpha)
{
    if (const SurfaceRecord* r = Find(id))
        GR_Texture_DrawTiled(r->texture, 0, 0, x, y, xscale, yscale, htile, vtile, left, top, width, height, colour,
                             alpha);
}

// ---- Targets ----

bool GR_Surface_SetTarget(int32_t stage, int32_t id, int32_t depthId)
{
    if (stage > 3 || stage < 0) {
        Render_Log("surface_set_target failing as stage not valid %d %d\n", stage, g_surfaces.count);
        return false;
    }
    if (stage == 0 && depthId == -1) depthId = id;
    const bool change = id != g_surfaces.current[stage] || (stage == 0 && depthId != g_surfaces.current[kDepthIndex]);
    if (change) {
        if (GR_D3D_Device() == nullptr) {
            Render_Log("surface_set_target failing as graphics are not valid %d\n", g_surfaces.count);
            return false;
        }
        VertexBuilder_Flush();
    }
    const SurfaceRecord* r = Find(id);
    if (r == nullptr) {
        Code_RaiseError("Trying to set a surface target that does not exist.");
        return false;
    }
    GRTexture* depth = nullptr;
    if (stage == 0 && depthId != -1) {
        const SurfaceRecord* d = Find(depthId);
        if (d == nullptr) {
            Code_RaiseError("Trying to use a depth buffer of a surface target that does not exist.");
            return false;
        }
        depth = GR_Texture_GetGPU(d->depth);
    }
    GRTexture* colour = ColourTexture(r);
    if (colour == nullptr) {
        Render_Log("surface_set_target failing as texture is NULL\n");
        return false;
    }
    if (g_surfaces.count >= kSurfaceStackSize) {
        Code_RaiseError(
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (stage > 0) {
        if (!change) return true;
        g_surfaces.current[stage] = id;
        GR_TargetStack_SetSlot(stage, colour, nullptr);
        ClearFlagged(colour, nullptr, stage);
        return true;
    }
    PushFrame();
    if (!change) return true;
    if (!GR_TargetStack_Push()) {
        Code_RaiseError(
            "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (!GR_TargetStack_SetSlot(0, colour, depth)) {
        Render_Log("surface_set_target failing as SetRenderTarget failed %d\n", g_surfaces.count);
        return false;
    }
    GR_SetViewport(0, 0, r->width, r->height);
    SetViewThroughCamera(DefaultCamera(), 0, 0, float(r->width), float(r->height), 0);
    ClearFlagged(colour, depth, 0);
    g_surfaces.current[0] = id;
    g_surfaces.current[kDepthIndex] = depthId;
    return true;
}

bool GR_Surface_ResetTarget()
{
    if (g_surfaces.count == 0) {
        Code_RaiseError("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const SurfaceStackFrame& f = g_surfaces.stack[g_surfaces.count - 1];
    bool differs = false;
    for (int32_t i = kDepthIndex; i >= 0; --i) differs = differs || f.ids[i] != g_surfaces.current[i];
    if (differs) {
        if (GR_D3D_Device() == nullptr) {
            Render_Log("surface_reset_target failing as graphics not valid %d\n", g_surfaces.count);
            return false;
        }
        VertexBuilder_Flush();
        if (!GR_TargetStack_Pop()) {
            Render_Log("surface_reset_target failing as RestoreRenderTarget fails %d\n", g_surfaces.count);
            return false;
        }
    }
    --g_surfaces.count;
    for (int32_t i = 0; i < 5; ++i) g_surfaces.current[i] = f.ids[i];
    GR_Projection.spriteCulling = f.spriteCulling;
    if (g_surfaces.count == 0 && g_surfaces.inGuiPass != nullptr && g_surfaces.inGuiPass()) {
        if (g_surfaces.restoreGui != nullptr) g_surfaces.restoreGui();
        return true;
    }
    if (differs) RestoreView(f);
    return true;
}

int32_t GR_Surface_GetTarget() { return g_surfaces.current[0]; }
int32_t GR_Surface_GetTargetExt(int32_t stage) { return stage >= 0 && stage <= 3 ? g_surfaces.current[stage] : -1; }
int32_t GR_Surface_GetTargetDepth() { return g_surfaces.current[kDepthIndex]; }
int32_t GR_Surface_StackCount() { return g_surfaces.count; }

void GR_Surface_SetGUIHooks(SurfaceGUIPassQuery inGuiPass, SurfaceGUIViewRestore restoreGui)
{
    g_surfaces.inGuiPass = inGuiPass;
    g_surfaces.restoreGui = restoreGui;
}

void SurfaceStack_ForgetCamera(int32_t cameraId)
{
    for (int32_t f = 0; f < g_surfaces.count; ++f)
        if (g_surfaces.stack[f].cameraId == cameraId) g_surfaces.stack[f].cameraId = -2;
}

void GR_Surface_Reset()
{
    GR_Surface_FreeAll();
    const SurfaceGUIPassQuery inGuiPass = g_surfaces.inGuiPass;
    const SurfaceGUIViewRestore restoreGui = g_surfaces.restoreGui;
    g_surfaces = Surfaces{};
    g_surfaces.inGuiPass = inGuiPass;
    g_surfaces.restoreGui = restoreGui;
}
