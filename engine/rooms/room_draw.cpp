// The frame's room draw, the application surface and the GUI pass.
#include "rooms/room_draw.h"
#include "rooms/target_room.h"
#include "rooms/ui_layers.h"

#include <algorithm>
#include <cmath>

#include "platform/profiler.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "instances/camera.h"
#include "instances/events.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/display.h"
#include "render/gpu_device.h"
#include "render/matrices.h"
#include "render/render_states.h"
#include "render/surfaces.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "rooms/camera_cache.h"
#include "rooms/gui_layer.h"
#include "rooms/layer_draw.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "script/errors.h"

namespace {

RoomDrawHost g_host;
AppSurfaceState g_app;
bool g_inGuiPass = false;
int32_t g_roomCameraId = -1; // the room-wide camera, made at load

constexpr int32_t kProfilerEngine = 6, kProfileRoomDraw = 12, kProfileViewDraw = 13;
constexpr int32_t kStateDepthTest = 1, kStateAlphaTest = 5, kRoomStateCullMode = 8, kStateBlending = 12,
                  kRoomStateFog = 13, kStateLighting = 21, kStateStencilTest = 25;

class ProfileScope {
public:
    explicit ProfileScope(int32_t id) { Profiler::Push(kProfilerEngine, id); }
    ~ProfileScope() { Profiler::Pop(); }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;
};

void ProcessPending()
{
    if (g_host.processPendingInstances != nullptr) g_host.processPendingInstances();
}

uint32_t ClearColour() { return g_host.clearColour != nullptr ? g_host.clearColour() : 0xFF000000u; }

void PublishSurface()
{
    float sx, sy;
    Room_GetPortScale(&sx, &sy);
    if (g_host.publishSurface != nullptr) g_host.publishSurface(g_app.inUse, g_app.width, g_app.height, sx, sy);
}

DrawRect WindowRect(int32_t ww, int32_t wh) { return DrawRect{0, 0, float(ww), float(wh)}; }

// The surface is made, resized or freed as the switches ask; the in-use flag
// takes the enabled flag for this draw.
void KeepApplicationSurface(int32_t ww, int32_t wh)
{
    int32_t id = GR_Surface_ApplicationSurface();
    if (g_app.enabled) {
        if (!g_app.inUse) {
            g_app.width = g_app.savedWidth;
            g_app.height = g_app.savedHeight;
        }
        // No size was ever taken: the window's.
        if (g_app.width <= 0 || g_app.height <= 0) {
            g_app.width = ww;
            g_app.height = wh;
        }
        if (id < 0 || !GR_Surface_Exists(id)) {
            id = GR_Surface_Create(g_app.width, g_app.height, -1, kSurfaceRGBA8);
            GR_Surface_SetApplicationSurface(id);
            if (g_host.setRequestedWindowSize != nullptr) g_host.setRequestedWindowSize(g_app.width, g_app.height);
        }
        if (g_app.resizePending) {
            g_app.resizePending = false;
            if (GR_Surface_Resize(id, g_app.resizeWidth, g_app.resizeHeight)) {
                g_app.width = g_app.resizeWidth;
                g_app.height = g_app.resizeHeight;
                GR_Surface_SetApplicationSurface(id);
            }
        }
    } else {
        g_app.width = ww;
        g_app.height = wh;
        if (GR_Surface_Exists(id)) GR_Surface_Free(id, true);
        GR_Surface_SetApplicationSurface(kNoApplicationSurface);
    }
    g_app.inUse = g_app.enabled;
    PublishSurface();
}

// Begin script and matrices of the active camera; the view size it shows.
void BeginActiveCamera(float* viewWidth, float* viewHeight)
{
    CCamera* camera = g_CameraManager.GetActiveCamera();
    if (camera == nullptr) return;
    camera->RunBeginScript();
    camera->ApplyMatrices();
    *viewWidth = camera->viewWidth;
    *viewHeight = camera->viewHeight;
}

void DrawOneView(CRoom* room, int32_t index)
{
    const CView& view = room->views[index];
    float scaleX, scaleY;
    Room_GetPortScale(&scaleX, &scaleY);
    float viewWidth, viewHeight;
    bool ownTarget = false;
    if (view.surfaceId >= 0 && GR_Surface_Exists(view.surfaceId)) {
        VertexBuilder_Flush();
        g_CameraManager.SetActiveCamera(view.cameraId);
        ownTarget = GR_Surface_SetTarget(0, view.surfaceId, -1);
        const int32_t sw = GR_Surface_GetWidth(view.surfaceId), sh = GR_Surface_GetHeight(view.surfaceId);
        GR_SetViewport(0, 0, sw, sh);
        viewWidth = float(sw);
        viewHeight = float(sh);
    } else {
        GR_SetViewport(int32_t(float(view.portX) * scaleX + 0.5f), int32_t(float(view.portY) * scaleY + 0.5f),
                       int32_t(float(view.portWidth) * scaleX + 0.5f), int32_t(float(view.portHeight) * scaleY + 0.5f));
        viewWidth = float(view.portWidth);
        viewHeight = float(view.portHeight);
    }
    g_CameraManager.SetActiveCamera(view.cameraId);
    BeginActiveCamera(&viewWidth, &viewHeight);
    Room_DrawView(Room_GetDrawRectangle(), viewWidth, viewHeight);
    g_CameraManager.SetActiveCamera(view.cameraId);
    if (CCamera* camera = g_CameraManager.GetActiveCamera()) camera->RunEndScript();
    g_CameraManager.SetActiveCamera(-1);
    if (ownTarget) GR_Surface_ResetTarget();
    Room_SetPortScale(scaleX, scaleY);
}

} // namespace

void Room_DrawViews(CRoom* room)
{
    if (room == nullptr) return;
    Room_UpdateViewCameras();
    if (room->viewsEnabled) {
        if (room->clearViewBackground) GR_Draw_Clear(ClearColour());
        for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
            Room_SetDrawingView(v);
            if (room->views[v].visible) DrawOneView(room, v);
        }
        VertexBuilder_Flush();
        return;
    }
    Room_SetDrawingView(0);
    VertexBuilder_Flush();
    GR_SetViewport(0, 0, g_app.width, g_app.height);
    View_SetRoomCamera(0, 0, float(room->width), float(room->height), 0);
    float viewWidth = float(g_app.width), viewHeight = float(g_app.height);
    BeginActiveCamera(&viewWidth, &viewHeight);
    Room_DrawView(Room_GetDrawRectangle(), viewWidth, viewHeight);
    g_CameraManager.GetDefaultCamera()->RunEndScript();
    g_CameraManager.SetActiveCamera(-1);
}

namespace {

// Post-Draw in window space, into the back buffer.
void PostDraw(int32_t ww, int32_t wh, bool deferredClear)
{
    GR_SetViewport(0, 0, ww, wh);
    GR_SetDefaultView(0, 0, float(ww), float(wh), 0);
    View_SetRoomCamera(0, 0, float(ww), float(wh), 0);
    float scaleX, scaleY;
    Room_GetPortScale(&scaleX, &scaleY);
    Room_SetPortScale(1, 1);
    if (deferredClear) GR_Draw_Clear(ClearColour());
    Event_DispatchDrawEvent(WindowRect(ww, wh), EVENT_DRAW, EVENT_DRAW_POST, LAYER_MASK_VIEW);
    ProcessPending();
    Room_SetPortScale(scaleX, scaleY);
}

struct GuiFrame {
    Mat4 view, inverse, projection;
    DrawRect rect;
};

// Everything the GUI pass draws with, from the settings and the window.
GuiFrame BuildGuiFrame()
{
    GuiFrame f;
    float sx, sy, ox, oy;
    GUI_BuildMatrices(f.view.m, f.inverse.m, &sx, &sy, &ox, &oy);
    const float ww = float(Window_Width()), wh = float(Window_Height());
    Mat4_BuildOrtho(&f.projection, ww, -wh, 1.0f, 32000.0f);
    auto whole = [](float v) { return float(int32_t(v)); };
    f.rect = DrawRect{whole(std::floor((-ww / 2 - ox) / sx)), whole(std::floor((-wh / 2 - oy) / sy)),
                      whole(std::ceil((ww / 2 - ox) / sx)), whole(std::ceil((wh / 2 - oy) / sy))};
    return f;
}

void RebuildGuiTransform()
{
    const GuiFrame f = BuildGuiFrame();
    GuiTransform_Set(f.inverse.m);
    if (g_inGuiPass) GUI_ApplyMatrices();
}

void GuiDispatch(const DrawRect& rect, int32_t subtype, int32_t mask)
{
    Event_DispatchDrawEvent(rect, EVENT_DRAW, subtype, mask);
    ProcessPending();
}

void GuiPass(CRoom* room, int32_t ww, int32_t wh)
{
    g_inGuiPass = true;
    GR_SetViewport(0, 0, ww, wh);
    const GuiFrame f = BuildGuiFrame();
    GuiTransform_Set(f.inverse.m);
    GR_Matrix_SetAll(nullptr, &f.view, &f.projection);
    Room_SetDrawRectangle(f.rect);
    const float guiRect[4] = {f.rect.left, f.rect.top, f.rect.right, f.rect.bottom};
    UILayers_LayoutAll(guiRect, LAYER_KIND_UI_GUI);
    try {
        GuiDispatch(f.rect, EVENT_DRAW_BEGIN, LAYER_MASK_GUI);
        GuiDispatch(f.rect, EVENT_DRAW_GUI_BEGIN, LAYER_MASK_VIEW);
        Room_SetDrawRectangle(f.rect);
        Layer_DrawLayers(room, LAYER_MASK_GUI);
        ProcessPending();
        GuiDispatch(f.rect, EVENT_DRAW_GUI, LAYER_MASK_VIEW);
        GuiDispatch(f.rect, EVENT_DRAW_END, LAYER_MASK_GUI);
        GuiDispatch(f.rect, EVENT_DRAW_GUI_END, LAYER_MASK_VIEW);
    } catch (...) {
        g_inGuiPass = false;
        throw;
    }
    g_inGuiPass = false;
}

void DrawCursor(int32_t ww, int32_t wh)
{
    if (g_host.cursorSprite == nullptr) return;
    const CSprite* sprite = Sprite_Data(g_host.cursorSprite());
    if (sprite == nullptr) return;
    Mat4 view;
    Mat4_Identity(&view);
    view.m[12] = -float(ww) / 2;
    view.m[13] = -float(wh) / 2;
    view.m[14] = 16000.0f;
    GR_Matrix_Set(MatrixKind::View, view);
    float x = 0, y = 0;
    if (g_host.mouseWindowPosition != nullptr) g_host.mouseWindowPosition(&x, &y);
    const float image = g_host.cursorImage != nullptr ? g_host.cursorImage() : 0.0f;
    const bool culling = GR_Projection.spriteCulling;
    GR_Projection.spriteCulling = false;
    sprite->Draw(image, x, y, 1, 1, 0, 0xFFFFFF, 1);
    GR_Projection.spriteCulling = culling;
}

} // namespace

void Room_SetDrawHost(const RoomDrawHost& host)
{
    g_host = host;
    GuiTransform_SetBuilder(RebuildGuiTransform);
    GR_Surface_SetGUIHooks(Room_InGuiPass, GUI_RestoreMatrices);
}

const RoomDrawHost& Room_DrawHost() { return g_host; }

// ---- The application surface ----

const AppSurfaceState& AppSurface_State() { return g_app; }

void AppSurface_Enable(bool enable)
{
    if (g_app.enabled) {
        g_app.savedWidth = g_app.width;
        g_app.savedHeight = g_app.height;
    }
    g_app.enabled = enable;
}

bool AppSurface_IsEnabled() { return g_app.enabled; }
void AppSurface_DrawEnable(bool enable) { g_app.drawEnabled = enable; }
bool AppSurface_IsDrawEnabled() { return g_app.drawEnabled; }
bool AppSurface_Exists() { return GR_Surface_ApplicationSurface() != kNoApplicationSurface; }

void AppSurface_RequestResize(int32_t width, int32_t height)
{
    g_app.resizePending = true;
    g_app.resizeWidth = width;
    g_app.resizeHeight = height;
}

void AppSurface_Reset() { g_app = AppSurfaceState{}; }

void AppSurface_DrawToWindow(int32_t surface, float x, float y, float width, float height, bool keepAspect,
                             bool plainCopy)
{
    VertexBuilder_Flush();
    if (GR_Surface_GetTexture(surface) < 0) return;
    // The plain copy's states are put back as they were afterwards.
    static constexpr int32_t kPlainStates[] = {kRoomStateCullMode, kStateDepthTest, kStateLighting,   kRoomStateFog,
                                               kStateBlending,     kStateAlphaTest, kStateStencilTest};
    uint32_t saved[std::size(kPlainStates)] = {};
    if (plainCopy)
        for (size_t k = 0; k < std::size(kPlainStates); ++k) {
            saved[k] = RenderStateManager::GetRenderState(kPlainStates[k]);
            RenderStateManager::SetRenderState(kPlainStates[k], 0);
        }
    const float sw = float(GR_Surface_GetWidth(surface)), sh = float(GR_Surface_GetHeight(surface));
    if (keepAspect && sw > 0 && sh > 0) {
        const float fitted = width / (sw / sh);
        if (height > fitted) {
            const float drawn = sh / sw * width;
            y += (height - drawn) / 2;
            height = drawn;
        } else if (height < fitted) {
            const float drawn = sw / sh * height;
            x += (width - drawn) / 2;
            width = drawn;
        }
    }
    // A whole-target 1:1 plain copy is a device copy where that is cheaper.
    GRTexture* texture = plainCopy ? GR_Texture_GetGPU(GR_Surface_GetTexture(surface)) : nullptr;
    if (texture == nullptr || float(texture->width) != sw || float(texture->height) != sh ||
        !GR_CopyInPlaceOfPlainDraw(texture, x, y, width, height, GR_DrawDepth))
        GR_Surface_DrawStretched(surface, x, y, width, height, 0xFFFFFF, 1.0f);
    VertexBuilder_Flush();
    if (plainCopy) {
        for (size_t k = 0; k < std::size(kPlainStates); ++k)
            RenderStateManager::SetRenderState(kPlainStates[k], saved[k]);
        RenderStateManager::ApplyAll();
    }
}

// ---- The frame ----

void Room_DrawFrame()
{
    CRoom* room = Layer_CurrentRoom();
    if (room == nullptr) return;
    ProfileScope profile(kProfileRoomDraw);
    const int32_t ww = Window_Width(), wh = Window_Height();
    KeepApplicationSurface(ww, wh);
    GR_SetViewport(0, 0, ww, wh);
    View_SetRoomCamera(0, 0, float(ww), float(wh), 0);
    Room_SetPortScale(1, 1);

    const bool clear = room->clearDisplayBuffer;
    const bool cleared = Event_DispatchPreDraw(WindowRect(ww, wh), EVENT_DRAW, EVENT_DRAW_PRE, clear);
    ProcessPending();
    bool deferredClear = false;
    if (clear && !cleared) {
        if (g_app.inUse)
            deferredClear = true;
        else
            GR_Draw_Clear(ClearColour());
    }

    const int32_t surface = GR_Surface_ApplicationSurface();
    // A surface that could not be made leaves the frame on the current target.
    const bool onSurface = g_app.inUse && GR_Surface_Exists(surface) && GR_Surface_SetTarget(0, surface, -1);
    try {
        Room_DrawViews(room);
    } catch (...) {
        if (onSurface) GR_Surface_ResetTarget();
        throw;
    }
    if (onSurface) {
        const int64_t popStart = Timing_Time();
        GR_Surface_ResetTarget();
        RenderStats_Add(Timing_Time() - popStart);
    }

    PostDraw(ww, wh, deferredClear);
    GR_SetDrawDepth(0);
    if (g_app.drawEnabled && g_app.inUse)
        AppSurface_DrawToWindow(surface, 0, 0, float(ww), float(wh), GR_KeepAspectFlag(), true);
    GuiPass(room, ww, wh);

    const int32_t depth = GR_Surface_StackCount();
    if (depth != 0) {
        Code_RaiseError("Unbalanced surface stack. You MUST use surface_reset_target() for each set. {%d}\n", depth);
        return;
    }
    DrawCursor(ww, wh);
    Room_SetDrawingView(0);
}

void Room_DrawView(const DrawRect& rect, float viewWidth, float viewHeight)
{
    ProfileScope profile(kProfileViewDraw);
    CRoom* room = Layer_CurrentRoom();
    Room_SetDrawRectangle(rect);
    if (room == nullptr) return;
    if (room->clearDisplayBuffer) {
        const int64_t clearStart = Timing_Time();
        GR_Clear(0, 1.0f, 0, 6);
        RenderStats_Add(Timing_Time() - clearStart);
    }
    const float viewRect[4] = {0, 0, viewWidth, viewHeight};
    UILayers_LayoutAll(viewRect, LAYER_KIND_UI_VIEW);
    Event_DispatchDrawEvent(rect, EVENT_DRAW, EVENT_DRAW_BEGIN, LAYER_MASK_VIEW);
    ProcessPending();
    Room_SetDrawRectangle(rect);
    Layer_DrawLayers(room, LAYER_MASK_VIEW);
    ProcessPending();
    Event_DispatchDrawEvent(rect, EVENT_DRAW, EVENT_DRAW_END, LAYER_MASK_VIEW);
    ProcessPending();
}

void Room_FitWindowToViews()
{
    const CRoom* room = Layer_CurrentRoom();
    if (room == nullptr) return;
    int32_t width = room->width, height = room->height;
    if (room->viewsEnabled) {
        width = height = 8;
        for (const CView& view : room->views) {
            if (!view.visible) continue;
            width = std::max(width, view.portX + view.portWidth);
            height = std::max(height, view.portY + view.portHeight);
        }
    }
    width = std::min(width, Display_GetWidth());
    height = std::min(height, Display_GetHeight());
    int32_t requestedWidth = -1, requestedHeight = -1;
    if (g_host.requestedWindowSize != nullptr) g_host.requestedWindowSize(&requestedWidth, &requestedHeight);
    if ((width != requestedWidth || height != requestedHeight) && g_host.setWindowClientSize != nullptr)
        g_host.setWindowClientSize(width, height);
}

void Room_UpdateViewCameras()
{
    CRoom* room = Layer_CurrentRoom();
    if (room == nullptr) return;
    if (!room->viewsEnabled) {
        if (g_host.clearViewGeometry != nullptr)
            for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) g_host.clearViewGeometry(v);
        PublishSurface();
        return;
    }
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
        const CView& view = room->views[v];
        if (!view.visible || view.cameraId == -1) continue;
        if (CCamera* camera = g_CameraManager.GetCamera(view.cameraId)) {
            Room_SetDrawingView(v);
            camera->Update();
        }
    }
    Room_SetDrawingView(0);
    float minX = 999999, minY = 999999, maxRight = -999999, maxBottom = -999999;
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
        const CView& view = room->views[v];
        if (g_host.clearViewGeometry != nullptr) g_host.clearViewGeometry(v);
        if (!view.visible) continue;
        const CCamera* camera = g_CameraManager.GetCamera(view.cameraId);
        if (g_host.setViewGeometry != nullptr)
            g_host.setViewGeometry(v, camera ? camera->viewX : view.viewX, camera ? camera->viewY : view.viewY,
                                   camera ? camera->viewWidth : view.viewWidth,
                                   camera ? camera->viewHeight : view.viewHeight, float(view.portX), float(view.portY),
                                   float(view.portWidth), float(view.portHeight), camera ? camera->angle : view.angle,
                                   view.surfaceId, view.cameraId);
        minX = std::min(minX, float(view.portX));
        minY = std::min(minY, float(view.portY));
        maxRight = std::max(maxRight, float(view.portX + view.portWidth));
        maxBottom = std::max(maxBottom, float(view.portY + view.portHeight));
    }
    // Without a visible view (or with empty ports) the scale stays as it is.
    if (maxRight > minX && maxBottom > minY)
        Room_SetPortScale(float(g_app.width) / (maxRight - minX), float(g_app.height) / (maxBottom - minY));
    PublishSurface();
}

void View_InitRoomCamera() { g_roomCameraId = g_CameraManager.CreateCamera()->id; }

void View_ReleaseRoomCamera()
{
    if (g_roomCameraId >= 0) g_CameraManager.DestroyCamera(g_roomCameraId);
    g_roomCameraId = -1;
}

int32_t View_RoomCameraId() { return g_roomCameraId; }

CCamera* View_SetRoomCamera(float x, float y, float width, float height, float angle)
{
    CCamera* before = g_CameraManager.GetActiveCamera();
    CCamera* camera = g_roomCameraId >= 0 ? g_CameraManager.GetCamera(g_roomCameraId) : nullptr;
    if (camera == nullptr) camera = g_CameraManager.GetDefaultCamera();
    Camera_SetToRectangle(x, y, width, height, angle, camera);
    g_CameraManager.SetActiveCamera(camera->id);
    return before;
}

void Camera_SetToRectangle(float x, float y, float width, float height, float angle, CCamera* camera)
{
    if (camera == nullptr) return;
    if (camera->IsOrthographic()) {
        CameraCache_SetOrtho(x, y, width, height, angle, camera);
        return;
    }
    camera->viewX = x;
    camera->viewY = y;
    camera->viewWidth = width;
    camera->viewHeight = height;
    camera->angle = angle;
    camera->BuildViewPerspective(x + width / 2, y + height / 2);
    camera->ApplyMatrices();
    GR_SetViewBounds(x, y, width, height, angle);
}

bool Room_InGuiPass() { return g_inGuiPass; }

void GUI_BuildMatrices(float view[16], float inverse[16], float* scaleX, float* scaleY, float* offsetX, float* offsetY)
{
    const GuiSettings& g = Gui_Settings();
    const float ww = float(Window_Width()), wh = float(Window_Height());
    const bool surface = AppSurface_Exists() && g_app.inUse;
    const float guiWidth = g.width >= 0 ? float(g.width) : surface ? float(g_app.width) : ww;
    const float guiHeight = g.height >= 0 ? float(g.height) : surface ? float(g_app.height) : wh;
    int32_t x1 = 0, y1 = 0, x2 = int32_t(ww), y2 = int32_t(wh);
    if (g_host.applicationPosition != nullptr) g_host.applicationPosition(&x1, &y1, &x2, &y2);
    float sx, sy, ox, oy;
    if (g.maximise) {
        ox = g.offsetX != kGuiNoOffset ? g.offsetX - std::floor(ww / 2) : -std::floor(ww / 2);
        oy = g.offsetY != kGuiNoOffset ? g.offsetY - std::floor(wh / 2) : -std::floor(wh / 2);
        sx = g.scaleX;
        sy = g.scaleY;
    } else {
        sx = guiWidth != 0 ? float(x2 - x1) / guiWidth : 1.0f;
        sy = guiHeight != 0 ? float(y2 - y1) / guiHeight : 1.0f;
        ox = -float(x2 - x1) / 2;
        oy = -float(y2 - y1) / 2;
    }
    if (sx == 0) sx = 1;
    if (sy == 0) sy = 1;
    std::fill(view, view + 16, 0.0f);
    std::fill(inverse, inverse + 16, 0.0f);
    view[0] = sx;
    view[5] = sy;
    view[10] = view[15] = 1;
    view[12] = ox;
    view[13] = oy;
    view[14] = 16000.0f;
    inverse[0] = 1 / sx;
    inverse[5] = 1 / sy;
    inverse[10] = inverse[15] = 1;
    inverse[12] = -(ww / 2 + ox) / sx;
    inverse[13] = -(wh / 2 + oy) / sy;
    inverse[14] = -1;
    *scaleX = sx;
    *scaleY = sy;
    *offsetX = ox;
    *offsetY = oy;
}

DrawRect GUI_GetVisibleRect() { return BuildGuiFrame().rect; }

void GUI_ApplyMatrices()
{
    const GuiFrame f = BuildGuiFrame();
    GR_Matrix_Set(MatrixKind::View, f.view);
    Room_SetDrawRectangle(f.rect);
}

void GUI_RestoreMatrices()
{
    const GuiFrame f = BuildGuiFrame();
    GR_SetViewport(0, 0, Window_Width(), Window_Height());
    GR_Matrix_SetAll(nullptr, &f.view, &f.projection);
    Room_SetDrawRectangle(f.rect);
}
