#include "rooms/layers.h"

// Rooms have no layers or backgrounds yet: there is nothing to move or draw.
void Layer_DetachUILayers(CRoom*) {}
void Layer_AdoptPendingLayers(CRoom*) {}
void UILayers_Reset() {}
void UILayers_Attach(CRoom*) {}
void UILayers_DetachAll() {}
void Layer_FinishRoomSetup(CRoom*) {}
void Room_FitWindowToViews() {}
void Room_ReleaseBackgrounds(CRoom*) {}
void Room_DrawFrame() {}
void FlexPanel_FreeConfig() {}
void Backgrounds_Release() {}
