// Layers, UI layers, room drawing and the window fit of a room.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

enum LayerKind : int32_t { LAYER_KIND_ROOM = 1, LAYER_KIND_UI_VIEW = 2, LAYER_KIND_UI_GUI = 4 };

// One layer of a room's layer list.
class CLayer {
public:
    int32_t id = -1;
    int32_t depth = 0;
    float xoffset = 0, yoffset = 0;
    float hspeed = 0, vspeed = 0;
    uint8_t visible = 1;
    uint8_t destroyGuard = 0; // set while the layer is being emptied
    int32_t kind = LAYER_KIND_ROOM;
    CLayer* next = nullptr;
    CLayer* previous = nullptr;
};

// The room's layer with that id, or null (a null room gives null).
CLayer* Layer_FindById(CRoom* room, int32_t id);
// Puts the instance on the layer: it takes the layer's id and depth and the
// UI-layer flags of the layer's kind. Nothing when it is already on a layer.
void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance, int32_t orderKey);
// Takes the instance off its layer.
void Layer_RemoveInstance(CRoom* room, CInstance* instance);

// The window mouse position mapped into UI-layer space.
void UILayerMousePosition(int32_t* x, int32_t* y);

void Layer_DetachUILayers(CRoom* room);
void Layer_AdoptPendingLayers(CRoom* room);
void UILayers_Reset();
void UILayers_Attach(CRoom* room);
void UILayers_DetachAll();
void Layer_FinishRoomSetup(CRoom* room);
void Room_FitWindowToViews();
void Room_ReleaseBackgrounds(CRoom* room);
// Draws the current room: views, layers and the GUI pass.
void Room_DrawFrame();
void FlexPanel_FreeConfig();
void Backgrounds_Release();
