// Debug overlay state.
#include "debug/debug_overlay.h"

uint32_t DebugOverlay_Flags[2] = {0, 0};

namespace {
bool g_wantsKeyboard = false;
bool g_wantsMouse = false;

bool OverlayOpen() { return (DebugOverlay_Flags[0] & 0x40000000u) != 0; }
} // namespace

DebugOverlaySettings& DebugOverlay_Settings()
{
    static DebugOverlaySettings settings;
    return settings;
}
// No overlay window yet: a typed character has nowhere to go.
void DebugOverlay_AddInputCharacter(uint32_t) {}

void DebugOverlay_SetInputWanted(bool keyboard, bool mouse)
{
    g_wantsKeyboard = keyboard;
    g_wantsMouse = mouse;
}

bool DebugOverlay_KeyboardCaptured() { return OverlayOpen() && g_wantsKeyboard; }
bool DebugOverlay_MouseCaptured() { return OverlayOpen() && g_wantsMouse; }

// The renderer keeps no render states or matrices yet, so there is nothing to
// save or set; window pixels are already the only space it draws in.
void DebugOverlay_SaveRenderState() {}
void DebugOverlay_RestoreRenderState() {}
