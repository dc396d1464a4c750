// The debug overlay's state as the host sets it.
#pragma once

#include <cstdint>

// The overlay's two window-mask words: bit 30 open, bit 1 main window, bit 2 log window.
extern uint32_t DebugOverlay_Flags[2];

inline constexpr uint32_t kDebugOverlayOpenMain = 0x40000002;
inline constexpr uint32_t kDebugOverlayAudioWindow = 0x40000010;

// Hands a typed character to the overlay; every character message comes here first.
void DebugOverlay_AddInputCharacter(uint32_t codePoint);
