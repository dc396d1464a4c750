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
// The draw alpha, 0..1; stored as a byte (the value times 255, truncated, clamped).
void Draw_SetAlpha(float alpha);
float Draw_GetAlpha();
// Corner-id mode: textured quads carry their corner number (0 top-left .. 3
// bottom-left) in the lowest bits of red (bit 0) and blue (bit 16).
void Draw_SetCornerId(bool on);
bool Draw_GetCornerId();
// The four colour words (alpha in the top byte) of a textured quad's corners,
// top-left, top-right, bottom-right, bottom-left; valid until the next call.
const uint32_t* Draw_QuadColours(uint32_t colour, float alpha);
// The alpha byte 0..255 and the colour word: colour in bits 0-23, alpha byte on top.
uint32_t Draw_GetAlphaByte();
uint32_t Draw_GetColourWord();
// Circle precision: a multiple of 4 in 4..64 (24 at start-up); the cos and sin
// tables hold precision + 1 entries, angle 0 to a full turn.
void GR_Draw_SetCirclePrecision(int32_t p);
int32_t GR_Draw_GetCirclePrecision();
void GR_Draw_InitCircleTable();
const float* Draw_CircleCos();
const float* Draw_CircleSin();
// Added to every coordinate a shape emits; (1, 1) at start, (0, 0) unless the
// game's primitive offset option is set.
void Draw_SetPixelOffset(float x, float y);
float Draw_PixelOffsetX();
float Draw_PixelOffsetY();
// The game's configured draw colour word (alpha on top); set it and, again
// when the game is prepared, apply it.
void Draw_SetConfiguredColour(uint32_t word);
void Draw_ApplyConfiguredColour();
// The vector sprite antialiasing switches (levels 0..1) and the skeleton
// blend switches, for their drawing to read.
bool Draw_SvgAAEnabled();
float Draw_SvgAALevel();
bool Draw_SwfAAEnabled();
float Draw_SwfAALevel();
bool Draw_SkeletonBlendOverride();
bool Draw_SkeletonBlendModes();
// Back to the start-up colour, white, opaque, corner ids off.
void Draw_ResetState();
