// The untextured shapes, the user primitive, the clears and the colour builtins.
#include "render/draw_shapes.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>

#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "render/colour.h"
#include "render/display.h"
#include "render/draw_builtins.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/memory.h"
#include "script/value.h"

namespace {

struct UserPrimitive {
    int32_t kind = 1;
    int32_t textureIndex = -1;
    const TexturePageEntry* entry = nullptr;
    float pageWidth = 1.0f, pageHeight = 1.0f;
    int32_t count = 0;
    BatchVertex24 vertices[1001];
};
UserPrimitive g_userPrimitive;

float OffX() { return Draw_PixelOffsetX(); }
float OffY() { return Draw_PixelOffsetY(); }
uint32_t Word() { return Draw_GetColourWord(); }
uint32_t WithAlpha(uint32_t colour) { return (colour & 0xFFFFFFu) | Draw_GetAlphaByte() << 24; }
uint32_t AlphaByteOf(float alpha)
{
    const float a = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    return uint32_t(int32_t(a * 255.0f));
}

BatchVertex16* Begin16(int32_t kind, int32_t n)
{
    return static_cast<BatchVertex16*>(VertexBuilder_Begin(kind, nullptr, kFormatColour, n));
}
BatchVertex24* Begin24(int32_t kind, int32_t n)
{
    // Untextured 24-byte vertices sample the white texture.
    return static_cast<BatchVertex24*>(VertexBuilder_Begin(kind, GR_WhiteTexture(), kFormatTextured, n));
}
BatchVertex24 V24(float x, float y, uint32_t colour) { return BatchVertex24{0, 0, colour, x, y, GR_DrawDepth}; }

void WideLine(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (len == 0.0f) return;
    const float h = width / 2.0f;
    const float X1 = x1 + OffX(), Y1 = y1 + OffY(), X2 = x2 + OffX(), Y2 = y2 + OffY();
    const float dx = (X2 - X1) * h / len, dy = (Y2 - Y1) * h / len;
    BatchVertex16* v = Begin16(kPrimitiveTriangleList, 6);
    if (v == nullptr) return;
    const float z = GR_DrawDepth;
    v[0] = {X1 - dy, Y1 + dx, z, c1};
    v[1] = {X2 - dy, Y2 + dx, z, c2};
    v[2] = {X2 + dy, Y2 - dx, z, c2};
    v[3] = {X2 + dy, Y2 - dx, z, c2};
    v[4] = {X1 + dy, Y1 - dx, z, c1};
    v[5] = {X1 - dy, Y1 + dx, z, c1};
}

void Line(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    BatchVertex16* v = Begin16(kPrimitiveLineList, 2);
    if (v == nullptr) return;
    v[0] = {x1 + OffX(), y1 + OffY(), GR_DrawDepth, c1};
    v[1] = {x2 + OffX(), y2 + OffY(), GR_DrawDepth, c2};
}

void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
              bool outline)
{
    const float ox = OffX(), oy = OffY();
    BatchVertex24* v = Begin24(outline ? kPrimitiveLineStrip : kPrimitiveTriangleList, outline ? 4 : 3);
    if (v == nullptr) return;
    v[0] = V24(x1 + ox, y1 + oy, c1);
    v[1] = V24(x2 + ox, y2 + oy, c2);
    v[2] = V24(x3 + ox, y3 + oy, c3);
    if (outline) v[3] = v[0];
}

// The bar direction codes: 1 right to left, 2 top to bottom, 3 bottom to top,
// anything else left to right.
void ShrinkBar(float& x1, float& y1, float& x2, float& y2, int32_t direction, float f)
{
    switch (direction) {
    case 1: x1 = x2 - (x2 - x1) * f; break;
    case 2: y2 = y1 + (y2 - y1) * f; break;
    case 3: y1 = y2 - (y2 - y1) * f; break;
    default: x2 = x1 + (x2 - x1) * f; break;
    }
}

void MapUV(float& u, float& v)
{
    const UserPrimitive& p = g_userPrimitive;
    if (p.entry == nullptr) return;
    u = (float(p.entry->targetWidth) * u + float(p.entry->sourceX)) / p.pageWidth;
    v = (float(p.entry->targetHeight) * v + float(p.entry->sourceY)) / p.pageHeight;
}

void AddUserVertex(float x, float y, float u, float v, uint32_t colour)
{
    UserPrimitive& p = g_userPrimitive;
    if (p.count >= 1001) return;
    p.vertices[p.count++] = BatchVertex24{u, v, colour, x, y, GR_DrawDepth};
}

// RGB to HSV, each scaled to 0..255.
ColourHSV RGBToHSV(uint32_t colour)
{
    const float r = float(colour & 0xFF) / 255.0f, g = float((colour >> 8) & 0xFF) / 255.0f,
                b = float((colour >> 16) & 0xFF) / 255.0f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), delta = mx - mn;
    const float s = mx == 0.0f ? 0.0f : delta / mx;
    float h = 0.0f;
    if (s != 0.0f) {
        if (r == mx)
            h = (g - b) * 60.0f / delta;
        else if (g == mx)
            h = (b - r) * 60.0f / delta + 120.0f;
        else
            h = (r - g) * 60.0f / delta + 240.0f;
        if (h < 0.0f) h += 360.0f;
    }
    const auto clamp = [](float x) { return std::min(std::max(x, 0.0f), 255.0f); };
    return ColourHSV{clamp(h * 255.0f / 360.0f), clamp(s * 255.0f), clamp(mx * 255.0f)};
}

// ---- builtins ----

using Fn = void (*)(RValue&, CInstance*, CInstance*, int32_t, RValue*);

float F(RValue* a, int i) { return Arg_GetFloat(a, i); }
uint32_t C(RValue* a, int i) { return uint32_t(Arg_GetInt32(a, i)); }
bool B(RValue* a, int i) { return Arg_GetBool(a, i); }
bool Positive(RValue* a, int i) { return Arg_GetReal(a, i) > 0.0; }
bool Given(const RValue* a, int32_t argc, int i) { return i < argc && a[i].Kind() != VALUE_UNDEFINED; }

void F_DrawClear(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { GR_Draw_Clear(C(a, 0) | 0xFF000000u); }
void F_DrawClearAlpha(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { GR_Draw_ClearAlpha(C(a, 0), F(a, 1)); }
void F_DrawClearDepth(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    if (argc != 1) return Code_RaiseError("draw_clear_depth() - should be passed a single parameter");
    GR_Draw_ClearDepth(F(a, 0));
}
void F_DrawClearStencil(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    if (argc != 1) return Code_RaiseError("draw_clear_stencil() - should be passed a single parameter");
    GR_Draw_ClearStencil(C(a, 0));
}
void F_DrawClearExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    const bool col = Given(a, argc, 0), alpha = Given(a, argc, 1), depth = Given(a, argc, 2),
               stencil = Given(a, argc, 3);
    if (col && !alpha)
        return Code_RaiseError("draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
    if (alpha && !col)
        return Code_RaiseError("draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
    const uint32_t word = col ? (C(a, 0) & 0xFFFFFFu) | AlphaByteOf(F(a, 1)) << 24 : 0;
    GR_Draw_ClearExt(col, word, depth, depth ? F(a, 2) : 1.0f, stencil, stencil ? C(a, 3) : 0);
}

void F_DrawPoint(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { GR_Draw_Point(F(a, 0), F(a, 1)); }
void F_DrawPointColour(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_PointColour(F(a, 0), F(a, 1), C(a, 2));
}
void F_DrawLine(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_Line(F(a, 0), F(a, 1), F(a, 2), F(a, 3));
}
void F_DrawLineColour(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_LineColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), C(a, 5));
}
void F_DrawLineWidth(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_LineWidth(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4));
}
void F_DrawLineWidthColour(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_LineWidthColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), C(a, 5), C(a, 6));
}
void F_DrawArrow(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_Arrow(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4));
}
void F_DrawRectangle(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    Draw_RectangleDirect(F(a, 0), F(a, 1), F(a, 2), F(a, 3), B(a, 4));
}
void F_DrawRectangleColour(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_Rectangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), C(a, 5), C(a, 6), C(a, 7), B(a, 8));
}
void F_DrawRoundRect(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_RoundRect(F(a, 0), F(a, 1), F(a, 2), F(a, 3), 10, 10, B(a, 4));
}
void F_DrawRoundRectColour(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_RoundRectColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), 10, 10, C(a, 4), C(a, 5), B(a, 6));
}
void F_DrawRoundRectExt(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_RoundRect(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), Positive(a, 6));
}
void F_DrawRoundRectColourExt(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_RoundRectColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), C(a, 6), C(a, 7), B(a, 8));
}
void F_DrawCircle(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_Circle(F(a, 0), F(a, 1), F(a, 2), B(a, 3));
}
void F_DrawCircleColour(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_CircleColour(F(a, 0), F(a, 1), F(a, 2), C(a, 3), C(a, 4), B(a, 5));
}
void F_DrawEllipse(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_Ellipse(F(a, 0), F(a, 1), F(a, 2), F(a, 3), B(a, 4));
}
void F_DrawEllipseColour(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_EllipseColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), C(a, 5), B(a, 6));
}
void F_DrawTriangle(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_Triangle(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), Positive(a, 6));
}
void F_DrawTriangleColour(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_TriangleColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), C(a, 6), C(a, 7), C(a, 8), B(a, 9));
}
void F_DrawButton(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_Button(F(a, 0), F(a, 1), F(a, 2), F(a, 3), B(a, 4));
}
void F_DrawHealthbar(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    const uint32_t minColour = C(a, 6), maxColour = C(a, 7);
    GR_Draw_Healthbar(F(a, 0), F(a, 1), F(a, 2), F(a, 3), F(a, 4), C(a, 5), minColour,
                      Colour_Merge(minColour, maxColour, 0.5f), maxColour, Arg_GetInt32(a, 8), B(a, 9), B(a, 10));
}

void F_DrawPrimitiveBegin(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_PrimitiveBegin(Arg_GetInt32(a, 0), -1);
}
void F_DrawPrimitiveBeginTexture(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_PrimitiveBegin(Arg_GetInt32(a, 0), Arg_GetNumberOrPtr(a, 1));
}
void F_DrawPrimitiveEnd(RValue&, CInstance*, CInstance*, int32_t, RValue*) { GR_Draw_PrimitiveEnd(); }
void F_DrawVertex(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { GR_Draw_Vertex(F(a, 0), F(a, 1)); }
void F_DrawVertexColour(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_VertexColour(F(a, 0), F(a, 1), C(a, 2), F(a, 3));
}
void F_DrawVertexTexture(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_VertexTexture(F(a, 0), F(a, 1), F(a, 2), F(a, 3));
}
void F_DrawVertexTextureColour(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    GR_Draw_VertexTextureColour(F(a, 0), F(a, 1), F(a, 2), F(a, 3), C(a, 4), F(a, 5));
}

void F_MakeColourRGB(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    Result_SetNumber(r, double(Arg_GetInt32(a, 0)) + double(Arg_GetInt32(a, 1)) * 256.0 +
                            double(Arg_GetInt32(a, 2)) * 65536.0);
}
void F_MakeColourHSV(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    Result_SetNumber(r, double(Colour_HSVToRGB(Colour_HSV(Arg_GetReal(a, 0), Arg_GetReal(a, 1), Arg_GetReal(a, 2)))));
}
void F_MergeColour(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    Result_SetNumber(r, double(Colour_Merge(C(a, 0), C(a, 1), F(a, 2))));
}
void F_ColourGetRed(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { Result_SetNumber(r, C(a, 0) & 0xFF); }
void F_ColourGetGreen(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    Result_SetNumber(r, (C(a, 0) >> 8) & 0xFF);
}
void F_ColourGetBlue(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    Result_SetNumber(r, (C(a, 0) >> 16) & 0xFF);
}
void F_ColourGetHue(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { Result_SetNumber(r, RGBToHSV(C(a, 0)).h); }
void F_ColourGetSaturation(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    Result_SetNumber(r, RGBToHSV(C(a, 0)).s);
}
void F_ColourGetValue(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    Result_SetNumber(r, RGBToHSV(C(a, 0)).v);
}

// Registers name and, when it is spelled with "colour", the "color" spelling too.
void AddBothSpellings(const char* name, Fn f, int32_t argc)
{
    Function_Add(name, f, argc, false);
    std::string s(name);
    const size_t at = s.find("colour");
    if (at == std::string::npos) return;
    s.replace(at, 6, "color");
    // The table keeps the name's pointer: the spelled names live for the process.
    static std::deque<std::string> spellings;
    spellings.push_back(s);
    Function_Add(spellings.back().c_str(), f, argc, false);
}

} // namespace

void GR_Draw_ClearAlpha(uint32_t colour, float alpha)
{
    VertexBuilder_Flush();
    GR_Clear((colour & 0xFFFFFFu) | AlphaByteOf(alpha) << 24, 1.0f, 0, 7);
}
void GR_Draw_ClearDepth(float depth)
{
    VertexBuilder_Flush();
    GR_Clear(0, depth, 0, 2);
}
void GR_Draw_ClearStencil(uint32_t value)
{
    VertexBuilder_Flush();
    GR_Clear(0, 1.0f, value, 4);
}
void GR_Draw_ClearExt(bool colourGiven, uint32_t word, bool depthGiven, float depth, bool stencilGiven,
                      uint32_t stencil)
{
    VertexBuilder_Flush();
    const uint32_t flags = (colourGiven ? 1u : 0u) | (depthGiven ? 2u : 0u) | (stencilGiven ? 4u : 0u);
    GR_Clear(word, depth, stencil, flags);
}

void GR_Draw_Point(float x, float y) { GR_Draw_PointColour(x, y, Word()); }
void GR_Draw_PointColour(float x, float y, uint32_t colour)
{
    BatchVertex16* v = Begin16(kPrimitivePointList, 1);
    if (v != nullptr) v[0] = {x + OffX(), y + OffY(), GR_DrawDepth, WithAlpha(colour)};
}
void GR_Draw_Line(float x1, float y1, float x2, float y2) { Line(x1, y1, x2, y2, Word(), Word()); }
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    Line(x1, y1, x2, y2, WithAlpha(c1), WithAlpha(c2));
}
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    WideLine(x1, y1, x2, y2, width, Word(), Word());
}
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    WideLine(x1, y1, x2, y2, width, WithAlpha(c1), WithAlpha(c2));
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (len == 0.0f) return;
    const float s = std::min(len, size);
    const float l = (x2 - x1) * s / len, h = (y2 - y1) * s / len;
    const uint32_t w = Word();
    Line(x1, y1, x2, y2, w, w);
    BatchVertex24* v = Begin24(kPrimitiveTriangleList, 3);
    if (v == nullptr) return;
    const float ox = OffX(), oy = OffY();
    v[0] = V24(x2 - l - h / 3.0f + ox, y2 - h + l / 3.0f + oy, w);
    v[1] = V24(x2 + ox, y2 + oy, w);
    v[2] = V24(x2 - l + h / 3.0f + ox, y2 - h - l / 3.0f + oy, w);
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                       bool outline)
{
    const float ox = OffX(), oy = OffY();
    x2 += ox;
    y2 += oy;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (std::floor(x2) == x2) x2 += 0.01f * ox;
    if (std::floor(y2) == y2) y2 += 0.01f * oy;
    c1 = WithAlpha(c1), c2 = WithAlpha(c2), c3 = WithAlpha(c3), c4 = WithAlpha(c4);
    if (!outline) {
        BatchVertex24* v = Begin24(kPrimitiveTriangleList, 6);
        if (v == nullptr) return;
        v[0] = V24(x1, y1, c1);
        v[1] = V24(x2, y1, c2);
        v[2] = V24(x2, y2, c3);
        v[3] = V24(x2, y2, c3);
        v[4] = V24(x1, y2, c4);
        v[5] = V24(x1, y1, c1);
        return;
    }
    BatchVertex24* v = Begin24(kPrimitiveLineStrip, 5);
    if (v == nullptr) return;
    v[0] = V24(x1, y1, c1);
    v[1] = V24(x2, y1, c2);
    v[2] = V24(x2, y2, c3);
    v[3] = V24(x1, y2, c4);
    v[4] = V24(x1, y1, c1);
    BatchVertex24* p = Begin24(kPrimitivePointList, 4);
    if (p == nullptr) return;
    p[0] = V24(x1, y1, c1);
    p[1] = V24(x2, y1, c2);
    p[2] = V24(x2, y2, c3);
    p[3] = V24(x1, y2, c4);
}

void Draw_RectangleDirect(float x1, float y1, float x2, float y2, bool outline)
{
    const uint32_t w = Word();
    GR_Draw_Rectangle(x1, y1, x2, y2, w, w, w, w, outline);
}

namespace {
void RoundRectPrepared(float x1, float y1, float x2, float y2, float xrad, float yrad, uint32_t centre, uint32_t edge,
                       bool outline)
{
    float X2 = std::max(x1, x2), Y2 = std::max(y1, y2);
    if (std::floor(X2) == X2) X2 += 0.01f * OffX();
    if (std::floor(Y2) == Y2) Y2 += 0.01f * OffY();
    GR_Draw_RoundRectEx(std::min(x1, x2), std::min(y1, y2), X2, Y2, xrad, yrad, centre, edge, outline);
}
} // namespace

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float xrad, float yrad, bool outline)
{
    RoundRectPrepared(x1, y1, x2, y2, xrad, yrad, Word(), Word(), outline);
}
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float xrad, float yrad, uint32_t c1, uint32_t c2,
                             bool outline)
{
    RoundRectPrepared(x1, y1, x2, y2, xrad, yrad, WithAlpha(c1), WithAlpha(c2), outline);
}

void GR_Draw_RoundRectEx(float x1, float y1, float x2, float y2, float xrad, float yrad, uint32_t centre, uint32_t edge,
                         bool outline)
{
    const float ox = OffX(), oy = OffY();
    x1 += ox, x2 += ox, y1 += oy, y2 += oy;
    const float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
    const float rx = std::min(w, xrad), ry = std::min(h, yrad);
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    const float hx = w / 2.0f - rx / 2.0f, hy = h / 2.0f - ry / 2.0f;
    const int32_t p = GR_Draw_GetCirclePrecision();
    const float* cs = Draw_CircleCos();
    const float* sn = Draw_CircleSin();
    struct Pt {
        float x, y;
    };
    auto* pts = static_cast<Pt*>(Nursery_Alloc(sizeof(Pt) * size_t(p + 6)));
    if (pts == nullptr) return;
    int32_t n = 0;
    pts[n++] = {cx, cy};
    const float ax[4] = {cx + hx, cx - hx, cx - hx, cx + hx};
    const float ay[4] = {cy + hy, cy + hy, cy - hy, cy - hy};
    for (int32_t q = 0; q < 4; ++q)
        for (int32_t i = q * p / 4; i <= (q + 1) * p / 4; ++i)
            pts[n++] = {ax[q] + rx / 2.0f * cs[i], ay[q] + ry / 2.0f * sn[i]};
    pts[n++] = pts[1];
    if (outline) {
        BatchVertex24* v = Begin24(kPrimitiveLineStrip, p + 5);
        if (v != nullptr)
            for (int32_t k = 1; k <= p + 5; ++k) v[k - 1] = V24(pts[k].x, pts[k].y, edge);
    } else {
        BatchVertex24* v = Begin24(kPrimitiveTriangleList, 3 * (p + 4));
        if (v != nullptr)
            for (int32_t k = 1; k <= p + 4; ++k) {
                *v++ = V24(cx, cy, centre);
                *v++ = V24(pts[k].x, pts[k].y, edge);
                *v++ = V24(pts[k + 1].x, pts[k + 1].y, edge);
            }
    }
    Nursery_Free(pts);
}

void GR_Draw_Circle(float x, float y, float r, bool outline)
{
    GR_Draw_EllipseEx(x - r, y - r, x + r, y + r, Word(), Word(), outline);
}
void GR_Draw_CircleColour(float x, float y, float r, uint32_t c1, uint32_t c2, bool outline)
{
    GR_Draw_EllipseEx(x - r, y - r, x + r, y + r, WithAlpha(c1), WithAlpha(c2), outline);
}
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    GR_Draw_EllipseEx(x1, y1, x2, y2, Word(), Word(), outline);
}
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline)
{
    GR_Draw_EllipseEx(x1, y1, x2, y2, WithAlpha(c1), WithAlpha(c2), outline);
}

void GR_Draw_EllipseEx(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline)
{
    const float cx = (x1 + x2) / 2.0f + OffX(), cy = (y1 + y2) / 2.0f + OffY();
    const float rx = std::fabs(x1 - x2) / 2.0f, ry = std::fabs(y1 - y2) / 2.0f;
    const int32_t p = GR_Draw_GetCirclePrecision();
    const float* cs = Draw_CircleCos();
    const float* sn = Draw_CircleSin();
    const float z = GR_DrawDepth;
    if (outline) {
        BatchVertex16* v = Begin16(kPrimitiveLineStrip, p + 1);
        if (v == nullptr) return;
        for (int32_t i = 0; i <= p; ++i) v[i] = {cx + rx * cs[i], cy + ry * sn[i], z, edge};
        return;
    }
    BatchVertex16* v = Begin16(kPrimitiveTriangleList, 3 * p);
    if (v == nullptr) return;
    for (int32_t i = 0; i < p; ++i) {
        *v++ = {cx, cy, z, centre};
        *v++ = {cx + rx * cs[i], cy + ry * sn[i], z, edge};
        *v++ = {cx + rx * cs[i + 1], cy + ry * sn[i + 1], z, edge};
    }
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    const uint32_t w = Word();
    Triangle(x1, y1, x2, y2, x3, y3, w, w, w, outline);
}
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline)
{
    Triangle(x1, y1, x2, y2, x3, y3, WithAlpha(c1), WithAlpha(c2), WithAlpha(c3), outline);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up)
{
    const uint32_t light = WithAlpha(0xFFFFFF), dark = WithAlpha(0x808080);
    const uint32_t upper = up ? light : dark, lower = up ? dark : light;
    Triangle(x1, y1, x2, y1, x1, y2, upper, upper, upper, false);
    Triangle(x1, y2, x2, y1, x2, y2, lower, lower, lower, false);
    Draw_RectangleDirect(x1 + 2, y1 + 2, x2 - 2, y2 - 2, false);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder)
{
    if (showBack) {
        GR_Draw_Rectangle(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder) GR_Draw_Rectangle(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    const float r = std::min(std::max(amount, 0.0f), 100.0f);
    if (r == 0.0f) return;
    ShrinkBar(x1, y1, x2, y2, direction, r / 100.0f);
    const uint32_t bar =
        r <= 50.0f ? Colour_Merge(minColour, midColour, r / 50.0f) : Colour_Merge(midColour, maxColour, (r - 50) / 50);
    GR_Draw_Rectangle(x1, y1, x2, y2, bar, bar, bar, bar, false);
    if (showBorder) GR_Draw_Rectangle(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

bool GR_Draw_PrimitiveBegin(int32_t kind, int64_t texture)
{
    UserPrimitive& p = g_userPrimitive;
    p.kind = kind;
    p.count = 0;
    p.entry = nullptr;
    p.textureIndex = -1;
    if (texture >= 0 && texture <= INT32_MAX && Texture_RequestLoad(int32_t(texture), false, false, false, true)) {
        p.textureIndex = int32_t(texture);
        return true;
    }
    if (texture == -1) return true;
    // Only entries the engine handed out are read through; any other value is refused.
    const TexturePageEntry* entry = texture >= int64_t(Texture_GetCount()) ? Texture_HandedOutEntry(texture) : nullptr;
    if (entry == nullptr) {
        Code_RaiseError("Illegal texture supplied.");
        return false;
    }
    p.entry = entry;
    p.textureIndex = entry->texture;
    if (const TextureTableEntry* e = GR_Texture_Get(entry->texture)) {
        p.pageWidth = float(e->width);
        p.pageHeight = float(e->height);
    }
    return true;
}

void GR_Draw_Vertex(float x, float y) { AddUserVertex(x, y, 0, 0, Word()); }
void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha)
{
    AddUserVertex(x, y, 0, 0, (colour & 0xFFFFFFu) | AlphaByteOf(alpha) << 24);
}
void GR_Draw_VertexTexture(float x, float y, float u, float v)
{
    MapUV(u, v);
    AddUserVertex(x, y, u, v, Word());
}
void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    MapUV(u, v);
    AddUserVertex(x, y, u, v, (colour & 0xFFFFFFu) | AlphaByteOf(alpha) << 24);
}

void GR_Draw_PrimitiveEnd()
{
    const UserPrimitive& p = g_userPrimitive;
    const int32_t n = p.count;
    int32_t primitives = 0;
    switch (p.kind) {
    case kPrimitivePointList: primitives = n; break;
    case kPrimitiveLineList: primitives = n / 2; break;
    case kPrimitiveLineStrip: primitives = n - 1; break;
    case kPrimitiveTriangleList: primitives = n / 3; break;
    case kPrimitiveTriangleStrip:
    case kPrimitiveTriangleFan: primitives = n - 2; break;
    default: return;
    }
    if (primitives <= 0) return;
    GRTexture* texture = GR_WhiteTexture();
    if (p.textureIndex >= 0)
        if (const TextureTableEntry* e = GR_Texture_Get(p.textureIndex)) texture = e->texture;
    auto* out = static_cast<BatchVertex24*>(VertexBuilder_Begin(p.kind, texture, kFormatTextured, n));
    if (out != nullptr) std::copy(p.vertices, p.vertices + n, out);
}

uint32_t Colour_Merge(uint32_t a, uint32_t b, float amount)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
        const int64_t v = int64_t(std::nearbyint(ca * (1.0f - amount) + cb * amount));
        out |= (uint32_t(v) & 0xFFu) << shift;
    }
    return out;
}

void DrawShapes_AddFunctions()
{
    AddBothSpellings("draw_clear", F_DrawClear, 1);
    AddBothSpellings("draw_clear_alpha", F_DrawClearAlpha, 2);
    AddBothSpellings("draw_clear_depth", F_DrawClearDepth, -1);
    AddBothSpellings("draw_clear_stencil", F_DrawClearStencil, -1);
    AddBothSpellings("draw_clear_ext", F_DrawClearExt, -1);
    AddBothSpellings("draw_point", F_DrawPoint, 2);
    AddBothSpellings("draw_point_colour", F_DrawPointColour, 3);
    AddBothSpellings("draw_line", F_DrawLine, 4);
    AddBothSpellings("draw_line_colour", F_DrawLineColour, 6);
    AddBothSpellings("draw_line_width", F_DrawLineWidth, 5);
    AddBothSpellings("draw_line_width_colour", F_DrawLineWidthColour, 7);
    AddBothSpellings("draw_arrow", F_DrawArrow, 5);
    AddBothSpellings("draw_rectangle", F_DrawRectangle, 5);
    AddBothSpellings("draw_rectangle_colour", F_DrawRectangleColour, 9);
    AddBothSpellings("draw_roundrect", F_DrawRoundRect, 5);
    AddBothSpellings("draw_roundrect_colour", F_DrawRoundRectColour, 7);
    AddBothSpellings("draw_roundrect_ext", F_DrawRoundRectExt, 7);
    AddBothSpellings("draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 9);
    AddBothSpellings("draw_circle", F_DrawCircle, 4);
    AddBothSpellings("draw_circle_colour", F_DrawCircleColour, 6);
    AddBothSpellings("draw_ellipse", F_DrawEllipse, 5);
    AddBothSpellings("draw_ellipse_colour", F_DrawEllipseColour, 7);
    AddBothSpellings("draw_triangle", F_DrawTriangle, 7);
    AddBothSpellings("draw_triangle_colour", F_DrawTriangleColour, 10);
    AddBothSpellings("draw_button", F_DrawButton, 5);
    AddBothSpellings("draw_healthbar", F_DrawHealthbar, 11);
    AddBothSpellings("draw_primitive_begin", F_DrawPrimitiveBegin, 1);
    AddBothSpellings("draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2);
    AddBothSpellings("draw_primitive_end", F_DrawPrimitiveEnd, 0);
    AddBothSpellings("draw_vertex", F_DrawVertex, 2);
    AddBothSpellings("draw_vertex_colour", F_DrawVertexColour, 4);
    AddBothSpellings("draw_vertex_texture", F_DrawVertexTexture, 4);
    AddBothSpellings("draw_vertex_texture_colour", F_DrawVertexTextureColour, 6);
    AddBothSpellings("make_colour_rgb", F_MakeColourRGB, 3);
    AddBothSpellings("make_colour_hsv", F_MakeColourHSV, 3);
    AddBothSpellings("merge_colour", F_MergeColour, 3);
    AddBothSpellings("colour_get_red", F_ColourGetRed, 1);
    AddBothSpellings("colour_get_green", F_ColourGetGreen, 1);
    AddBothSpellings("colour_get_blue", F_ColourGetBlue, 1);
    AddBothSpellings("colour_get_hue", F_ColourGetHue, 1);
    AddBothSpellings("colour_get_saturation", F_ColourGetSaturation, 1);
    AddBothSpellings("colour_get_value", F_ColourGetValue, 1);
}
