#include "graphics/fonts.h"

NamedAssets g_FontAssets;

int32_t Font_FindByName(const char* name) { return g_FontAssets.Find(name); }
bool Font_IsValid(int32_t index) { return g_FontAssets.Exists(index); }
const char* Font_GetName(int32_t index) { return g_FontAssets.GetName(index); }
void Font_ListIds(std::vector<int32_t>& out) { g_FontAssets.ListIds(out); }

namespace {

class NoTextRenderer final : public TextRenderer {
public:
    void Draw(float, float, const char*, float, float) override {}
    float Width(const char*) override { return 0; }
};

NoTextRenderer s_noText;
TextRenderer* s_textRenderer = &s_noText;

} // namespace

void Text_SetRenderer(TextRenderer* renderer) { s_textRenderer = renderer ? renderer : &s_noText; }

void GR_Text_Draw(float x, float y, const char* text, float lineSeparation, float lineWidth)
{
    s_textRenderer->Draw(x, y, text, lineSeparation, lineWidth);
}

float GR_Text_Width(const char* text) { return s_textRenderer->Width(text); }
