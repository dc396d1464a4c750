// The platform builtin table. Registration order fixes the builtins'
// identifiers, so entries are only ever added at their place in the order:
// virtual keys, cloud, URL, OS and display queries, the GUI size and
// "Dravin_IsKeypadOpen" come before the device mouse builtins below; the raw
// device positions, hashes, the application surface, extension stubs, input
// recording, video and the other platforms' service stubs come after them, and
// the runtime's internal builtins are always registered last.
#include "host/platform_builtins.h"

#include "host/hash_builtins.h"
#include "host/input.h"
#include "host/platform_stubs.h"
#include "host/url_clipboard_builtins.h"
#include "host/video_builtins.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/function_registry.h"
#include "script/internal_builtins.h"

void F_DeviceMouseCheckButton(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, MouseButton_TestDown(Arg_GetInt32(args, 1), Arg_GetInt32(args, 0)));
}

void F_DeviceMouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, MouseButton_TestPressed(Arg_GetInt32(args, 1), Arg_GetInt32(args, 0)));
}

void F_DeviceMouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, MouseButton_TestReleased(Arg_GetInt32(args, 1), Arg_GetInt32(args, 0)));
}

void F_DeviceMouseX(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, Mouse_GetRoomX(Arg_GetInt32(args, 0)));
}

void F_DeviceMouseY(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, Mouse_GetRoomY(Arg_GetInt32(args, 0)));
}

void Platform_AddFunctions()
{
    Url_AddFunctions();
    Function_Add("device_mouse_check_button", F_DeviceMouseCheckButton, 2, false);
    Function_Add("device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2, false);
    Function_Add("device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2, false);
    Function_Add("device_mouse_x", F_DeviceMouseX, 1, false);
    Function_Add("device_mouse_y", F_DeviceMouseY, 1, false);
    Function_Add("window_has_focus", F_WindowHasFocus, 0, false);
    HashBuiltins_AddFunctions();

    PlatformStubs_AddServiceFunctions();
    Video_AddFunctions();
    PlatformStubs_AddFunctions();
    InternalBuiltins_Register();
}
