// The GUI layer's settings and its window-to-GUI transform, as the room draw's
// GUI pass keeps them. The GUI builtins write the settings; the GUI pass
// rebuilds the transform from them. Until a GUI pass has built it, the
// transform is the identity and not ready.
#pragma once

#include <cstdint>

// An offset of this value means none was given.
inline constexpr float kGuiNoOffset = 2147483648.0f;

struct GuiSettings {
    int32_t width = -1, height = -1; // -1: follow the application surface or the window
    float scaleX = 1, scaleY = 1;
    float offsetX = -1, offsetY = -1;
    bool maximise = false;
};
GuiSettings& Gui_Settings();

// Row-major 4 x 4; a window point (x, y) maps to (x m[0] + y m[4] + m[12], x m[1] + y m[5] + m[13]).
const float* GuiTransform_Matrix();
void GuiTransform_Set(const float matrix[16]);
// Set once the GUI pass has made a transform.
bool GuiTransform_Ready();
// Who rebuilds the transform from the settings (the GUI pass installs itself).
using GuiTransformBuilder = void (*)();
void GuiTransform_SetBuilder(GuiTransformBuilder builder);
// Rebuilds the transform when it is ready; otherwise the next GUI pass does.
void GuiTransform_Recompute();
// Settings and transform as at process start.
void Gui_Reset();
