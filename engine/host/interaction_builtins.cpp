// The interaction builtin table. Registration order fixes the builtins'
// identifiers, so entries are only ever added at their place in the order:
// the modal dialogs, the asynchronous dialogs, the high-score table and the
// file dialogs come first and join as they are built; the keyboard and mouse
// builtins below follow them, then the input builtins and the gesture settings.
#include "host/interaction_builtins.h"

#include <string>

#include "data/sandbox.h"
#include "script/debugger_link.h"
#include "platform/console.h"
#include "host/dialogs.h"
#include "host/entry.h"
#include "host/game_header.h"
#include "host/gesture_builtins.h"
#include "host/highscore_builtins.h"
#include "host/input.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value_text.h"

namespace {

void SetResultString(RValue& result, const char* text)
{
    RValue_Free(&result);
    RValue_InitStringCopy(&result, text);
}

// The remote debugger hears of a modal dialog unless the game switched it off.
void NoteModalDialog()
{
    if (Debug_IsConnected() && g_GameHeader.debugOff == 0) Debug_AddEventMessage(1, "Show modal dialog");
}

// A chosen file joins the allow-list its dialog grants.
void ReturnChosenFile(RValue& result, const std::string& path, AllowedPath** list)
{
    if (!path.empty()) LoadSave_AddAllowedPrefix(list, path.c_str(), false);
    SetResultString(result, path.c_str());
    IO_Clear();
}

// Num Lock counts as on while it is toggled on and its key is not held.
bool NumLockOn()
{
    WindowBackend& backend = Window_Backend();
    return backend.KeyToggled(VK_NUMLOCK) && !backend.AsyncKeyDown(VK_NUMLOCK);
}

bool g_doubleClickEnabled = false;

// Key 0 asks for no key held (pressed, released), key 1 for any, 2-255 for
// that key; other codes answer false.
bool TestKey(int32_t key, bool (*test)(int32_t))
{
    if (key < 0 || key >= kKeyCount) return false;
    if (key > 1) return test(key);
    bool any = false;
    for (int32_t code = 0; code < kKeyCount && !any; ++code) any = test(code);
    return key == 1 ? any : !any;
}

} // namespace

bool Keyboard_Check(int32_t key) { return TestKey(key, IO_KeyDown); }

void F_ShowMessage(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string text = RValue_ToText(&args[0]);
    NoteModalDialog();
    Window_PrepareModal();
    DialogRequest request;
    request.kind = DialogKind::Message;
    request.title = Dialog_Caption();
    request.text = text.c_str();
    DialogAnswer answer;
    Dialog_GetBackend().RunDialog(request, answer);
    IO_Clear();
}

void F_ShowQuestion(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string text = RValue_ToText(&args[0]);
    NoteModalDialog();
    const bool yes = Dialog_Question(Dialog_Caption(), text.c_str());
    Result_SetNumber(result, yes ? 1.0 : 0.0);
    IO_Clear();
}

void F_ShowError(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string message = Arg_GetString(args, 0);
    Arg_GetBool(args, 1); // read, but the report is always fatal
    Code_RaiseErrorText(message.c_str());
    if (g_GameHeader.debugOff == 0) Debug_AddEventMessage(1, "Show error");
}

void F_ShowInfo(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    g_MainConsole->Output("show_info(str) not supported\n");
    IO_Clear();
}

void F_LoadInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    g_MainConsole->Output("load_info(str) not supported\n");
    Result_SetNumber(result, 0);
}

void F_GetInteger(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string prompt = Arg_GetString(args, 0);
    const std::string initial = RValue_ToText(&args[1]);
    std::string answer;
    if (Dialog_InputQuery(Dialog_Caption(), prompt.c_str(), initial.c_str(), answer)) {
        Result_SetNumber(result, Dialog_ReadNumber(answer.c_str()));
    }
    IO_Clear();
}

void F_GetString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string prompt = Arg_GetString(args, 0);
    const std::string initial = RValue_ToText(&args[1]);
    std::string answer;
    if (!Dialog_InputQuery(Dialog_Caption(), prompt.c_str(), initial.c_str(), answer)) answer.clear();
    IO_Clear();
    SetResultString(result, answer.c_str());
}

void F_ShowMessageAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string text = RValue_ToText(&args[0]);
    Result_SetNumber(result, MessageAsync_Request(Dialog_Caption(), text.c_str()));
    IO_Clear();
}

void F_ShowQuestionAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string text = RValue_ToText(&args[0]);
    Result_SetNumber(result, QuestionAsync_Request(Dialog_Caption(), text.c_str()));
    IO_Clear();
}

// get_integer_async and get_string_async ask the same dialog and get the same map.
void F_GetStringAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string prompt = Arg_GetString(args, 0);
    const std::string initial = RValue_ToText(&args[1]);
    Result_SetNumber(result, InputQueryAsync_Request(Dialog_Caption(), prompt.c_str(), initial.c_str()));
}

void F_GetLoginAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string userName = Arg_GetString(args, 0);
    const char* password = Arg_GetString(args, 1);
    Result_SetNumber(result, LoginAsync_Request(userName.c_str(), password));
}

void F_GetOpenFilename(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string filter = Arg_GetString(args, 0);
    const std::string name = Arg_GetString(args, 1);
    ReturnChosenFile(result, FileDialog_Open(filter.c_str(), name.c_str(), nullptr, nullptr), &g_pReadAllowedPaths);
}

void F_GetSaveFilename(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string filter = Arg_GetString(args, 0);
    const std::string name = Arg_GetString(args, 1);
    ReturnChosenFile(result, FileDialog_Save(filter.c_str(), name.c_str(), nullptr, nullptr), &g_pWriteAllowedPaths);
}

void F_GetOpenFilenameExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string filter = Arg_GetString(args, 0);
    const std::string name = Arg_GetString(args, 1);
    const std::string folder = Arg_GetString(args, 2);
    const std::string title = Arg_GetString(args, 3);
    ReturnChosenFile(result, FileDialog_Open(filter.c_str(), name.c_str(), folder.c_str(), title.c_str()),
                     &g_pReadAllowedPaths);
}

void F_GetSaveFilenameExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string filter = Arg_GetString(args, 0);
    const std::string name = Arg_GetString(args, 1);
    const std::string folder = Arg_GetString(args, 2);
    const std::string title = Arg_GetString(args, 3);
    ReturnChosenFile(result, FileDialog_Save(filter.c_str(), name.c_str(), folder.c_str(), title.c_str()),
                     &g_pWriteAllowedPaths);
}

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

void F_KeyboardCheck(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, TestKey(Arg_GetInt32(args, 0), IO_KeyDown) ? 1 : 0);
}

void F_KeyboardCheckPressed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, TestKey(Arg_GetInt32(args, 0), IO_KeyPressed) ? 1 : 0);
}

void F_KeyboardCheckReleased(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, TestKey(Arg_GetInt32(args, 0), IO_KeyReleased) ? 1 : 0);
}

void F_MouseWheelUp(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, IO_MouseWheelUp(0) ? 1 : 0);
}

void F_MouseWheelDown(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, IO_MouseWheelDown(0) ? 1 : 0);
}

void F_KeyboardGetMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, IO_GetKeyMap(Arg_GetInt32(args, 0)));
}

void F_KeyboardSetMap(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    IO_SetKeyMap(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_KeyboardUnsetMap(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    for (int32_t key = 0; key < kKeyCount; ++key) IO_SetKeyMap(key, key);
}

void F_KeyboardClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t key = Arg_GetInt32(args, 0);
    ProcessMessages();
    IO_ClearKey(key);
}

void F_MouseClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t button = Arg_GetInt32(args, 0);
    ProcessMessages();
    if (button != -1) {
        IO_MouseClearButton(button, 0);
        return;
    }
    for (int32_t b = 1; b <= kMouseButtonCount; ++b) IO_MouseClearButton(b, 0);
}

void F_IoClear(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    ProcessMessages();
    IO_Clear();
}

void F_KeyboardVirtualSetPosition(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    IME_SetCompositionPosition(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

// Stored only: nothing on this platform turns double-clicks into anything else.
void F_DeviceMouseDbclickEnable(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc > 0) g_doubleClickEnabled = Arg_GetBool(args, 0);
}

void F_BrowserInputCapture(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

void Interaction_AddFunctions()
{
    Dialog_SetCaption(g_GameHeader.displayName.empty() ? "Made with Kelvrin" : g_GameHeader.displayName.c_str());
    Function_Add("show_message", F_ShowMessage, 1, false);
    Function_Add("show_question", F_ShowQuestion, 1, false);
    Function_Add("show_error", F_ShowError, 2, false);
    Function_Add("show_info", F_ShowInfo, 0, false);
    Function_Add("load_info", F_LoadInfo, 1, false);
    Function_Add("get_integer", F_GetInteger, 2, false);
    Function_Add("get_string", F_GetString, 2, false);
    Function_Add("show_message_async", F_ShowMessageAsync, 1, false);
    Function_Add("show_question_async", F_ShowQuestionAsync, 1, false);
    Function_Add("get_integer_async", F_GetStringAsync, 2, false);
    Function_Add("get_string_async", F_GetStringAsync, 2, false);
    Function_Add("get_login_async", F_GetLoginAsync, 2, false);
    HighScore_AddFunctions();
    Function_Add("get_open_filename", F_GetOpenFilename, 2, false);
    Function_Add("get_save_filename", F_GetSaveFilename, 2, false);
    Function_Add("get_open_filename_ext", F_GetOpenFilenameExt, 4, false);
    Function_Add("get_save_filename_ext", F_GetSaveFilenameExt, 4, false);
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
    Function_Add("keyboard_set_map", F_KeyboardSetMap, 2, false);
    Function_Add("keyboard_get_map", F_KeyboardGetMap, 1, false);
    Function_Add("keyboard_unset_map", F_KeyboardUnsetMap, 0, false);
    Function_Add("keyboard_check", F_KeyboardCheck, 1, false);
    Function_Add("keyboard_check_pressed", F_KeyboardCheckPressed, 1, false);
    Function_Add("keyboard_check_released", F_KeyboardCheckReleased, 1, false);
    Function_Add("mouse_wheel_up", F_MouseWheelUp, 0, false);
    Function_Add("mouse_wheel_down", F_MouseWheelDown, 0, false);
    Function_Add("keyboard_virtual_set_position", F_KeyboardVirtualSetPosition, 2, false);
    Function_Add("keyboard_clear", F_KeyboardClear, 1, false);
    Function_Add("mouse_clear", F_MouseClear, 1, false);
    Function_Add("io_clear", F_IoClear, 0, false);
    Function_Add("device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0, false);
    Function_Add("browser_input_capture", F_BrowserInputCapture, 1, false);
    Gesture_AddFunctions();
}
