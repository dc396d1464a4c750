// The draw state builtins: the current draw colour and whether the frame's
// room draw runs at all. The colour is a 24-bit colour number, red in the low
// byte; the draw alpha is kept apart and never changed by a colour set. Whether
// the frame draws is the host's state: it hands down its setter at start-up.
#pragma once

#include <cstdint>

void Draw_AddFunctions();

uint32_t Draw_GetColour();
void Draw_SetColour(uint32_t colour);
// Where draw_enable_drawevent's switch goes (the frame's drawing flag).
void Draw_SetDrawEventSetter(void (*setter)(bool enabled));
// Back to the start-up colour, white.
void Draw_ResetState();
