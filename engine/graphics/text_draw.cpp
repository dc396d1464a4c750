#include "graphics/text_draw.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "graphics/fonts.h"
#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "graphics/texture_draw.h"
#include "graphics/texture_table.h"
#include "platform/console.h"
#include "render/draw_builtins.h"
#include "script/calls.h"
#include "script/utf8.h"

namespace {

constexpr float kTextTurnThreshold = 0.001f;
constexpr float kDegrees = 3.14159265358979323846f / 180.0f;

struct TextState {
    int32_t current = -1;
    int32_t hAlign = 0, vAlign = 0;
    std::unique_ptr<CFontKV> builtIn;
    bool builtInTried = false;
};

TextState& Text()
{
    static TextState state;
    return state;
}

bool IsBreak(char32_t c) { return c == 13 || c == 10; }

// The length of the break at p: 2 for CR LF and LF CR, else 1.
size_t BreakLength(const char32_t* p) { return (p[0] == 13 && p[1] == 10) || (p[0] == 10 && p[1] == 13) ? 2 : 1; }

std::string CallStackText()
{
    std::string text;
    for (const StackTraceFrame* f = g_StackTraceHead; f != nullptr; f = f->next) {
        if (f->name == nullptr) continue;
        text += f->name;
        text += " (line ";
        text += std::to_string(f->line + 1);
        text += ")\n";
    }
    return text;
}

uint32_t TextAlphaByte(float alpha) { return uint32_t(std::clamp(int32_t(alpha * 255.0f), 0, 255)); }

// Per channel a + (b - a) x f.
uint32_t TextMerge(uint32_t a, uint32_t b, float f)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
        out |= uint32_t(std::clamp(int32_t(ca + (cb - ca) * f), 0, 255)) << shift;
    }
    return out;
}

// Four corner colours with the alpha byte, and the corner ids in that mode.
void TextCornerColours(uint32_t out[4], const uint32_t in[4], float alpha)
{
    const uint32_t a = TextAlphaByte(alpha) << 24;
    for (int i = 0; i < 4; ++i) out[i] = (in[i] & 0xFFFFFFu) | a;
    if (!Draw_GetCornerId()) return;
    out[0] &= ~0x10001u;
    out[1] = (out[1] & ~0x10000u) | 1u;
    out[2] = (out[2] & ~1u) | 0x10000u;
    out[3] |= 0x10001u;
}

// How one line is drawn: the glyph scales, the turn and the colours.
struct LineStyle {
    float sx = 1, sy = 1;
    float angle = 0; // degrees
    uint32_t colour = 0xFFFFFF;
    float alpha = 1;
    bool gradient = false;
    uint32_t c[4] = {}; // top-left, top-right, bottom-right, bottom-left
    // Laid-out lines: no ascender offset (the baseline flag moves down to the
    // baseline), cs after every character, `extra` after every space.
    bool ext = false, baseline = false;
    float cs = 0, extra = 0;
};

// A point `along` the baseline and `down` from the line origin.
struct LineFrame {
    float x, y, c, s;
    bool turned;
    void At(float along, float down, float* ox, float* oy) const
    {
        if (!turned) {
            *ox = x + along;
            *oy = y + down;
        } else {
            *ox = x + c * along + s * down;
            *oy = y - s * along + c * down;
        }
    }
};

void DrawLine(CFontKV& font, float x, float y, const char32_t* line, const LineStyle& style)
{
    const float radians = style.angle * kDegrees;
    const bool turned = std::fabs(style.angle) >= kTextTurnThreshold;
    LineFrame frame{x, y, std::cos(radians), std::sin(radians), turned};
    // The origin moves up by the ascender offset, against "down".
    if (!style.ext)
        frame.At(0, -float(font.ascenderOffset) * style.sy, &frame.x, &frame.y);
    else if (style.baseline)
        frame.At(0, float(font.lineHeight - font.ascender - font.ascenderOffset) * style.sy, &frame.x, &frame.y);

    if (const CSprite* sprite = Sprite_Data(font.spriteIndex); sprite != nullptr) {
        // Laid out, a frame's top-left corner lands on the pen, not its origin.
        float pen = style.ext ? float(sprite->xOrigin) * style.sx : 0.0f;
        const float down = style.ext ? float(sprite->yOrigin) * style.sy : 0.0f;
        for (const char32_t* p = line; *p != 0; ++p) {
            const FontGlyph* g = font.GetGlyph(int32_t(*p));
            if (g == nullptr) {
                if (style.ext) pen += style.cs;
                continue;
            }
            if (*p != U' ') {
                float gx = 0, gy = 0;
                frame.At(pen + float(g->offset) * style.sx, down + float(g->yoffset) * style.sy, &gx, &gy);
                if (style.gradient)
                    sprite->DrawGeneral(float(g->w), 0, 0, float(sprite->width), float(sprite->height), gx, gy,
                                        style.sx, style.sy, style.angle, style.c[0], style.c[1], style.c[2], style.c[3],
                                        style.alpha);
                else
                    sprite->Draw(float(g->w), gx, gy, style.sx, style.sy, style.angle, style.colour, style.alpha);
            }
            pen += float(g->shift) * style.sx + (style.ext ? style.cs : 0.0f);
        }
        return;
    }

    const int32_t textureIndex = font.DrawTexture();
    if (textureIndex < 0) return;
    // Caching glyphs writes into the texture, never replaces it.
    const TextureTableEntry* page = GR_Texture_Get(textureIndex);
    const int32_t spread = font.sdfEnabled ? font.sdfSpread : 0;
    const float lineWidth = style.gradient ? float(font.TextWidth(line, 0)) : 0.0f;
    uint32_t plain[4] = {};
    if (!style.gradient) std::copy_n(Draw_QuadColours(style.colour, style.alpha), 4, plain);
    float pen = 0, advanced = 0;
    int32_t previous = -1;
    for (const char32_t* p = line; *p != 0; ++p) {
        const FontGlyph* g = font.GetGlyph(int32_t(*p), true);
        if (g == nullptr) {
            previous = -1;
            if (style.ext) pen += style.cs;
            continue;
        }
        int16_t kern = 0;
        if (previous >= 0 && g->kerningCount > 0 && g->FindKerning(previous, &kern)) pen += float(kern) * style.sx;
        previous = int32_t(*p);
        if (g->w * g->h > 0 && page != nullptr && page->texture != nullptr && g->x >= 0) {
            const float left = float(g->offset - spread - 1) * style.sx;
            const float top = float(g->yoffset - spread - 1) * style.sy;
            const float right = left + float(g->w + 2) * style.sx;
            const float bottom = top + float(g->h + 2) * style.sy;
            float cx[4], cy[4];
            frame.At(pen + left, top, &cx[0], &cy[0]);
            frame.At(pen + right, top, &cx[1], &cy[1]);
            frame.At(pen + right, bottom, &cx[2], &cy[2]);
            frame.At(pen + left, bottom, &cx[3], &cy[3]);
            const float sourceX = font.pageEntry != nullptr ? float(font.pageEntry->sourceX) : 0.0f;
            const float sourceY = font.pageEntry != nullptr ? float(font.pageEntry->sourceY) : 0.0f;
            const float u0 = (sourceX + float(g->x) - 1) * page->texelWidth;
            const float v0 = (sourceY + float(g->y) - 1) * page->texelHeight;
            const float u1 = u0 + float(g->w + 2) * page->texelWidth;
            const float v1 = v0 + float(g->h + 2) * page->texelHeight;
            uint32_t colours[4];
            if (style.gradient) {
                // A line of width 0 takes the fractions 0.
                const float fl = lineWidth != 0 ? advanced / lineWidth : 0.0f;
                const float fr = lineWidth != 0 ? (advanced + float(g->shift) * font.scaleX) / lineWidth : 0.0f;
                const uint32_t merged[4] = {
                    TextMerge(style.c[0], style.c[1], fl), TextMerge(style.c[0], style.c[1], fr),
                    TextMerge(style.c[3], style.c[2], fr), TextMerge(style.c[3], style.c[2], fl)};
                TextCornerColours(colours, merged, style.alpha);
            } else {
                std::copy_n(plain, 4, colours);
            }
            if (!GR_Quad_EmitCorners(page->texture, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3], u0, v0, u1,
                                     v1, colours))
                return;
        }
        pen += float(g->shift) * style.sx;
        advanced += float(g->shift) * font.scaleX;
        if (style.ext) pen += style.cs + (*p == U' ' ? style.extra : 0.0f);
    }
}

// Draws once, or, for an SDF font with a drop shadow, first the shadow through
// the blur shader and then the text; each pass of an SDF font inside its shader.
template <typename Draw> void DrawPasses(CFontKV* font, const FontEffects* effects, Draw&& draw)
{
    if (Font_UsesShadowPass(font, effects)) {
        Font_BeginSDFShader(font, true, effects);
        draw(true);
        Font_EndSDFShader();
    }
    const bool sdf = font->IsSDF();
    if (sdf) Font_BeginSDFShader(font, false, effects);
    draw(false);
    if (sdf) Font_EndSDFShader();
}

// The parameters every draw_text form shares.
struct TextBlock {
    CFontKV* font = nullptr;
    TStringList lines;
    int32_t lineHeight = 0; // L, the height of "M"
    int32_t step = 0;       // S
};

bool PrepareBlock(const char* text, int32_t separation, int32_t wrapWidth, TextBlock& b)
{
    if (text == nullptr) return false;
    b.font = Font_ResolveCurrent();
    if (b.font == nullptr) return false;
    GR_Text_SplitLines(text, wrapWidth, b.lines);
    b.lineHeight = b.font->GetLineHeight();
    b.step = separation < 0 ? b.lineHeight : separation;
    return b.lines.Count() > 0;
}

int32_t AlignOffset(int32_t width)
{
    switch (Text().hAlign) {
    case 1: return -int32_t(float(width) / 2.0f);
    case 2: return -width;
    default: return 0;
    }
}

void DrawBlockAxisAligned(float x, float y, TextBlock& b, const LineStyle& style)
{
    const int32_t n = b.lines.Count();
    for (int32_t j = 0; j < n; ++j) {
        const char32_t* line = b.lines.lines[size_t(j)];
        if (line[0] == 0) continue;
        const int32_t w = Text().hAlign != 0 ? b.font->TextWidth(line, 0) : 0;
        DrawLine(*b.font, x + float(AlignOffset(w)), y + float(j * b.step), line, style);
    }
}

void DrawBlockTransformed(float x, float y, TextBlock& b, float xScale, float yScale, LineStyle style)
{
    const int32_t n = b.lines.Count();
    const float radians = style.angle * kDegrees, s = std::sin(radians), c = std::cos(radians);
    const float stepX = s * yScale * float(b.step), stepY = c * yScale * float(b.step);
    if (Text().vAlign == 1) {
        x -= stepX * float(n) / 2.0f;
        y -= stepY * float(n) / 2.0f;
    } else if (Text().vAlign == 2) {
        x -= stepX * float(n);
        y -= stepY * float(n);
    }
    style.sx = xScale * b.font->scaleX;
    style.sy = yScale * b.font->scaleY;
    const FontEffects& e = b.font->effects;
    DrawPasses(b.font, nullptr, [&](bool shadow) {
        float ox = x, oy = y;
        if (shadow) {
            const float dx = e.dropShadowOffsetX * style.sx, dy = e.dropShadowOffsetY * style.sy;
            ox = x + dx * c + dy * s;
            oy = y - dx * s + dy * c;
        }
        for (int32_t j = 0; j < n; ++j) {
            const char32_t* line = b.lines.lines[size_t(j)];
            if (line[0] == 0) continue;
            const float w = Text().hAlign != 0 ? float(b.font->TextWidth(line, 0)) : 0.0f;
            const float h = Text().hAlign == 1 ? -(w * xScale / 2.0f) : Text().hAlign == 2 ? -(w * xScale) : 0.0f;
            const float lx = ox + float(j) * stepX, ly = oy + float(j) * stepY;
            DrawLine(*b.font, lx + h * c, ly - h * s, line, style);
        }
    });
}

// The axis-aligned forms: the shadow pass moves the block by the drop shadow offset.
void DrawBlockWithPasses(float x, float y, TextBlock& b, const LineStyle& style)
{
    const FontEffects& e = b.font->effects;
    DrawPasses(b.font, nullptr, [&](bool shadow) {
        DrawBlockAxisAligned(shadow ? x + e.dropShadowOffsetX : x, shadow ? y + e.dropShadowOffsetY : y, b, style);
    });
}

} // namespace

bool Text_IsWhitespace(char32_t c)
{
    return c == 0 || (c >= 9 && c <= 13) || c == 0x20 || c == 0x85 || c == 0x1680 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200D) || c == 0x2028 || c == 0x2029 || c == 0x205F ||
           c == 0x3000;
}

CFontKV* Font_BuiltIn()
{
    TextState& t = Text();
    if (!t.builtIn && !t.builtInTried) {
        t.builtInTried = true;
        auto font = std::make_unique<CFontKV>();
        if (Font_MakeBuiltIn(*font)) t.builtIn = std::move(font);
    }
    return t.builtIn.get();
}

void Font_SetCurrent(int32_t index)
{
    if (Font_IsValid(index)) {
        Text().current = index;
        return;
    }
    Font_BuiltIn();
    Text().current = -1;
}

int32_t Font_GetCurrent() { return Text().current; }

CFontKV* Font_ResolveCurrent()
{
    if (CFontKV* font = Font_Data(Text().current); font != nullptr) return font;
    return Font_BuiltIn();
}

void GR_Text_SetHAlign(int32_t align) { Text().hAlign = align == 1 || align == 2 ? align : 0; }
void GR_Text_SetVAlign(int32_t align) { Text().vAlign = align == 1 || align == 2 ? align : 0; }
int32_t GR_Text_GetHAlign() { return Text().hAlign; }
int32_t GR_Text_GetVAlign() { return Text().vAlign; }

void GR_Text_ResetState()
{
    TextState& t = Text();
    t.current = -1;
    t.hAlign = t.vAlign = 0;
    Draw_ResetState();
}

void GR_Text_Shutdown()
{
    Text().builtIn.reset();
    Text().builtInTried = false;
    GR_Text_ResetState();
}

void DefaultFont_Free() { GR_Text_Shutdown(); }

void GR_Text_SplitLines(const char* text, int32_t wrapWidth, TStringList& list)
{
    list.lines.clear();
    list.buffer.clear();
    if (text == nullptr) return;
    for (const char* p = text; *p != 0;) list.buffer.push_back(char32_t(UTF8_DecodeChar(&p)));
    const size_t n = list.buffer.size();
    list.buffer.push_back(0);
    if (n == 0) return;
    char32_t* buf = list.buffer.data();

    if (wrapWidth < 0) {
        size_t start = 0, i = 0;
        while (i < n) {
            if (!IsBreak(buf[i])) {
                ++i;
                continue;
            }
            const size_t length = BreakLength(buf + i);
            buf[i] = 0;
            list.lines.push_back(buf + start);
            i += length;
            start = i;
        }
        if (start < n) list.lines.push_back(buf + start);
        return;
    }

    const CFontKV* font = Font_ResolveCurrent();
    auto advance = [font](int32_t previous, char32_t c) {
        return font != nullptr ? font->GetShiftKerned(previous, int32_t(c)) : 0;
    };
    // The line [from, to) with its trailing whitespace cut.
    auto endCut = [&](size_t from, size_t to) {
        while (to > from && Text_IsWhitespace(buf[to - 1])) --to;
        buf[to] = 0;
        list.lines.push_back(buf + from);
    };
    size_t s = 0;
    while (s < n) {
        int32_t total = 0, last = 0;
        size_t p = s;
        int32_t previous = -1;
        while (p < n && buf[p] == U' ' && total < wrapWidth) {
            last = advance(previous, U' ');
            total += last;
            previous = ' ';
            ++p;
        }
        previous = -1;
        while (p < n && !IsBreak(buf[p]) && total < wrapWidth) {
            last = advance(previous, buf[p]);
            total += last;
            previous = int32_t(buf[p]);
            ++p;
        }
        if (total > wrapWidth && p > s) {
            --p;
            total -= last;
        }
        if (p < n && IsBreak(buf[p])) {
            const size_t length = BreakLength(buf + p);
            buf[p] = 0;
            list.lines.push_back(buf + s);
            s = p + length;
            continue;
        }
        if (p == s) {
            std::string utf8;
            for (size_t k = 0; k < n; ++k) {
                char bytes[8];
                const int m = UTF8_EncodeChar(bytes, uint32_t(buf[k]));
                utf8.append(bytes, size_t(std::max(m, 0)));
            }
            g_MainConsole->Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", utf8.c_str(),
                                  wrapWidth, CallStackText().c_str());
            return;
        }
        size_t end = p;
        if (p < n && !Text_IsWhitespace(buf[p])) {
            size_t q = p - 1;
            while (q > s && !Text_IsWhitespace(buf[q])) --q;
            if (q > s) {
                end = q;
            } else {
                end = p;
                while (end < n && !Text_IsWhitespace(buf[end])) ++end;
            }
        }
        if (end >= n) {
            endCut(s, n);
            return;
        }
        // The single break character is dropped; a CR LF pair counts as one.
        const size_t next = end + (IsBreak(buf[end]) ? BreakLength(buf + end) : 1);
        endCut(s, end);
        s = next;
    }
}

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t wrapWidth)
{
    TextBlock b;
    if (!PrepareBlock(text, separation, wrapWidth, b)) return;
    const int32_t n = b.lines.Count();
    if (Text().vAlign == 1)
        y -= float(b.lineHeight / 2 + ((n - 1) * b.step) / 2);
    else if (Text().vAlign == 2)
        y -= float(b.lineHeight + (n - 1) * b.step);
    LineStyle style;
    style.sx = b.font->scaleX;
    style.sy = b.font->scaleY;
    style.colour = Draw_GetColour();
    style.alpha = Draw_GetAlpha();
    DrawBlockWithPasses(x, y, b, style);
}

void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    TextBlock b;
    if (!PrepareBlock(text, separation, wrapWidth, b)) return;
    const int32_t n = b.lines.Count();
    if (Text().vAlign == 1)
        y -= float((b.step * n) / 2);
    else if (Text().vAlign == 2)
        y -= float(b.step * n);
    LineStyle style;
    style.sx = b.font->scaleX;
    style.sy = b.font->scaleY;
    style.gradient = true;
    style.c[0] = c1, style.c[1] = c2, style.c[2] = c3, style.c[3] = c4;
    style.alpha = alpha;
    DrawBlockWithPasses(x, y, b, style);
}

void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t wrapWidth, float xScale,
                             float yScale, float angle)
{
    TextBlock b;
    if (!PrepareBlock(text, separation, wrapWidth, b)) return;
    LineStyle style;
    style.angle = angle;
    style.colour = Draw_GetColour();
    style.alpha = Draw_GetAlpha();
    DrawBlockTransformed(x, y, b, xScale, yScale, style);
}

void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                                   float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                   uint32_t c4, float alpha)
{
    TextBlock b;
    if (!PrepareBlock(text, separation, wrapWidth, b)) return;
    LineStyle style;
    style.angle = angle;
    style.gradient = true;
    style.c[0] = c1, style.c[1] = c2, style.c[2] = c3, style.c[3] = c4;
    style.alpha = alpha;
    DrawBlockTransformed(x, y, b, xScale, yScale, style);
}

int32_t GR_Text_Width(const char* text, int32_t, int32_t wrapWidth, int32_t spacing)
{
    if (text == nullptr) return 0;
    const CFontKV* font = Font_ResolveCurrent();
    if (font == nullptr) return 0;
    TStringList lines;
    GR_Text_SplitLines(text, wrapWidth, lines);
    int32_t widest = 0;
    for (const char32_t* line : lines.lines) widest = std::max(widest, font->TextWidth(line, spacing));
    return widest;
}

int32_t GR_Text_Height(const char* text, int32_t separation, int32_t wrapWidth)
{
    if (text == nullptr) return 0;
    const CFontKV* font = Font_ResolveCurrent();
    if (font == nullptr) return 0;
    TStringList lines;
    GR_Text_SplitLines(text, wrapWidth, lines);
    if (lines.Count() == 0) return 0;
    const int32_t height = font->GetLineHeight();
    return height + (separation < 0 ? height : separation) * (lines.Count() - 1);
}

void CFontKV::DrawStringExt(float x, float y, const char32_t* line, uint32_t colour, float alpha, float spacing,
                            float extraPerSpace, const FontEffects*, bool baseline)
{
    LineStyle style;
    style.sx = scaleX;
    style.sy = scaleY;
    style.colour = colour;
    style.alpha = alpha;
    style.ext = true;
    style.baseline = baseline;
    style.cs = spacing;
    style.extra = extraPerSpace;
    DrawLine(*this, x, y, line, style);
}

void GR_Text_DrawLines(float x, float y, const TextLayoutList& list, float spacing, const FontEffects* effects,
                       bool baseline)
{
    // The layout's font: its caller keeps it current until the lines are drawn.
    CFontKV* font = Font_ResolveCurrent();
    if (font == nullptr) return;
    const uint32_t colour = Draw_GetColour();
    const float alpha = Draw_GetAlpha();
    const FontEffects& e = effects != nullptr ? *effects : font->effects;
    DrawPasses(font, effects, [&](bool shadow) {
        const float ox = shadow ? x + e.dropShadowOffsetX : x, oy = shadow ? y + e.dropShadowOffsetY : y;
        for (const TextLayoutLine& line : list.lines)
            if (line.text[0] != 0)
                font->DrawStringExt(ox + line.x, oy + line.y, line.text, colour, alpha, spacing, line.extraPerSpace,
                                    effects, baseline);
    });
}
