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
