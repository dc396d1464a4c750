// The draw state builtins. Only the state is kept here; the draws that read it
// belong to the renderer.
#include "render/draw_builtins.h"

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
};

void (*g_drawEventSetter)(bool) = nullptr;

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
    // No draw alpha is kept yet: the strip is opaque.
    const uint32_t colour = State().colour | 0xFF000000u;
    for (const PathComputedPoint& p : strip) *out++ = BatchVertex16{p.x, p.y, GR_DrawDepth, colour};
}

} // namespace

uint32_t Draw_GetColour() { return State().colour; }
void Draw_SetColour(uint32_t colour) { State().colour = colour & 0xFFFFFFu; }
void Draw_SetDrawEventSetter(void (*setter)(bool enabled)) { g_drawEventSetter = setter; }
void Draw_ResetState() { State() = DrawState{}; }

void Draw_AddFunctions()
{
    Function_Add("draw_set_colour", F_DrawSetColour, 1, false);
    Function_Add("draw_set_color", F_DrawSetColour, 1, false);
    Function_Add("draw_get_colour", F_DrawGetColour, 0, false);
    Function_Add("draw_get_color", F_DrawGetColour, 0, false);
    Function_Add("draw_enable_drawevent", F_DrawEnableDrawEvent, 1, false);
    Function_Add("draw_path", F_DrawPath, 4, false);
}
