#include "rooms/layers.h"

#include "host/input.h"

// Rooms have no layers or backgrounds yet: there is nothing to move or draw.
void Layer_DetachUILayers(CRoom*) {}
void Layer_AdoptPendingLayers(CRoom*) {}
void UILayers_Reset() {}

// UI layers are drawn unscaled over the window: their space is the window's.
void UILayerMousePosition(int32_t* x, int32_t* y)
{
    *x = g_Mouse.windowX[0];
    *y = g_Mouse.windowY[0];
}
void UILayers_Attach(CRoom*) {}
void UILayers_DetachAll() {}
void Layer_FinishRoomSetup(CRoom*) {}
void Room_FitWindowToViews() {}
void Room_ReleaseBackgrounds(CRoom*) {}
void Room_DrawFrame() {}
void FlexPanel_FreeConfig() {}
void Backgrounds_Release() {}
