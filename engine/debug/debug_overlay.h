// The debug overlay's state as the host sets it.
#pragma once

#include <cstdint>

// The overlay's two window-mask words: bit 30 open, bit 1 main window, bit 2 log window.
extern uint32_t DebugOverlay_Flags[2];

inline constexpr uint32_t kDebugOverlayOpenMain = 0x40000002;
inline constexpr uint32_t kDebugOverlayAudioWindow = 0x40000010;

// The overlay's own settings, set by show_debug_overlay.
struct DebugOverlaySettings {
    double scale = 1.0; // 0.5 to 4
    double alpha = 1.0; // opacity, 0 to 1
    bool gamepadControl = true;
    int32_t gamepadIndex = -1; // the gamepad that may steer it, -1 any
};
DebugOverlaySettings& DebugOverlay_Settings();
// Hands a typed character to the overlay; every character message comes here first.
void DebugOverlay_AddInputCharacter(uint32_t codePoint);
// What the overlay's windows want of the input; they say it each frame.
void DebugOverlay_SetInputWanted(bool keyboard, bool mouse);
// True while the overlay is open and wants the keyboard (the mouse): the
// keyboard (mouse) events of the frame are then not raised.
bool DebugOverlay_KeyboardCaptured();
bool DebugOverlay_MouseCaptured();
// Saves the render state and matrices and sets up drawing in window pixels
// (the overlay and the virtual keys draw this way); Restore puts them back.
void DebugOverlay_SaveRenderState();
void DebugOverlay_RestoreRenderState();
