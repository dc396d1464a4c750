// The font assets by index and name, and the text seam: drawing and measuring
// text with the current font, colour and alignment goes through one renderer.
#pragma once

#include <cstdint>
#include <vector>

#include "script/named_assets.h"

extern NamedAssets g_FontAssets;

// The font's index, or -1 when no font has that exact name.
int32_t Font_FindByName(const char* name);
bool Font_IsValid(int32_t index);
// The font's name, or null when no font has that index.
const char* Font_GetName(int32_t index);
// Appends the index of every existing font.
void Font_ListIds(std::vector<int32_t>& out);

// What draws and measures text. The default draws nothing and measures 0 until
// a renderer that rasterises fonts is installed.
class TextRenderer {
public:
    virtual ~TextRenderer() = default;
    // lineSeparation and lineWidth below 0: the font's default, no wrapping.
    virtual void Draw(float x, float y, const char* text, float lineSeparation, float lineWidth) = 0;
    virtual float Width(const char* text) = 0;
};
// Installs a renderer; null restores the default.
void Text_SetRenderer(TextRenderer* renderer);

void GR_Text_Draw(float x, float y, const char* text, float lineSeparation = -1, float lineWidth = -1);
float GR_Text_Width(const char* text);
