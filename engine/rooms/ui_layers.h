// UI layers as the layers core and the layer builtins meet them: the list of
// UI layers by name, each with its room layer, its flex-panel root node, its
// offsets and its last layout, and the two rectangles a layout runs in (GUI
// space and room/view space). The UI-layer data of the game file and the
// placement of leaf elements come with the UI-layer reader; here a layout
// records its rectangle and kind.
//
// Invariants: names are unique in practice but looked up exactly (case-
// sensitive), first in list order; the list owns its UI layers; a UI layer's
// room layer is null while it has none.
#pragma once

#include <cstdint>
#include <string>

class CLayer;

namespace kv::uilayer {

enum UILayerType : uint32_t { UILAYER_TYPE_GUI = 1, UILAYER_TYPE_VIEW = 2 };

class UILayerBase {
public:
    virtual ~UILayerBase() = default;
};

class UILayerRoot : public UILayerBase {
public:
    virtual void CreateRoomLayer(int32_t depth) = 0;
    virtual void DestroyRoomLayer() = 0;
    // rect: x1, y1, x2, y2; kind: the layer kind it is laid out for (4 GUI, 2 view).
    virtual void Layout(const float rect[4], uint32_t kind) = 0;
};

class UILayerContainer : public UILayerBase {
public:
    virtual bool IsUILayer() const = 0;
    int32_t flexNode = -1;
    bool clipContent = false;
};

class UILayer final : public UILayerRoot, public UILayerContainer {
public:
    UILayer(const char* layerName, UILayerType layerType);
    ~UILayer() override;

    // The room layer in the current room: kind 4 for a GUI-space layer, 2 for a view-space one.
    void CreateRoomLayer(int32_t depth) override;
    void DestroyRoomLayer() override;
    void Layout(const float rect[4], uint32_t kind) override;
    bool IsUILayer() const override { return true; }

    float GetOffsetX() const { return offsetX; }
    float GetOffsetY() const { return offsetY; }
    void SetOffsetX(float x) { offsetX = x; }
    void SetOffsetY(float y) { offsetY = y; }

    std::string name;
    UILayerType type;
    bool visible = true;
    bool laidOut = false;
    CLayer* roomLayer = nullptr;
    float lastRect[4] = {};
    uint32_t lastKind = 0;
    float offsetX = 0, offsetY = 0;
};

} // namespace kv::uilayer

// The list of UI layers (it takes ownership).
void UILayer_Add(kv::uilayer::UILayer* layer);
void UILayers_Free();
// Lays every UI layer out in the rectangle for the layer kind (the room draw:
// 2 per view, 4 before the GUI pass), in list order.
void UILayers_LayoutAll(const float rect[4], uint32_t kind);
kv::uilayer::UILayer* UILayer_FindByName(const char* name);
kv::uilayer::UILayer* UILayer_FindForLayer(const CLayer* layer);
// The node id of its root container (-1 for none or a null layer).
int32_t UILayer_GetFlexPanelNode(const kv::uilayer::UILayer* layer);
// Its offsets (0 for null); the setters do nothing for null.
float UILayer_GetOffsetX(const kv::uilayer::UILayer* layer);
float UILayer_GetOffsetY(const kv::uilayer::UILayer* layer);
void UILayer_SetOffsetX(kv::uilayer::UILayer* layer, float x);
void UILayer_SetOffsetY(kv::uilayer::UILayer* layer, float y);
// Runs the layout again with the stored rectangle and kind; nothing for null.
void UILayer_Relayout(kv::uilayer::UILayer* layer);

// The display area in GUI coordinates; the host supplies the GUI size.
using GuiSizeSource = void (*)(int32_t* width, int32_t* height);
void UILayer_SetGuiSizeSource(GuiSizeSource source);
void UILayer_GuiSpaceRect(float out[4]);
// Origin (0, 0); with views in the current room the first visible view's size
// (its camera's view size when it has one), else the room's size.
void UILayer_RoomSpaceRect(float out[4]);
