// The platform builtin table. Registration order fixes the builtins'
// identifiers, so entries are only ever added at their place in the order:
// virtual keys, cloud, URL, OS and display queries, the GUI size and
// "Dravin_IsKeypadOpen" come before the device mouse builtins below; the raw
// device positions, hashes, the application surface, extension stubs, input
// recording, video and the other platforms' service stubs come after them, and
// the runtime's internal builtins are always registered last.
#include "host/platform_builtins.h"

#include <cmath>
#include <string>

#include "debug/input_recorder.h"
#include "host/command_line.h"
#include "host/game_header.h"
#include "host/gui_size.h"
#include "host/hash_builtins.h"
#include "host/input.h"
#include "host/mouse_views.h"
#include "host/os_info.h"
#include "host/platform_stubs.h"
#include "host/url_clipboard_builtins.h"
#include "host/video_builtins.h"
#include "host/virtual_keys.h"
#include "platform/clock.h"
#include "rooms/room_draw.h"
#include "script/args.h"
#include "script/array.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/internal_builtins.h"
#include "script/string.h"

namespace {

void SetResultString(RValue& result, const std::string& text)
{
    RValue_Free(&result);
    RValue_InitStringCopy(&result, text.c_str());
}

// The slot of a virtual-key handle, or null after reporting a bad handle.
VirtualKey* HandleSlot(const RValue* args)
{
    VirtualKey* key = VirtualKeys_Slot(Arg_GetInt32(args, 0) - 1);
    if (key == nullptr) Code_RaiseError("Illegal virtual key handle");
    return key;
}

bool PlatformValidDevice(int32_t device) { return device >= 0 && device < MOUSE_DEVICE_COUNT; }

} // namespace

// ---- Virtual keys ----

void F_VirtualKeyAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, VirtualKeys_Add(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                             Arg_GetInt32(args, 3), Arg_GetInt32(args, 4)));
}

void F_VirtualKeyDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (VirtualKey* key = HandleSlot(args)) key->flags = 0;
}

void F_VirtualKeyShow(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (VirtualKey* key = HandleSlot(args)) key->flags |= kVirtualKeyVisible;
}

void F_VirtualKeyHide(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (VirtualKey* key = HandleSlot(args)) key->flags &= uint16_t(~kVirtualKeyVisible);
}

// ---- OS and display queries ----

void F_GetTimer(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, double(Timing_Time()));
}

void F_OsGetConfig(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    SetResultString(result, g_GameHeader.configName.empty() ? std::string("Default") : g_GameHeader.configName);
}

void F_OsGetInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    const int32_t index = OS_GetInfoMap();
    RValue_Free(&result);
    RValue_InitRef(&result, REFTYPE_DS_MAP, uint32_t(index));
}

void F_OsGetLanguage(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    SetResultString(result, OS_GetLanguage());
}

void F_OsGetRegion(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    SetResultString(result, OS_GetRegion());
}

void F_CodeIsCompiled(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { Result_SetNumber(result, 1); }

void F_DisplayGetDpiX(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, OS_GetDpiX());
}

void F_DisplayGetDpiY(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, OS_GetDpiY());
}

// ---- GUI size ----

void F_DisplaySetGuiSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Gui_SetSize(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
    Result_SetNumber(result, 0);
}

void F_DisplayGetGuiWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, Gui_GetWidth());
}

void F_DisplayGetGuiHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, Gui_GetHeight());
}

void F_DisplaySetGuiMaximise(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    double values[4] = {};
    const int32_t count = argc < 4 ? argc : 4;
    for (int32_t i = 0; i < count; ++i) values[i] = Arg_GetReal(args, i);
    Gui_SetMaximise(count, values);
}

void F_KeypadOpen(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { Result_SetNumber(result, 0); }

// ---- Device mouse ----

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

void F_DeviceMouseRawX(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, Mouse_DeviceWindowX(Arg_GetInt32(args, 0)));
}

void F_DeviceMouseRawY(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, Mouse_DeviceWindowY(Arg_GetInt32(args, 0)));
}

void F_DeviceMouseXToGui(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t device = Arg_GetInt32(args, 0);
    if (!PlatformValidDevice(device)) return;
    const float x = Gui_WindowToGuiX(float(Mouse_DeviceWindowX(device)), float(Mouse_DeviceWindowY(device)));
    Result_SetNumber(result, std::floor(double(x)));
}

void F_DeviceMouseYToGui(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t device = Arg_GetInt32(args, 0);
    if (!PlatformValidDevice(device)) return;
    const float y = Gui_WindowToGuiY(float(Mouse_DeviceWindowX(device)), float(Mouse_DeviceWindowY(device)));
    Result_SetNumber(result, std::floor(double(y)));
}

void F_DeviceTilt(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { Result_SetNumber(result, 0); }

void F_OsIsPaused(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, PauseEvent_IsPaused() ? 1 : 0);
}

// ---- Network, power, orientation and release mode ----

void F_OsIsNetworkConnected(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t attempt = argc > 0 ? Arg_GetInt32(args, 0) : 1;
    if (attempt < 0 || attempt > 3) {
        Code_RaiseError("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n", attempt);
        Result_SetBool(result, false);
        return;
    }
    Result_SetBool(result, OS_IsNetworkConnected());
}

void F_OsPowersaveEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    PlatformHook_PowerSave(Arg_GetBool(args, 0));
}

void F_OsLockOrientation(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, 0);
    if (Arg_GetReal(args, 0) > 0) {
        PlatformHook_Orientation(true, false, false, false); // this platform is always landscape
        return;
    }
    const bool* o = g_GameOptions.orientation; // landscape, flipped, portrait, flipped
    PlatformHook_Orientation(o[0], o[2], o[1], o[3]);
}

void F_OsSetOrientationLock(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, 0);
    PlatformHook_Orientation(Arg_GetBool(args, 0), Arg_GetBool(args, 1), false, false);
}

void F_KrsReleaseMode(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (g_RunnerOptions.wallpaper) return;
    const bool checking = Arg_GetReal(args, 0) < 0.5;
    Runner_SetReleaseMode(!checking);
}

// ---- Application surface ----

void F_ApplicationSurfaceDrawEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    AppSurface_DrawEnable(Arg_GetReal(args, 0) > 0.5);
}

void F_ApplicationSurfaceIsDrawEnabled(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, AppSurface_IsDrawEnabled() ? 1 : 0);
}

void F_ApplicationGetPosition(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Application_GetPosition(&x1, &y1, &x2, &y2);
    RValue_Free(&result);
    Array_FromReals(&result, 4, double(x1), double(y1), double(x2), double(y2));
}

void F_ApplicationSurfaceEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    AppSurface_Enable(Arg_GetReal(args, 0) > 0.5);
}

void F_ApplicationSurfaceIsEnabled(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, AppSurface_IsEnabled() ? 1 : 0);
}

// ---- Input recording ----

void F_DebugInputRecord(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    InputRecord_Start(Arg_GetInt32(args, 0));
}

void F_DebugInputSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    InputRecord_Save(Arg_GetString(args, 0));
}

void F_DebugInputPlayback(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    InputPlayback_Load(InputRecorder_Get(), Arg_GetString(args, 0));
    InputPlayback_Start();
}

void Platform_AddFunctions()
{
    Function_Add("virtual_key_add", F_VirtualKeyAdd, 5, false);
    Function_Add("virtual_key_delete", F_VirtualKeyDelete, 1, false);
    Function_Add("virtual_key_show", F_VirtualKeyShow, 1, false);
    Function_Add("virtual_key_hide", F_VirtualKeyHide, 1, false);

    PlatformStubs_AddCloudFunctions();
    Url_AddFunctions();
    PlatformStubs_AddShopFunctions();

    Function_Add("get_timer", F_GetTimer, 0, false);
    Function_Add("os_get_config", F_OsGetConfig, 0, false);
    Function_Add("os_get_info", F_OsGetInfo, 0, false);
    Function_Add("os_get_language", F_OsGetLanguage, 0, false);
    Function_Add("os_get_region", F_OsGetRegion, 0, false);
    Function_Add("os_request_permission", Builtin_StubZero, 1, false);
    Function_Add("os_check_permission", Builtin_StubZero, 1, false);
    Function_Add("code_is_compiled", F_CodeIsCompiled, 0, false);
    Function_Add("display_get_dpi_x", F_DisplayGetDpiX, 0, false);
    Function_Add("display_get_dpi_y", F_DisplayGetDpiY, 0, false);

    Function_Add("display_set_gui_size", F_DisplaySetGuiSize, 2, false);
    Function_Add("display_get_gui_width", F_DisplayGetGuiWidth, 0, false);
    Function_Add("display_get_gui_height", F_DisplayGetGuiHeight, 0, false);
    Function_Add("display_set_gui_maximise", F_DisplaySetGuiMaximise, 2, false);
    Function_Add("display_set_gui_maximize", F_DisplaySetGuiMaximise, 2, false);

    Function_Add("Dravin_IsKeypadOpen", F_KeypadOpen, 0, false);

    Function_Add("device_mouse_check_button", F_DeviceMouseCheckButton, 2, false);
    Function_Add("device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2, false);
    Function_Add("device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2, false);
    Function_Add("device_mouse_x", F_DeviceMouseX, 1, false);
    Function_Add("device_mouse_y", F_DeviceMouseY, 1, false);

    Function_Add("device_mouse_raw_x", F_DeviceMouseRawX, 1, false);
    Function_Add("device_mouse_raw_y", F_DeviceMouseRawY, 1, false);
    Function_Add("device_mouse_x_to_gui", F_DeviceMouseXToGui, 1, false);
    Function_Add("device_mouse_y_to_gui", F_DeviceMouseYToGui, 1, false);
    Function_Add("device_get_tilt_x", F_DeviceTilt, 0, false);
    Function_Add("device_get_tilt_y", F_DeviceTilt, 0, false);
    Function_Add("device_get_tilt_z", F_DeviceTilt, 0, false);
    Function_Add("device_is_keypad_open", F_KeypadOpen, 0, false);

    Function_Add("os_is_paused", F_OsIsPaused, 0, false);
    Function_Add("window_has_focus", F_WindowHasFocus, 0, false);
    HashBuiltins_AddFunctions();

    Function_Add("os_is_network_connected", F_OsIsNetworkConnected, 0, false);
    Function_Add("os_powersave_enable", F_OsPowersaveEnable, 1, false);
    Function_Add("os_lock_orientation", F_OsLockOrientation, 1, false);
    Function_Add("os_set_orientation_lock", F_OsSetOrientationLock, 2, false);
    Function_Add("krs_release_mode", F_KrsReleaseMode, 1, false);

    Function_Add("application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1, false);
    Function_Add("application_surface_is_draw_enabled", F_ApplicationSurfaceIsDrawEnabled, 0, false);
    Function_Add("application_get_position", F_ApplicationGetPosition, 0, false);
    Function_Add("application_surface_enable", F_ApplicationSurfaceEnable, 1, false);
    Function_Add("application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0, false);

    PlatformStubs_AddExtensionStubs();

    Function_Add("debug_input_record", F_DebugInputRecord, 1, false);
    Function_Add("debug_input_save", F_DebugInputSave, 1, false);
    Function_Add("debug_input_playback", F_DebugInputPlayback, 1, false);

    Video_AddFunctions();

    PlatformStubs_AddFunctions();
    InternalBuiltins_Register();
}
