// The room draw's layer pass and the view set-up of view-space UI layers.
// Elements have no drawing of their own yet: a layer's pass is its view
// set-up, its depth and its begin and end scripts.
#include "rooms/layer_draw.h"

#include <cmath>
#include <vector>

#include "instances/camera.h"
#include "render/gpu_device.h"
#include "rooms/layer_builtins.h"
#include "rooms/layer_scripts.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/target_room.h"

namespace {

float g_portScaleX = 1, g_portScaleY = 1;
int32_t g_drawingView = 0;

void DrawViewLayers(CRoom* room) { Layer_DrawLayers(room, LAYER_MASK_VIEW); }

} // namespace

void Room_SetPortScale(float scaleX, float scaleY)
{
    g_portScaleX = scaleX;
    g_portScaleY = scaleY;
}

void Room_GetPortScale(float* scaleX, float* scaleY)
{
    *scaleX = g_portScaleX;
    *scaleY = g_portScaleY;
}

void Room_SetDrawingView(int32_t view) { g_drawingView = view; }
int32_t Room_DrawingView() { return g_drawingView; }

void Room_SetCameraView(float x, float y, float width, float height, float angle, CCamera* camera)
{
    if (camera == nullptr) return;
    camera->viewX = x;
    camera->viewY = y;
    camera->viewWidth = width;
    camera->viewHeight = height;
    camera->angle = angle;
    camera->BuildViewOrtho(x + width / 2, y + height / 2);
    camera->ApplyMatrices();
}

// Saves the viewport and the camera's view, then draws into the current
// view's port with the camera looking at (0, 0) of the same size.
void CLayer::BeginUIView()
{
    if (kind != LAYER_KIND_UI_VIEW) return;
    GR_GetViewport(&savedViewport[0], &savedViewport[1], &savedViewport[2], &savedViewport[3]);
    CCamera* camera = g_CameraManager.GetActiveCamera();
    if (camera != nullptr) {
        if (camera->dirty) camera->RebuildView();
        savedCameraView[0] = camera->viewX;
        savedCameraView[1] = camera->viewY;
        savedCameraView[2] = camera->viewWidth;
        savedCameraView[3] = camera->viewHeight;
    }
    CRoom* room = Layer_CurrentRoom();
    if (room == nullptr || !room->viewsEnabled) return;
    const int32_t v = g_drawingView;
    if (v < 0 || v >= ROOM_VIEW_COUNT) return;
    const CView& view = room->views[v];
    GR_SetViewport(int32_t(std::trunc(float(view.portX) * g_portScaleX)),
                   int32_t(std::trunc(float(view.portY) * g_portScaleY)),
                   int32_t(std::trunc(float(view.portWidth) * g_portScaleX)),
                   int32_t(std::trunc(float(view.portHeight) * g_portScaleY)));
    Room_SetCameraView(0, 0, savedCameraView[2], savedCameraView[3], 0, camera);
}

void CLayer::EndUIView()
{
    if (kind != LAYER_KIND_UI_VIEW) return;
    CRoom* room = Layer_CurrentRoom();
    if (room != nullptr && room->viewsEnabled)
        GR_SetViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    if (CCamera* camera = g_CameraManager.GetActiveCamera())
        Room_SetCameraView(savedCameraView[0], savedCameraView[1], std::trunc(savedCameraView[2]),
                           std::trunc(savedCameraView[3]), 0, camera);
}

void Layer_DrawLayer(CLayer* layer)
{
    if (layer == nullptr) return;
    layer->BeginUIView();
    GR_SetDrawDepth(Layer_IsDrawDepthForced() ? Layer_ForcedDrawDepth() : float(layer->depth));
    // A script that leaves by an error still has the view set-up undone.
    try {
        if (layer->HasBeginScript()) Layer_RunScript(layer, &layer->beginScript);
        if (layer->HasEndScript()) Layer_RunScript(layer, &layer->endScript);
    } catch (...) {
        layer->EndUIView();
        throw;
    }
    layer->EndUIView();
}

void Layer_DrawLayers(CRoom* room, int32_t kindMask)
{
    if (room == nullptr) return;
    // Scripts may create and destroy layers: the pass covers the layers the
    // room had when it began that are still there when their turn comes.
    std::vector<int32_t> ids;
    ids.reserve(size_t(room->layerCount));
    for (CLayer* layer = room->firstLayer; layer != nullptr; layer = layer->next) ids.push_back(layer->id);
    for (int32_t id : ids) {
        CLayer* layer = Layer_FindById(room, id);
        if (layer != nullptr && layer->visible != 0 && (layer->kind & kindMask) != 0) Layer_DrawLayer(layer);
    }
}

void Room_DrawViews(CRoom* room)
{
    if (room == nullptr) return;
    if (!room->viewsEnabled) {
        Room_SetDrawingView(0);
        DrawViewLayers(room);
    } else {
        for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
            const CView& view = room->views[v];
            if (!view.visible) continue;
            if (CCamera* camera = g_CameraManager.GetCamera(view.cameraId)) {
                Room_SetDrawingView(v);
                camera->Update();
            }
        }
        CCamera* before = g_CameraManager.GetActiveCamera();
        for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
            const CView& view = room->views[v];
            if (!view.visible) continue;
            Room_SetDrawingView(v);
            CCamera* camera = g_CameraManager.GetCamera(view.cameraId);
            g_CameraManager.SetActiveCamera(camera != nullptr ? camera->id : -1);
            if (camera != nullptr) camera->ApplyMatrices();
            DrawViewLayers(room);
        }
        g_CameraManager.SetActiveCamera(before != nullptr ? before->id : -1);
        Room_SetDrawingView(0);
    }
    Layer_DrawLayers(room, LAYER_MASK_GUI);
}
