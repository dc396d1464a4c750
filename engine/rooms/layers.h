// Layers, UI layers, room drawing and the window fit of a room.
#pragma once

#include <cstdint>

class CRoom;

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
