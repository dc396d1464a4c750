// The draw state builtins. Only the state is kept here; the draws that read it
// belong to the renderer.
#include "render/draw_builtins.h"

#include <cmath>
#include <vector>

#include "instances/paths.h"
#include "render/display.h"
#include "render/vertex_batch.h"
#include "script/args.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

struct DrawState {
    uint32_t colour = 0xFFFFFF;
    uint32_t alphaByte = 255;
    bool cornerId = false;
    // The quad colours of white, rebuilt only when the alpha changes.
    float whiteAlpha = 1.0f;
    uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t whiteCorners[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
    uint32_t other[4] = {};
    int32_t precision = 24;
    float cosTable[65] = {}, sinTable[65] = {};
    float offsetX = 1.0f, offsetY = 1.0f;
    uint32_t configured = 0xFFFFFFFFu;

    DrawState() { FillCircleTables(); }
    void FillCircleTables()
    {
        for (int32_t i = 0; i <= precision; ++i) {
            const float a = 2.0f * 3.1415927f * float(i) / float(precision);
            cosTable[i] = std::cos(a);
            sinTable[i] = std::sin(a);
        }
    }
};

uint32_t AlphaByte(float alpha)
{
    const int32_t a = int32_t(alpha * 255.0f);
    return uint32_t(a > 255 ? 255 : a < 0 ? 0 : a);
}

// Corner numbers 0..3 in bit 0 (red) and bit 16 (blue) of each corner's word.
void WithCornerIds(uint32_t word, uint32_t out[4])
{
    const uint32_t c = word & ~0x10001u;
    out[0] = c;
    out[1] = c | 1u;
    out[2] = c | 0x10000u;
    out[3] = word | 0x10001u;
}

void (*g_drawEventSetter)(bool) = nullptr;

// Vector and skeleton sprite switches, read by their drawing.
struct DrawSwitches {
    bool svgAA = false, swfAA = false;
    float svgLevel = 1.0f, swfLevel = 1.0f;
    bool skeletonBlendOverride = true, skeletonBlendModes = false;
};
DrawSwitches g_drawSwitches;

float Unit(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

void F_DrawEnableSvgAA(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_drawSwitches.svgAA = Arg_GetBool(args, 0);
}
void F_DrawEnableSwfAA(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_drawSwitches.swfAA = Arg_GetBool(args, 0);
}
void F_DrawSetSvgAALevel(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_drawSwitches.svgLevel = Unit(Arg_GetFloat(args, 0));
}
void F_DrawSetSwfAALevel(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_drawSwitches.swfLevel = Unit(Arg_GetFloat(args, 0));
}
void F_DrawGetSvgAALevel(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Free(&result);
    RValue_InitReal(&result, double(g_drawSwitches.svgLevel));
}
void F_DrawGetSwfAALevel(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Free(&result);
    RValue_InitReal(&result, double(g_drawSwitches.swfLevel));
}
void F_DrawEnableSkeletonBlendOverride(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_drawSwitches.skeletonBlendOverride = Arg_GetBool(args, 0);
}
void F_DrawGetEnableSkeletonBlendOverride(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Free(&result);
    RValue_InitBool(&result, g_drawSwitches.skeletonBlendOverride);
}
void F_DrawEnableSkeletonBlendModes(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_drawSwitches.skeletonBlendModes = Arg_GetBool(args, 0);
}
void F_DrawGetEnableSkeletonBlendModes(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Free(&result);
    RValue_InitBool(&result, g_drawSwitches.skeletonBlendModes);
}

DrawState& State()
{
    static DrawState state;
    return state;
}

void F_DrawSetColour(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    State().colour = uint32_t(Arg_GetInt32(args, 0)) & 0xFFFFFFu;
    RValue_InitUndefined(&result);
}

void F_DrawGetColour(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(&result, double(State().colour));
}

void F_DrawSetAlpha(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Draw_SetAlpha(Arg_GetFloat(args, 0)); }

void F_DrawGetAlpha(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Free(&result);
    RValue_InitReal(&result, double(Draw_GetAlpha()));
}

void F_DrawSetCirclePrecision(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    GR_Draw_SetCirclePrecision(Arg_GetInt32(args, 0));
}

void F_DrawGetCirclePrecision(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Free(&result);
    RValue_InitReal(&result, double(State().precision));
}

void F_ShaderEnableCornerId(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    State().cornerId = Arg_GetBool(args, 0);
}

void F_DrawEnableDrawEvent(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (g_drawEventSetter != nullptr) g_drawEventSetter(Arg_GetBool(args, 0));
    RValue_InitUndefined(&result);
}

// draw_path(path, x, y, absolute): the path as a line strip in the draw colour
// at the draw depth; relative to (x, y) unless absolute.
void F_DrawPath(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = int32_t(uint32_t(Arg_GetRefOfType(args, 0, REFTYPE_PATH, true)));
    const CPath* path = Path_Data(index);
    if (path == nullptr) {
        Code_RaiseError("Trying to drawn non-existing path.");
        return;
    }
    const bool absolute = Arg_GetBool(args, 3);
    std::vector<PathComputedPoint> strip;
    if (absolute)
        path->DrawStrip(0, 0, true, strip);
    else
        path->DrawStrip(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), false, strip);
    if (strip.empty()) return;
    auto* out = static_cast<BatchVertex16*>(
        VertexBuilder_Begin(kPrimitiveLineStrip, nullptr, kFormatColour, int32_t(strip.size())));
    if (out == nullptr) return;
    const uint32_t colour = State().colour | State().alphaByte << 24;
    for (const PathComputedPoint& p : strip) *out++ = BatchVertex16{p.x, p.y, GR_DrawDepth, colour};
}

} // namespace

uint32_t Draw_GetColour() { return State().colour; }
void Draw_SetColour(uint32_t colour) { State().colour = colour & 0xFFFFFFu; }
void Draw_SetDrawEventSetter(void (*setter)(bool enabled)) { g_drawEventSetter = setter; }
void Draw_ResetState()
{
    State() = DrawState{};
    g_drawSwitches = DrawSwitches{};
}
bool Draw_SvgAAEnabled() { return g_drawSwitches.svgAA; }
float Draw_SvgAALevel() { return g_drawSwitches.svgLevel; }
bool Draw_SwfAAEnabled() { return g_drawSwitches.swfAA; }
float Draw_SwfAALevel() { return g_drawSwitches.swfLevel; }
bool Draw_SkeletonBlendOverride() { return g_drawSwitches.skeletonBlendOverride; }
bool Draw_SkeletonBlendModes() { return g_drawSwitches.skeletonBlendModes; }

void Draw_SetAlpha(float alpha)
{
    const float a = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    State().alphaByte = uint32_t(int32_t(a * 255.0f));
}
uint32_t Draw_GetAlphaByte() { return State().alphaByte; }
uint32_t Draw_GetColourWord() { return State().colour | State().alphaByte << 24; }

void GR_Draw_SetCirclePrecision(int32_t p)
{
    if (p < 4) p = 4;
    p = p > 64 ? 64 : p & ~3;
    State().precision = p;
    State().FillCircleTables();
}
int32_t GR_Draw_GetCirclePrecision() { return State().precision; }
void GR_Draw_InitCircleTable() { GR_Draw_SetCirclePrecision(24); }
const float* Draw_CircleCos() { return State().cosTable; }
const float* Draw_CircleSin() { return State().sinTable; }

void Draw_SetPixelOffset(float x, float y)
{
    State().offsetX = x;
    State().offsetY = y;
}
float Draw_PixelOffsetX() { return State().offsetX; }
float Draw_PixelOffsetY() { return State().offsetY; }

void Draw_SetConfiguredColour(uint32_t word)
{
    State().configured = word;
    Draw_ApplyConfiguredColour();
}
void Draw_ApplyConfiguredColour()
{
    State().colour = State().configured & 0xFFFFFFu;
    State().alphaByte = State().configured >> 24;
}
float Draw_GetAlpha() { return float(State().alphaByte) / 255.0f; }
void Draw_SetCornerId(bool on) { State().cornerId = on; }
bool Draw_GetCornerId() { return State().cornerId; }

const uint32_t* Draw_QuadColours(uint32_t colour, float alpha)
{
    DrawState& s = State();
    const uint32_t word = AlphaByte(alpha) << 24 | (colour & 0xFFFFFFu);
    if ((colour & 0xFFFFFFu) == 0xFFFFFFu) {
        if (std::fabs(alpha - s.whiteAlpha) > 0.0001f) {
            s.whiteAlpha = alpha;
            for (uint32_t& w : s.white) w = word;
            WithCornerIds(word, s.whiteCorners);
        }
        return s.cornerId ? s.whiteCorners : s.white;
    }
    if (s.cornerId)
        WithCornerIds(word, s.other);
    else
        for (uint32_t& w : s.other) w = word;
    return s.other;
}

void Draw_AddFunctions()
{
    Function_Add("draw_set_colour", F_DrawSetColour, 1, false);
    Function_Add("draw_set_color", F_DrawSetColour, 1, false);
    Function_Add("draw_get_colour", F_DrawGetColour, 0, false);
    Function_Add("draw_get_color", F_DrawGetColour, 0, false);
    Function_Add("draw_set_alpha", F_DrawSetAlpha, 1, false);
    Function_Add("draw_get_alpha", F_DrawGetAlpha, 0, false);
    Function_Add("draw_set_circle_precision", F_DrawSetCirclePrecision, 1, false);
    Function_Add("draw_get_circle_precision", F_DrawGetCirclePrecision, 0, false);
    Function_Add("shader_enable_corner_id", F_ShaderEnableCornerId, 1, false);
    Function_Add("draw_enable_svg_aa", F_DrawEnableSvgAA, 1, false);
    Function_Add("draw_enable_swf_aa", F_DrawEnableSwfAA, 1, false);
    Function_Add("draw_set_svg_aa_level", F_DrawSetSvgAALevel, 1, false);
    Function_Add("draw_set_swf_aa_level", F_DrawSetSwfAALevel, 1, false);
    Function_Add("draw_get_svg_aa_level", F_DrawGetSvgAALevel, 0, false);
    Function_Add("draw_get_swf_aa_level", F_DrawGetSwfAALevel, 0, false);
    Function_Add("draw_enable_skeleton_blend_override", F_DrawEnableSkeletonBlendOverride, 1, false);
    Function_Add("draw_get_enable_skeleton_blend_override", F_DrawGetEnableSkeletonBlendOverride, 0, false);
    Function_Add("draw_enable_skeleton_blendmodes", F_DrawEnableSkeletonBlendModes, 1, false);
    Function_Add("draw_get_enable_skeleton_blendmodes", F_DrawGetEnableSkeletonBlendModes, 0, false);
    Function_Add("draw_enable_drawevent", F_DrawEnableDrawEvent, 1, false);
    Function_Add("draw_path", F_DrawPath, 4, false);
}
