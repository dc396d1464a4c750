// The draw state builtins. Only the state is kept here; the draws that read it
// belong to the renderer.
#include "render/draw_builtins.h"

#include "script/args.h"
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
}
