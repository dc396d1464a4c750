#include "host/display_settings_builtins.h"

#include "debug/debug_overlay.h"
#include "platform/clock.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/frame_clock.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

bool g_timingFlag = true;

#define DS(name)                                                                                                       \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc,                  \
              [[maybe_unused]] RValue* args)

DS(F_DisplayGetSleepMargin) { Result_SetNumber(result, Timing_GetSleepMargin()); }
DS(F_DisplaySetSleepMargin) { Timing_SetSleepMargin(Arg_GetInt32(args, 0)); }
DS(F_DisplayGetTimingMethod) { Result_SetNumber(result, g_FrameStats.timingMethod); }
// Methods 0..3, each with its flag; anything else changes nothing.
DS(F_DisplaySetTimingMethod)
{
    const int32_t method = Arg_GetInt32(args, 0);
    if (method < 0 || method > 3) return;
    g_FrameStats.timingMethod = method;
    g_timingFlag = method != 2;
}
DS(F_DisplayIgnored) { Result_SetNumber(result, 0); }
DS(F_IsKeyboardUsedDebugOverlay) { Result_SetBool(result, DebugOverlay_KeyboardCaptured()); }
DS(F_IsMouseOverDebugOverlay) { Result_SetBool(result, DebugOverlay_MouseCaptured()); }

#undef DS

} // namespace

bool DisplaySettings_TimingFlag() { return g_timingFlag; }

void DisplaySettings_AddFunctions()
{
    Function_Add("display_get_sleep_margin", F_DisplayGetSleepMargin, 0, false);
    Function_Add("display_set_sleep_margin", F_DisplaySetSleepMargin, 1, false);
    Function_Add("display_get_timing_method", F_DisplayGetTimingMethod, 0, false);
    Function_Add("display_set_timing_method", F_DisplaySetTimingMethod, 1, false);
    Function_Add("display_set_ui_visibility", F_DisplayIgnored, 1, false);
    Function_Add("display_set_windows_alternate_sync", F_DisplayIgnored, 1, false);
    Function_Add("is_keyboard_used_debug_overlay", F_IsKeyboardUsedDebugOverlay, 0, false);
    Function_Add("is_mouse_over_debug_overlay", F_IsMouseOverDebugOverlay, 0, false);
}
