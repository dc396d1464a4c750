// The display builtins (see display_builtins.h). Registration order fixes
// their identifiers: entries keep their places.
#include "render/display_builtins.h"

#include "render/display.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

#define DB(name)                                                                                                       \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc,                  \
              [[maybe_unused]] RValue* args)

DB(F_DisplayGetWidth) { Result_SetNumber(result, Display_GetWidth()); }
DB(F_DisplayGetHeight) { Result_SetNumber(result, Display_GetHeight()); }
DB(F_DisplayGetFrequency) { Result_SetNumber(result, double(Display_QueryFrequency())); }
DB(F_DisplayGetOrientation) { Result_SetNumber(result, 0); }
// The settings wait for the reset that the frame loop runs.
DB(F_DisplayReset)
{
    GR_SetMultisampleLevel(Arg_GetInt32(args, 0) & 0xFF);
    if (argc > 1) GR_SetVsync(Arg_GetBool(args, 1));
    Display_RequestReset();
}
DB(F_DisplayMouseGetX) { Result_SetNumber(result, Display_GetMouseX()); }
DB(F_DisplayMouseGetY) { Result_SetNumber(result, Display_GetMouseY()); }
DB(F_DisplayMouseSet) { Display_SetMouse(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)); }

#undef DB

} // namespace

void Display_AddFunctions()
{
    Function_Add("display_get_width", F_DisplayGetWidth, 0, false);
    Function_Add("display_get_height", F_DisplayGetHeight, 0, false);
    Function_Add("display_get_frequency", F_DisplayGetFrequency, 0, false);
    Function_Add("display_get_orientation", F_DisplayGetOrientation, 0, false);
    Function_Add("display_reset", F_DisplayReset, 1, false);
    Function_Add("display_mouse_get_x", F_DisplayMouseGetX, 0, false);
    Function_Add("display_mouse_get_y", F_DisplayMouseGetY, 0, false);
    Function_Add("display_mouse_set", F_DisplayMouseSet, 2, false);
}
