// The host's builtin variables: the game speed and frame rates, input, the legacy score, lives
// and health with their captions, room transitions and the program's folder.
#include "host/host_variables.h"

#include <cstring>
#include <string>

#include "host/entry.h"
#include "host/frame.h"
#include "host/input.h"
#include "host/startup.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "platform/console.h"
#include "rooms/layers.h"
#include "script/builtin_variables.h"
#include "script/errors.h"
#include "script/variable_values.h"

namespace host_variables {
using namespace variable_values;

bool GetTransitionKind(CInstance*, int32_t, RValue* out) { return Real(out, g_GameState.transitionKind); }
// Transitions are not drawn: the kind always falls back to none.
bool SetTransitionKind(CInstance*, int32_t, RValue* value)
{
    g_GameState.transitionKind = NearestOf(value);
    g_MainConsole->Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    g_GameState.transitionKind = 0;
    return true;
}
bool GetTransitionSteps(CInstance*, int32_t, RValue* out) { return Real(out, 0); }
bool SetTransitionSteps(CInstance*, int32_t, RValue*) { return true; }

bool GetRoomSpeed(CInstance*, int32_t, RValue* out) { return Real(out, Timing_GetGameSpeed(&g_FrameClock)); }
bool SetRoomSpeed(CInstance*, int32_t, RValue* value)
{
    const double speed = Number(value);
    if (Nearest(speed) <= 0) {
        Code_RaiseError("Trying to set the room speed to a value <= 0.");
        return false;
    }
    Timing_SetGameSpeed(&g_FrameClock, speed);
    return true;
}

bool OnGuiLayer(CInstance* self)
{
    const CInstance* instance = AsInstance(AsObject(self));
    return instance && (instance->instanceFlags & INSTANCE_UI_LAYER_GUI) != 0;
}
bool GetMouseX(CInstance* self, int32_t, RValue* out)
{
    int32_t x, y;
    if (!OnGuiLayer(self)) return Real(out, Mouse_GetRoomX(0));
    UILayerMousePosition(&x, &y);
    return Real(out, x);
}
bool GetMouseY(CInstance* self, int32_t, RValue* out)
{
    int32_t x, y;
    if (!OnGuiLayer(self)) return Real(out, Mouse_GetRoomY(0));
    UILayerMousePosition(&x, &y);
    return Real(out, y);
}

// An i32 field of an engine global record, written as the nearest integer.
// Record and member are separate arguments: clang 14 takes no address of a
// subobject as a template argument.
template <auto* Record, auto Member> bool GetInt(CInstance*, int32_t, RValue* out)
{
    return Real(out, Record->*Member);
}
template <auto* Record, auto Member> bool SetInt(CInstance*, int32_t, RValue* value)
{
    Record->*Member = NearestOf(value);
    return true;
}

bool GetKeyboardLastChar(CInstance*, int32_t, RValue* out) { return GlobalsText(out, IO_GetLastChar().c_str()); }
bool SetKeyboardLastChar(CInstance*, int32_t, RValue* value)
{
    IO_SetLastChar(StringOf(value));
    return true;
}
bool GetKeyboardString(CInstance*, int32_t, RValue* out) { return GlobalsText(out, IO_GetKeyboardString().c_str()); }
bool SetKeyboardString(CInstance*, int32_t, RValue* value)
{
    IO_SetKeyboardString(StringOf(value));
    return true;
}

// The input state's accessors behind an i32 builtin variable.
template <int32_t (*Get)()> bool GetInput(CInstance*, int32_t, RValue* out) { return Real(out, Get()); }
template <void (*Set)(int32_t)> bool SetInput(CInstance*, int32_t, RValue* value)
{
    Set(NearestOf(value));
    return true;
}
int32_t MouseButton() { return IO_GetMouseButton(0); }
void SetMouseButton(int32_t button) { IO_SetMouseButton(button, 0); }
int32_t MouseLastButton() { return IO_GetMouseLastButton(0); }
void SetMouseLastButton(int32_t button) { IO_SetMouseLastButton(button, 0); }

bool SetLives(CInstance*, int32_t, RValue* value)
{
    const int32_t before = g_GameState.lives;
    g_GameState.lives = NearestOf(value);
    if (before > 0 && g_GameState.lives < 1) Perform_Event_All(EVENT_OTHER, EVENT_OTHER_NO_MORE_LIVES);
    return true;
}
bool GetHealth(CInstance*, int32_t, RValue* out) { return Real(out, g_GameState.health); }
bool SetHealth(CInstance*, int32_t, RValue* value)
{
    const double before = g_GameState.health;
    g_GameState.health = Number(value);
    if (before > 0 && g_GameState.health <= 0) Perform_Event_All(EVENT_OTHER, EVENT_OTHER_NO_MORE_HEALTH);
    return true;
}

template <bool LegacyGameState::*Field> bool GetShow(CInstance*, int32_t, RValue* out)
{
    return Real(out, g_GameState.*Field ? 1 : 0);
}
template <bool LegacyGameState::*Field> bool SetShow(CInstance*, int32_t, RValue* value)
{
    g_GameState.*Field = FlagOf(value);
    if (Field == &LegacyGameState::showScore) g_GameState.showScoreChanged = true;
    return true;
}

// A string value's holder becomes the caption; other kinds are ignored.
bool KeepHolder(RValueString** holder, const RValue* value)
{
    if (value->Kind() != VALUE_STRING || !value->str) return true;
    String_AddRef(value->str);
    if (*holder) String_ReleaseRef(*holder);
    *holder = value->str;
    return true;
}
template <RValueString* CaptionHolders::*Field> bool GetCaptionOf(CInstance*, int32_t, RValue* out)
{
    return SharedText(g_Captions.*Field, out);
}
template <RValueString* CaptionHolders::*Field> bool SetCaptionOf(CInstance*, int32_t, RValue* value)
{
    return KeepHolder(&(g_Captions.*Field), value);
}

bool GetFps(CInstance*, int32_t, RValue* out) { return Real(out, g_FrameStats.fps); }
bool GetFpsReal(CInstance*, int32_t, RValue* out) { return Real(out, double(g_FrameStats.fpsReal)); }
bool GetProgramDirectory(CInstance*, int32_t, RValue* out)
{
    const char* path = Runner_ProgramPath();
    const char* cut = path ? std::strrchr(path, '/') : nullptr;
    Variable_DirectoryValue(out, cut ? std::string(path, size_t(cut - path)).c_str() : "");
    return true;
}

} // namespace host_variables

void Host_ProvideVariables()
{
    using namespace host_variables;
    Variable_BuiltIn_Provide("transition_kind", GetTransitionKind, SetTransitionKind);
    Variable_BuiltIn_Provide("transition_steps", GetTransitionSteps, SetTransitionSteps);
    Variable_BuiltIn_Provide("score", GetInt<&g_GameState, &LegacyGameState::score>,
                             SetInt<&g_GameState, &LegacyGameState::score>);
    Variable_BuiltIn_Provide("lives", GetInt<&g_GameState, &LegacyGameState::lives>, SetLives);
    Variable_BuiltIn_Provide("health", GetHealth, SetHealth);
    Variable_BuiltIn_Provide("program_directory", GetProgramDirectory, nullptr);
    Variable_BuiltIn_Provide("room_speed", GetRoomSpeed, SetRoomSpeed);
    Variable_BuiltIn_Provide("mouse_x", GetMouseX, nullptr);
    Variable_BuiltIn_Provide("mouse_y", GetMouseY, nullptr);
    Variable_BuiltIn_Provide("mouse_button", GetInput<MouseButton>, SetInput<SetMouseButton>);
    Variable_BuiltIn_Provide("mouse_lastbutton", GetInput<MouseLastButton>, SetInput<SetMouseLastButton>);
    Variable_BuiltIn_Provide("keyboard_key", GetInput<IO_GetKey>, SetInput<IO_SetKey>);
    Variable_BuiltIn_Provide("keyboard_lastkey", GetInput<IO_GetLastKey>, SetInput<IO_SetLastKey>);
    Variable_BuiltIn_Provide("keyboard_lastchar", GetKeyboardLastChar, SetKeyboardLastChar);
    Variable_BuiltIn_Provide("keyboard_string", GetKeyboardString, SetKeyboardString);
    Variable_BuiltIn_Provide("cursor_sprite", GetInt<&g_GameState, &LegacyGameState::cursorSprite>,
                             SetInt<&g_GameState, &LegacyGameState::cursorSprite>);
    Variable_BuiltIn_Provide("show_score", GetShow<&LegacyGameState::showScore>, SetShow<&LegacyGameState::showScore>);
    Variable_BuiltIn_Provide("show_lives", GetShow<&LegacyGameState::showLives>, SetShow<&LegacyGameState::showLives>);
    Variable_BuiltIn_Provide("show_health", GetShow<&LegacyGameState::showHealth>,
                             SetShow<&LegacyGameState::showHealth>);
    Variable_BuiltIn_Provide("caption_score", GetCaptionOf<&CaptionHolders::score>,
                             SetCaptionOf<&CaptionHolders::score>);
    Variable_BuiltIn_Provide("caption_lives", GetCaptionOf<&CaptionHolders::lives>,
                             SetCaptionOf<&CaptionHolders::lives>);
    Variable_BuiltIn_Provide("caption_health", GetCaptionOf<&CaptionHolders::health>,
                             SetCaptionOf<&CaptionHolders::health>);
    Variable_BuiltIn_Provide("fps", GetFps, nullptr);
    Variable_BuiltIn_Provide("fps_real", GetFpsReal, nullptr);
}
