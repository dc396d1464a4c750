// The UI-layer list, a UI layer's room layer and layout record, and the
// rectangles UI layers are laid out in.
#include "rooms/ui_layers.h"

#include <cstring>
#include <vector>

#include "instances/camera.h"
#include "rooms/flex_panels.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/target_room.h"

namespace kv::uilayer {

UILayer::UILayer(const char* layerName, UILayerType layerType)
    : name(layerName != nullptr ? layerName : ""), type(layerType)
{
    flexNode = FlexPanel_CreateNode(this);
}

UILayer::~UILayer() { FlexPanel_DeleteNode(flexNode); }

void UILayer::CreateRoomLayer(int32_t depth)
{
    CRoom* room = Layer_CurrentRoom();
    if (room == nullptr || roomLayer != nullptr) return;
    roomLayer =
        Layer_Create(room, depth, name.c_str(), type == UILAYER_TYPE_GUI ? LAYER_KIND_UI_GUI : LAYER_KIND_UI_VIEW);
    if (roomLayer != nullptr) roomLayer->visible = visible ? 1 : 0;
}

void UILayer::DestroyRoomLayer()
{
    if (roomLayer == nullptr) return;
    Layer_Destroy(Layer_CurrentRoom(), roomLayer->id);
    roomLayer = nullptr;
}

void UILayer::Layout(const float rect[4], uint32_t kind)
{
    std::memcpy(lastRect, rect, sizeof lastRect);
    lastKind = kind;
    laidOut = true;
}

} // namespace kv::uilayer

using kv::uilayer::UILayer;

namespace {

std::vector<UILayer*>& List()
{
    static std::vector<UILayer*> list;
    return list;
}

GuiSizeSource g_guiSize = nullptr;

} // namespace

void UILayer_Add(UILayer* layer)
{
    if (layer != nullptr) List().push_back(layer);
}

void UILayers_LayoutAll(const float rect[4], uint32_t kind)
{
    for (UILayer* l : List()) l->Layout(rect, kind);
}

void UILayers_Free()
{
    for (UILayer* l : List()) delete l;
    List().clear();
}

UILayer* UILayer_FindByName(const char* name)
{
    if (name == nullptr) return nullptr;
    for (UILayer* l : List())
        if (l->name == name) return l;
    return nullptr;
}

UILayer* UILayer_FindForLayer(const CLayer* layer)
{
    if (layer == nullptr) return nullptr;
    for (UILayer* l : List())
        if (l->roomLayer == layer) return l;
    return nullptr;
}

int32_t UILayer_GetFlexPanelNode(const UILayer* layer) { return layer != nullptr ? layer->flexNode : -1; }

float UILayer_GetOffsetX(const UILayer* layer) { return layer != nullptr ? layer->GetOffsetX() : 0.0f; }
float UILayer_GetOffsetY(const UILayer* layer) { return layer != nullptr ? layer->GetOffsetY() : 0.0f; }
void UILayer_SetOffsetX(UILayer* layer, float x)
{
    if (layer != nullptr) layer->SetOffsetX(x);
}
void UILayer_SetOffsetY(UILayer* layer, float y)
{
    if (layer != nullptr) layer->SetOffsetY(y);
}

void UILayer_Relayout(UILayer* layer)
{
    if (layer == nullptr) return;
    const float rect[4] = {layer->lastRect[0], layer->lastRect[1], layer->lastRect[2], layer->lastRect[3]};
    layer->Layout(rect, layer->lastKind);
}

void UILayer_SetGuiSizeSource(GuiSizeSource source) { g_guiSize = source; }

void UILayer_GuiSpaceRect(float out[4])
{
    int32_t w = 0, h = 0;
    if (g_guiSize != nullptr) g_guiSize(&w, &h);
    out[0] = out[1] = 0;
    out[2] = float(w);
    out[3] = float(h);
}

void UILayer_RoomSpaceRect(float out[4])
{
    out[0] = out[1] = out[2] = out[3] = 0;
    const CRoom* room = Layer_CurrentRoom();
    if (room == nullptr) return;
    out[2] = float(room->width);
    out[3] = float(room->height);
    if (!room->viewsEnabled) return;
    for (const CView& view : room->views) {
        if (!view.visible) continue;
        if (const CCamera* camera = g_CameraManager.GetCamera(view.cameraId)) {
            out[2] = camera->viewWidth;
            out[3] = camera->viewHeight;
        } else {
            out[2] = view.viewWidth;
            out[3] = view.viewHeight;
        }
        return;
    }
}
