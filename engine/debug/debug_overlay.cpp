// Debug overlay state.
#include "debug/debug_overlay.h"

uint32_t DebugOverlay_Flags[2] = {0, 0};

DebugOverlaySettings& DebugOverlay_Settings()
{
    static DebugOverlaySettings settings;
    return settings;
}
// No overlay window yet: a typed character has nowhere to go.
void DebugOverlay_AddInputCharacter(uint32_t) {}

// The renderer keeps no render states or matrices yet, so there is nothing to
// save or set; window pixels are already the only space it draws in.
void DebugOverlay_SaveRenderState() {}
void DebugOverlay_RestoreRenderState() {}
