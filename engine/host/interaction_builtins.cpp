// The interaction builtin table. Registration order fixes the builtins'
// identifiers, so entries are only ever added at their place in the order:
// the modal dialogs, the asynchronous dialogs, the high-score table and the
// file dialogs come first and join as they are built; the keyboard and mouse
// builtins below follow them, then the input builtins and the gesture settings.
#include "host/interaction_builtins.h"

#include "host/gesture_builtins.h"
#include "host/input.h"
#include "platform/window.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/function_registry.h"

namespace {

// Num Lock counts as on while it is toggled on and its key is not held.
bool NumLockOn()
{
    WindowBackend& backend = Window_Backend();
    return backend.KeyToggled(VK_NUMLOCK) && !backend.AsyncKeyDown(VK_NUMLOCK);
}

} // namespace

void F_KeyboardGetNumlock(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, NumLockOn() ? 1.0 : 0.0);
}

// One synthetic press and release of Num Lock, only when the state differs.
void F_KeyboardSetNumlock(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const bool on = Arg_GetBool(args, 0);
    if (NumLockOn() == on) return;
    WindowBackend& backend = Window_Backend();
    backend.SendKey(VK_NUMLOCK, true);
    backend.SendKey(VK_NUMLOCK, false);
}

void F_KeyboardKeyPress(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    IO_PressSystemKey(Arg_GetInt32(args, 0));
}

void F_KeyboardKeyRelease(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    IO_ReleaseSystemKey(Arg_GetInt32(args, 0));
}

// The key as the system sees it now: no latch, no key map. Key 1 is any key
// from 8 up, so mouse buttons do not count.
void F_KeyboardCheckDirect(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t key = Arg_GetInt32(args, 0);
    WindowBackend& backend = Window_Backend();
    bool down = false;
    if (key == 1) {
        for (int32_t code = 8; code <= 254 && !down; ++code) down = backend.AsyncKeyDown(code);
    } else {
        down = backend.AsyncKeyDown(key);
    }
    Result_SetNumber(result, down ? 1.0 : 0.0);
}

void F_MouseCheckButton(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, MouseButton_TestDown(Arg_GetInt32(args, 0), 0));
}

void F_MouseCheckButtonPressed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, MouseButton_TestPressed(Arg_GetInt32(args, 0), 0));
}

void F_MouseCheckButtonReleased(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, MouseButton_TestReleased(Arg_GetInt32(args, 0), 0));
}

void F_KeyboardVirtualShow(RValue&, CInstance*, CInstance*, int32_t, RValue*) { IME_Show(); }
void F_KeyboardVirtualHide(RValue&, CInstance*, CInstance*, int32_t, RValue*) { IME_Hide(); }

void F_KeyboardVirtualStatus(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetBool(result, IME_Status());
}

void F_KeyboardVirtualHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { Result_SetNumber(result, 0); }

void Interaction_AddFunctions()
{
    Function_Add("keyboard_get_numlock", F_KeyboardGetNumlock, 0, false);
    Function_Add("keyboard_set_numlock", F_KeyboardSetNumlock, 1, false);
    Function_Add("keyboard_key_press", F_KeyboardKeyPress, 1, false);
    Function_Add("keyboard_key_release", F_KeyboardKeyRelease, 1, false);
    Function_Add("keyboard_check_direct", F_KeyboardCheckDirect, 1, false);
    Function_Add("mouse_check_button", F_MouseCheckButton, 1, false);
    Function_Add("mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, false);
    Function_Add("mouse_check_button_released", F_MouseCheckButtonReleased, 1, false);
    Function_Add("keyboard_virtual_show", F_KeyboardVirtualShow, 4, false);
    Function_Add("keyboard_virtual_hide", F_KeyboardVirtualHide, 0, false);
    Function_Add("keyboard_virtual_status", F_KeyboardVirtualStatus, 0, false);
    Function_Add("keyboard_virtual_height", F_KeyboardVirtualHeight, 0, false);
    Gesture_AddFunctions();
}
