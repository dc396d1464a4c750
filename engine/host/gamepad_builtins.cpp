// The gamepad builtins. Value builtins answer real 0 for a bad slot; the text
// builtins answer their own texts. The reading builtins first check the standard-pad
// service and say once per run when it is missing, then carry on.
#include "host/gamepad_builtins.h"

#include <strings.h>

#include <string>

#include "platform/console.h"
#include "host/gamepad_backends.h"
#include "host/gamepad_devices.h"
#include "host/gamepad_mappings.h"
#include "script/args.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

namespace {

bool g_SupportWarned = false;

void CheckSupport()
{
    if (XInput_IsLoaded() || g_SupportWarned) return;
    g_SupportWarned = true;
    g_MainConsole->Output("!!!!! %s not found. Gamepad support disabled", "xinput1_3.dll");
}

GamepadDevice* PadArg(const RValue* args, int32_t* slot = nullptr)
{
    const int32_t index = Arg_GetInt32(args, 0);
    if (slot != nullptr) *slot = index;
    return Gamepad_GetDevice(index);
}

void GamepadSetReal(RValue& result, double value) { RValue_InitReal(&result, value); }
void SetFlag(RValue& result, bool value) { RValue_InitReal(&result, value ? 1.0 : 0.0); }

void F_IsSupported(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { SetFlag(result, XInput_IsLoaded()); }

void F_GetDeviceCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    GamepadSetReal(result, Gamepad_GetSlotCount());
}

void F_IsConnected(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    SetFlag(result, pad != nullptr && pad->connected);
}

void F_GetDescription(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    RValue_InitStringCopy(&result, pad != nullptr ? pad->description.c_str() : "");
}

void F_GetButtonThreshold(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    GamepadSetReal(result, pad != nullptr ? pad->buttonThreshold : 0.0);
}

void F_SetButtonThreshold(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    GamepadSetReal(result, 0.0);
    GamepadDevice* pad = PadArg(args);
    if (pad == nullptr) return;
    const double threshold = Arg_GetReal(args, 1);
    if (!(threshold >= 0.0 && threshold <= 1.0)) {
        Code_RaiseError("Button threshold is outside the accepted range");
        return;
    }
    pad->buttonThreshold = float(threshold);
}

void F_GetAxisDeadzone(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    GamepadSetReal(result, pad != nullptr ? pad->axisDeadzone : 0.0);
}

void F_SetAxisDeadzone(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    GamepadSetReal(result, 0.0);
    GamepadDevice* pad = PadArg(args);
    if (pad == nullptr) return;
    const double deadzone = Arg_GetReal(args, 1);
    if (!(deadzone >= 0.0 && deadzone <= 1.0)) {
        Code_RaiseError("Axis dead zone is outside the accepted range");
        return;
    }
    pad->axisDeadzone = float(deadzone);
}

void F_ButtonCount(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    GamepadSetReal(result, pad != nullptr && pad->connected ? pad->buttonCount : 0);
}

void F_AxisCount(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    GamepadSetReal(result, pad != nullptr && pad->connected ? pad->axisCount : 0);
}

void F_HatCount(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    GamepadSetReal(result, pad != nullptr && pad->connected ? pad->hatCount : 0);
}

// The pad and its translated button, or null for a bad slot.
const GamepadDevice* PadAndButton(const RValue* args, int32_t* button)
{
    CheckSupport();
    int32_t slot = -1;
    const GamepadDevice* pad = PadArg(args, &slot);
    if (pad != nullptr) *button = Gamepad_MapButtonConstant(slot, Arg_GetInt32(args, 1));
    return pad;
}

void F_ButtonCheck(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t button = -1;
    const GamepadDevice* pad = PadAndButton(args, &button);
    SetFlag(result, pad != nullptr && pad->ButtonDown(button));
}

void F_ButtonCheckPressed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t button = -1;
    const GamepadDevice* pad = PadAndButton(args, &button);
    SetFlag(result, pad != nullptr && pad->ButtonPressed(button));
}

void F_ButtonCheckReleased(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t button = -1;
    const GamepadDevice* pad = PadAndButton(args, &button);
    SetFlag(result, pad != nullptr && pad->ButtonReleased(button));
}

void F_ButtonValue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t button = -1;
    const GamepadDevice* pad = PadAndButton(args, &button);
    GamepadSetReal(result, pad != nullptr ? pad->GetButtonValue(button) : 0.0);
}

void F_AxisValue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckSupport();
    int32_t slot = -1;
    const GamepadDevice* pad = PadArg(args, &slot);
    GamepadSetReal(result,
                   pad != nullptr ? pad->GetAxisValue(Gamepad_MapAxisConstant(slot, Arg_GetInt32(args, 1))) : 0.0);
}

void F_HatValue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckSupport();
    const GamepadDevice* pad = PadArg(args);
    const int32_t hat = pad != nullptr ? Arg_GetInt32(args, 1) : -1;
    GamepadSetReal(result, hat >= 0 && hat < pad->hatCount ? pad->hats[size_t(hat)] : 0);
}

void F_RemoveMapping(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    GamepadSetReal(result, 0.0);
    if (GamepadDevice* pad = PadArg(args)) pad->SetMapping(nullptr);
}

void F_TestMapping(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    GamepadSetReal(result, 0.0);
    GamepadDevice* pad = PadArg(args);
    if (pad == nullptr) return;
    if (GamepadMapping* mapping = Mapping_Parse(Arg_GetString(args, 1))) pad->SetMapping(mapping);
}

void F_GetMapping(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    if (pad == nullptr)
        RValue_InitStringCopy(&result, "device index out of range");
    else if (pad->mapping == nullptr)
        RValue_InitStringCopy(&result, "no mapping");
    else
        RValue_InitStringCopy(&result, Mapping_ToText(pad->mapping).c_str());
}

void F_GetGuid(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const GamepadDevice* pad = PadArg(args);
    if (pad == nullptr)
        RValue_InitStringCopy(&result, "device index out of range");
    else
        RValue_InitStringCopy(&result, pad->guid.empty() ? "none" : pad->guid.c_str());
}

void F_SetVibration(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckSupport();
    GamepadSetReal(result, 0.0);
    if (GamepadDevice* pad = PadArg(args)) pad->SetVibration(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_Enumerate(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitUndefined(&result); }

void F_AddMappingFromString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitUndefined(&result);
    const char* text = Arg_GetString(args, 0);
    if (GamepadMapping* mapping = Mapping_Parse(text))
        Mapping_AddToList(mapping);
    else
        g_MainConsole->Output("Unable to parse mapping string - %s\n", text != nullptr ? text : "");
}

void F_AddMappingFromFile(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    GamepadSetReal(result, Mapping_AddFile(Arg_GetString(args, 0)));
}

void F_GetHardwareMappings(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    std::string text;
    for (const GamepadMapping* m = Mapping_List(); m != nullptr; m = m->next) text += Mapping_ToText(m) + "\n";
    RValue_InitStringCopy(&result, text.c_str());
}

// No light bar on this platform.
void F_GamepadSetColour(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckSupport();
    RValue_InitUndefined(&result);
    Arg_GetInt32(args, 0);
    Arg_GetInt32(args, 1);
}

GamepadOption* FindOption(GamepadDevice* pad, const char* name)
{
    for (GamepadOption& option : pad->options)
        if (name != nullptr && strcasecmp(option.name.c_str(), name) == 0) return &option;
    return nullptr;
}

void F_SetOption(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckSupport();
    int32_t slot = -1;
    GamepadDevice* pad = PadArg(args, &slot);
    RValue_InitBool(&result, false);
    if (pad == nullptr) return;
    const char* name = Arg_GetString(args, 1);
    GamepadOption* option = FindOption(pad, name);
    if (option == nullptr) {
        g_MainConsole->Output("Failed to set option '%s' for gamepad %d.\n", name != nullptr ? name : "", int(slot));
        return;
    }
    RValue_Free(&option->value);
    RValue_Copy(&option->value, &args[2]);
    option->changed = true;
    RValue_InitBool(&result, true);
}

void F_GetOption(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckSupport();
    int32_t slot = -1;
    GamepadDevice* pad = PadArg(args, &slot);
    RValue_InitUndefined(&result);
    if (pad == nullptr) return;
    const char* name = Arg_GetString(args, 1);
    if (const GamepadOption* option = FindOption(pad, name)) {
        RValue_Copy(&result, &option->value);
        return;
    }
    g_MainConsole->Output("Could not get option '%s' for gamepad %d.\n", name != nullptr ? name : "", int(slot));
}

const BuiltinEntry kGamepadTable[] = {
    {"gamepad_is_supported", F_IsSupported, 0},
    {"gamepad_get_device_count", F_GetDeviceCount, 0},
    {"gamepad_is_connected", F_IsConnected, 1},
    {"gamepad_get_description", F_GetDescription, 1},
    {"gamepad_get_button_threshold", F_GetButtonThreshold, 1},
    {"gamepad_set_button_threshold", F_SetButtonThreshold, 2},
    {"gamepad_get_axis_deadzone", F_GetAxisDeadzone, 1},
    {"gamepad_set_axis_deadzone", F_SetAxisDeadzone, 2},
    {"gamepad_button_count", F_ButtonCount, 1},
    {"gamepad_button_check", F_ButtonCheck, 2},
    {"gamepad_button_check_pressed", F_ButtonCheckPressed, 2},
    {"gamepad_button_check_released", F_ButtonCheckReleased, 2},
    {"gamepad_button_value", F_ButtonValue, 2},
    {"gamepad_axis_count", F_AxisCount, 1},
    {"gamepad_axis_value", F_AxisValue, 2},
    {"gamepad_hat_value", F_HatValue, 2},
    {"gamepad_hat_count", F_HatCount, 1},
    {"gamepad_remove_mapping", F_RemoveMapping, 1},
    {"gamepad_test_mapping", F_TestMapping, 2},
    {"gamepad_get_mapping", F_GetMapping, 1},
    {"gamepad_get_guid", F_GetGuid, 1},
    {"gamepad_set_vibration", F_SetVibration, 3},
    {"gamepad_enumerate", F_Enumerate, 0},
    {"gamepad_add_hardware_mapping_from_string", F_AddMappingFromString, 1},
    {"gamepad_add_hardware_mapping_from_file", F_AddMappingFromFile, 1},
    {"gamepad_get_hardware_mappings", F_GetHardwareMappings, 0},
    {"gamepad_set_color", F_GamepadSetColour, 2},
    {"gamepad_set_colour", F_GamepadSetColour, 2},
    {"gamepad_set_option", F_SetOption, 3},
    {"gamepad_get_option", F_GetOption, 2},
};

} // namespace

void Gamepad_AddFunctions()
{
    for (const BuiltinEntry& e : kGamepadTable) Function_Add(e.name, e.function, e.argumentCount, true);
}

void Gamepad_RegisterBuiltins()
{
    Gamepad_AddFunctions();
    Mapping_LoadStartupMappings();
}

void Gamepad_ResetSupportWarning() { g_SupportWarned = false; }
