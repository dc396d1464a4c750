#include "rooms/layers.h"

#include "host/input.h"
#include "rooms/room.h"

CLayer* Layer_FindById(CRoom* room, int32_t id)
{
    if (room == nullptr) return nullptr;
    for (CLayer* l = room->firstLayer; l != nullptr; l = l->next)
        if (l->id == id) return l;
    return nullptr;
}

// Layers hold no element lists yet: membership lives in the instance alone.
void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance, int32_t)
{
    if (room == nullptr || layer == nullptr || instance == nullptr) return;
    if ((instance->instanceFlags & INSTANCE_MANAGED_LAYER) != 0) return;
    instance->instanceFlags |= INSTANCE_MANAGED_LAYER;
    instance->layerId = layer->id;
    if (layer->kind == LAYER_KIND_ROOM)
        instance->instanceFlags &= ~INSTANCE_UI_LAYER;
    else
        instance->instanceFlags |= INSTANCE_UI_LAYER;
    if (layer->kind == LAYER_KIND_UI_GUI)
        instance->instanceFlags |= INSTANCE_UI_LAYER_GUI;
    else
        instance->instanceFlags &= ~INSTANCE_UI_LAYER_GUI;
    instance->depth = float(layer->depth);
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || (instance->instanceFlags & INSTANCE_MANAGED_LAYER) == 0) return;
    instance->layerId = -1;
    instance->instanceFlags &= ~(INSTANCE_MANAGED_LAYER | INSTANCE_UI_LAYER | INSTANCE_UI_LAYER_GUI);
}

// Rooms have no layers or backgrounds yet: there is nothing to move or draw.
void Layer_DetachUILayers(CRoom*) {}
void Layer_AdoptPendingLayers(CRoom*) {}
void UILayers_Reset() {}

// UI layers are drawn unscaled over the window: their space is the window's.
void UILayerMousePosition(int32_t* x, int32_t* y)
{
    *x = IO_GetDeviceX(0);
    *y = IO_GetDeviceY(0);
}
void UILayers_Attach(CRoom*) {}
void UILayers_DetachAll() {}
void Layer_FinishRoomSetup(CRoom*) {}
void Room_FitWindowToViews() {}
void Room_ReleaseBackgrounds(CRoom*) {}
void Room_DrawFrame() {}
void FlexPanel_FreeConfig() {}
void Backgrounds_Release() {}
