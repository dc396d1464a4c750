// The global builtin variables: the running call's arguments, constants, the
// room and its views, input, the legacy game state, clocks, events, errors and
// the game's folders. Registered after the instance block, in the order below.
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "audio/audio_engine.h"
#include "data/sandbox.h"
#include "data/temp_folders.h"
#include "graphics/graphics_assets.h"
#include "platform/console.h"
#include "host/entry.h"
#include "host/frame.h"
#include "script/game_header.h"
#include "script/game_data.h"
#include "host/input.h"
#include "host/os_variables.h"
#include "host/room_switch.h"
#include "host/startup.h"
#include "instances/event_context.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "net/rollback.h"
#include "net/wallpaper.h"
#include "platform/clock.h"
#include "render/surfaces.h"
#include "rooms/layer_draw.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/room_order.h"
#include "script/args.h"
#include "script/builtin_variables.h"
#include "script/conversions.h"
#include "script/error_box.h"
#include "script/errors.h"
#include "script/string.h"
#include "script/struct_builtins.h"
#include "script/utf8.h"
#include "script/variable_access.h"
#include "script/vm_exec.h"

namespace {

// ---- Value helpers ---------------------------------------------------------------

double Number(const RValue* value) { return RValue_ToRealFast(value); }
int32_t Nearest(double d) { return Real_TruncateToInt32(std::nearbyint(d)); }
int32_t NearestOf(const RValue* value) { return Nearest(Number(value)); }
bool FlagOf(const RValue* value) { return NearestOf(value) > 0.5; }

bool Real(RValue* out, double d)
{
    RValue_InitReal(out, d);
    return true;
}
bool GlobalsText(RValue* out, const char* text)
{
    RValue_InitStringCopy(out, text ? text : "");
    return true;
}
bool Ref(RValue* out, int32_t type, int32_t index)
{
    RValue_InitRef(out, type, uint32_t(index));
    return true;
}
// A string value's text, or null for other kinds.
const char* StringOf(const RValue* value) { return value->Kind() == VALUE_STRING ? RValue_StringText(value) : nullptr; }

// ---- The running call's arguments -----------------------------------------------

constexpr const char* kArgumentError = "illegal access of argument, argument is not provided to script";

bool GetArgumentRelative(CInstance*, int32_t, RValue* out) { return Real(out, g_ArgumentRelative ? 1 : 0); }

bool GetArgument(CInstance*, int32_t index, RValue* out)
{
    if (index < 0 || index >= g_VMArgumentCount) {
        Code_RaiseError("%s", kArgumentError);
        return false;
    }
    RValue_FreeIfOwned(out);
    Variable_CopyArgument(out, &g_VMArguments[index]);
    return true;
}

// Only the sixteen numbered arguments can be written by index.
bool SetArgument(CInstance*, int32_t index, RValue* value)
{
    if (index < 0 || index > 15) {
        Code_RaiseError("%s", kArgumentError);
        return false;
    }
    if (index < g_VMArgumentCount) RValue_Assign(&g_VMArguments[index], value);
    return true;
}

// argumentN passes the access's index on into the argument's value.
template <int N> bool GetArgumentN(CInstance*, int32_t index, RValue* out)
{
    RValue_InitUndefined(out);
    if (g_VMArgumentCount <= N) return true;
    return Variable_ReadElement(out, &g_VMArguments[N], nullptr, index, false, false);
}
template <int N> bool SetArgumentN(CInstance*, int32_t index, RValue* value)
{
    if (g_VMArgumentCount > N) Variable_WriteElement(&g_VMArguments[N], value, nullptr, index);
    return true;
}

bool GetArgumentCount(CInstance*, int32_t, RValue* out) { return Real(out, g_VMArgumentCount); }

// ---- Constants ------------------------------------------------------------------

bool GetDebugMode(CInstance*, int32_t, RValue* out) { return Real(out, (g_GameHeader.debugOff & 1) == 0 ? 1 : 0); }

bool GetPointerInvalid(CInstance*, int32_t, RValue* out)
{
    out->bits = ~uint64_t(0);
    out->flags = 0;
    out->kind = VALUE_PTR;
    return true;
}
bool GetPointerNull(CInstance*, int32_t, RValue* out)
{
    out->bits = 0;
    out->flags = 0;
    out->kind = VALUE_PTR;
    return true;
}
bool GetUndefined(CInstance*, int32_t, RValue* out)
{
    RValue_InitUndefined(out);
    return true;
}
bool GetNaN(CInstance*, int32_t, RValue* out)
{
    RValue_InitReal(out, 0);
    out->bits = 0x7FF8000000000000ull;
    return true;
}
bool GetInfinity(CInstance*, int32_t, RValue* out)
{
    RValue_InitReal(out, 0);
    out->bits = 0x7FF0000000000000ull;
    return true;
}

// ---- Rooms ----------------------------------------------------------------------

bool GetRoom(CInstance*, int32_t, RValue* out) { return Ref(out, REFTYPE_ROOM, g_CurrentRoomIndex); }
bool SetRoom(CInstance*, int32_t, RValue* value)
{
    Room_RequestGoto(Arg_GetInt32(value, 0));
    return true;
}
bool GetRoomFirst(CInstance*, int32_t, RValue* out) { return Ref(out, REFTYPE_ROOM, RoomOrder_GetFirst()); }
bool GetRoomLast(CInstance*, int32_t, RValue* out) { return Ref(out, REFTYPE_ROOM, RoomOrder_GetLast()); }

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

// A room's i32 field: -1 without a room; writes need a room.
template <int32_t CRoom::*Field> bool GetRoomInt(CInstance*, int32_t, RValue* out)
{
    return Real(out, g_CurrentRoom ? g_CurrentRoom->*Field : -1);
}
template <int32_t CRoom::*Field> bool SetRoomInt(CInstance*, int32_t, RValue* value)
{
    if (g_CurrentRoom) g_CurrentRoom->*Field = NearestOf(value);
    return true;
}

bool GetRoomCaption(CInstance*, int32_t, RValue* out)
{
    return GlobalsText(out, g_CurrentRoom ? g_CurrentRoom->caption.c_str() : "");
}
bool SetRoomCaption(CInstance*, int32_t, RValue* value)
{
    if (!g_CurrentRoom) return true;
    const char* text = StringOf(value);
    g_CurrentRoom->caption = text ? text : "";
    return true;
}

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

bool GetRoomPersistent(CInstance*, int32_t, RValue* out)
{
    return Real(out, g_CurrentRoom ? (g_CurrentRoom->persistent ? 1 : 0) : -1);
}
bool SetRoomPersistent(CInstance*, int32_t, RValue* value)
{
    if (g_CurrentRoom) g_CurrentRoom->persistent = FlagOf(value);
    return true;
}

bool GetInstanceCount(CInstance*, int32_t, RValue* out)
{
    return Real(out, g_CurrentRoom ? g_CurrentRoom->active.count : -1);
}
bool GetInstanceId(CInstance*, int32_t index, RValue* out)
{
    if (g_CurrentRoom && index >= 0 && index < g_CurrentRoom->active.count) {
        CInstance* i = g_CurrentRoom->active.first;
        for (int32_t n = 0; i && n < index; ++n) i = i->roomNext;
        if (i) return Ref(out, REFTYPE_INSTANCE, i->id);
    }
    return Ref(out, REFTYPE_INSTANCE, TARGET_NOONE);
}

bool GetApplicationSurface(CInstance*, int32_t, RValue* out)
{
    return Ref(out, REFTYPE_SURFACE, GR_Surface_ApplicationSurface());
}

// ---- Views ----------------------------------------------------------------------

// The view an access names (any index outside 0..7 means view 0), or null without a room.
CView* ViewOf(int32_t index)
{
    if (!g_CurrentRoom) return nullptr;
    return &g_CurrentRoom->views[index >= 0 && index < ROOM_VIEW_COUNT ? index : 0];
}

bool GetViewEnabled(CInstance*, int32_t, RValue* out)
{
    return Real(out, g_CurrentRoom ? (g_CurrentRoom->viewsEnabled ? 1 : 0) : -1);
}
bool SetViewEnabled(CInstance*, int32_t, RValue* value)
{
    if (g_CurrentRoom) g_CurrentRoom->viewsEnabled = FlagOf(value);
    return true;
}
bool GetViewCurrent(CInstance*, int32_t, RValue* out) { return Real(out, g_CurrentRoom ? Room_DrawingView() : -1); }

bool GetViewVisible(CInstance*, int32_t index, RValue* out)
{
    const CView* view = ViewOf(index);
    return Real(out, view ? (view->visible ? 1 : 0) : -1);
}
bool SetViewVisible(CInstance*, int32_t index, RValue* value)
{
    if (CView* view = ViewOf(index)) view->visible = FlagOf(value);
    return true;
}

template <float CView::*Field> bool GetViewFloat(CInstance*, int32_t index, RValue* out)
{
    const CView* view = ViewOf(index);
    return Real(out, view ? double(view->*Field) : -1);
}
template <float CView::*Field> bool SetViewFloat(CInstance*, int32_t index, RValue* value)
{
    if (CView* view = ViewOf(index)) view->*Field = float(Number(value));
    return true;
}
template <int32_t CView::*Field> bool GetViewInt(CInstance*, int32_t index, RValue* out)
{
    const CView* view = ViewOf(index);
    return Real(out, view ? view->*Field : -1);
}
template <int32_t CView::*Field> bool SetViewInt(CInstance*, int32_t index, RValue* value)
{
    if (CView* view = ViewOf(index)) view->*Field = NearestOf(value);
    return true;
}

// Without a room no view names a camera: reads give 0.
bool GetViewCamera(CInstance*, int32_t index, RValue* out)
{
    const CView* view = ViewOf(index);
    return Real(out, view ? view->cameraId : 0);
}

// Without a room there is no target surface: reads give the reference to -1.
bool GetViewSurface(CInstance*, int32_t index, RValue* out)
{
    const CView* view = ViewOf(index);
    return Ref(out, REFTYPE_SURFACE, view ? view->surfaceId : -1);
}
bool SetViewSurface(CInstance*, int32_t index, RValue* value)
{
    const int32_t surface = int32_t(Arg_GetRefOfType(value, 0, REFTYPE_SURFACE));
    if (CView* view = ViewOf(index)) view->surfaceId = surface;
    return true;
}

// ---- Input ----------------------------------------------------------------------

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

// ---- Score, lives and health ----------------------------------------------------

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

// A value sharing a caption holder (the empty text before the game made them).
bool SharedText(RValueString* holder, RValue* out)
{
    if (!holder) return GlobalsText(out, "");
    String_AddRef(holder);
    out->str = holder;
    out->flags = 0;
    out->kind = VALUE_STRING;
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

// ---- Clocks and events ----------------------------------------------------------

bool GetFps(CInstance*, int32_t, RValue* out) { return Real(out, g_FrameStats.fps); }
bool GetFpsReal(CInstance*, int32_t, RValue* out) { return Real(out, double(g_FrameStats.fpsReal)); }
bool GetCurrentTime(CInstance*, int32_t, RValue* out) { return Real(out, double(Timing_Time() / 1000)); }

// Local calendar, or UTC when the date timezone setting asks for it.
template <int (*Field)(const std::tm&)> bool GetCalendar(CInstance*, int32_t, RValue* out)
{
    return Real(out, Field(Date_NowBrokenDown()));
}
int Year(const std::tm& t) { return t.tm_year + 1900; }
int Month(const std::tm& t) { return t.tm_mon + 1; }
int Day(const std::tm& t) { return t.tm_mday; }
int Weekday(const std::tm& t) { return t.tm_wday; }
int Hour(const std::tm& t) { return t.tm_hour; }
int Minute(const std::tm& t) { return t.tm_min; }
int Second(const std::tm& t) { return t.tm_sec; }

bool GetEventType(CInstance*, int32_t, RValue* out) { return Real(out, g_EventContext.type); }
bool GetEventNumber(CInstance*, int32_t, RValue* out) { return Real(out, g_EventContext.subtype); }
bool GetEventAction(CInstance*, int32_t, RValue* out) { return Real(out, g_EventContext.actionNumber); }
bool GetEventObject(CInstance*, int32_t, RValue* out) { return Ref(out, REFTYPE_OBJECT, g_EventContext.objectIndex); }

bool GetErrorOccurred(CInstance*, int32_t, RValue* out) { return Real(out, g_ErrorOccurred ? 1 : 0); }
bool SetErrorOccurred(CInstance*, int32_t, RValue* value)
{
    g_ErrorOccurred = Number(value) >= 0.5;
    return true;
}
// Before any error was shown the text is empty.
bool GetErrorLast(CInstance*, int32_t, RValue* out)
{
    return SharedText(g_ErrorLast.Kind() == VALUE_STRING ? g_ErrorLast.str : nullptr, out);
}
bool SetErrorLast(CInstance*, int32_t, RValue* value)
{
    if (value->Kind() == VALUE_STRING) RValue_SetStringShared(&g_ErrorLast, value->str);
    return true;
}

// ---- Game and folders -----------------------------------------------------------

bool GetGameId(CInstance*, int32_t, RValue* out) { return Real(out, g_GameHeader.gameId); }
bool GetDisplayName(CInstance*, int32_t, RValue* out) { return GlobalsText(out, g_GameHeader.displayName.c_str()); }
bool GetProjectName(CInstance*, int32_t, RValue* out) { return GlobalsText(out, g_GameHeader.projectName.c_str()); }
bool GetSaveId(CInstance*, int32_t, RValue* out)
{
    Variable_DirectoryValue(out, GetSavePrePend());
    return true;
}
bool GetWorkingDirectory(CInstance*, int32_t, RValue* out)
{
    Variable_DirectoryValue(out, g_GameData.workingFolder.c_str());
    return true;
}
bool GetProgramDirectory(CInstance*, int32_t, RValue* out)
{
    const char* path = Runner_ProgramPath();
    const char* cut = path ? std::strrchr(path, '/') : nullptr;
    Variable_DirectoryValue(out, cut ? std::string(path, size_t(cut - path)).c_str() : "");
    return true;
}
bool FolderValue(RValue* out, const std::string& folder)
{
    if (folder.empty())
        RValue_InitUndefined(out);
    else
        RValue_InitStringCopy(out, folder.c_str());
    return true;
}
bool GetTempDirectory(CInstance*, int32_t, RValue* out)
{
    const char* folder = TempFolder_Get();
    return FolderValue(out, folder ? std::string(folder) : std::string());
}
bool GetCacheDirectory(CInstance*, int32_t, RValue* out)
{
    const char* folder = CacheFolder_Get(g_GameHeader.projectName.c_str());
    return FolderValue(out, folder ? std::string(folder) : std::string());
}

bool GetFontTexturePageSize(CInstance*, int32_t, RValue* out)
{
    RValue_InitInt64(out, g_FontTexturePageSize);
    return true;
}
bool SetFontTexturePageSize(CInstance*, int32_t, RValue* value)
{
    g_FontTexturePageSize = Arg_GetInt32(value, 0);
    return true;
}

// Without an audio engine there is no bus to hand out.
bool GetAudioBusMain(CInstance*, int32_t, RValue* out)
{
    if (DVObjectBase* bus = Audio_GetMainBus())
        RValue_InitObject(out, bus);
    else
        RValue_InitUndefined(out);
    return true;
}

} // namespace

void Variable_BuiltIn_AddGlobals()
{
    Variable_BuiltIn_Add("argument_relative", GetArgumentRelative, nullptr);
    Variable_BuiltIn_Add("argument", GetArgument, SetArgument);
    Variable_BuiltIn_Add("argument0", GetArgumentN<0>, SetArgumentN<0>);
    Variable_BuiltIn_Add("argument1", GetArgumentN<1>, SetArgumentN<1>);
    Variable_BuiltIn_Add("argument2", GetArgumentN<2>, SetArgumentN<2>);
    Variable_BuiltIn_Add("argument3", GetArgumentN<3>, SetArgumentN<3>);
    Variable_BuiltIn_Add("argument4", GetArgumentN<4>, SetArgumentN<4>);
    Variable_BuiltIn_Add("argument5", GetArgumentN<5>, SetArgumentN<5>);
    Variable_BuiltIn_Add("argument6", GetArgumentN<6>, SetArgumentN<6>);
    Variable_BuiltIn_Add("argument7", GetArgumentN<7>, SetArgumentN<7>);
    Variable_BuiltIn_Add("argument8", GetArgumentN<8>, SetArgumentN<8>);
    Variable_BuiltIn_Add("argument9", GetArgumentN<9>, SetArgumentN<9>);
    Variable_BuiltIn_Add("argument10", GetArgumentN<10>, SetArgumentN<10>);
    Variable_BuiltIn_Add("argument11", GetArgumentN<11>, SetArgumentN<11>);
    Variable_BuiltIn_Add("argument12", GetArgumentN<12>, SetArgumentN<12>);
    Variable_BuiltIn_Add("argument13", GetArgumentN<13>, SetArgumentN<13>);
    Variable_BuiltIn_Add("argument14", GetArgumentN<14>, SetArgumentN<14>);
    Variable_BuiltIn_Add("argument15", GetArgumentN<15>, SetArgumentN<15>);
    Variable_BuiltIn_Add("argument_count", GetArgumentCount, nullptr);
    Variable_BuiltIn_Add("debug_mode", GetDebugMode, nullptr);
    Variable_BuiltIn_Add("pointer_invalid", GetPointerInvalid, nullptr);
    Variable_BuiltIn_Add("pointer_null", GetPointerNull, nullptr);
    Variable_BuiltIn_Add("undefined", GetUndefined, nullptr);
    Variable_BuiltIn_Add("NaN", GetNaN, nullptr);
    Variable_BuiltIn_Add("infinity", GetInfinity, nullptr);
    Variable_BuiltIn_Add("room", GetRoom, SetRoom);
    Variable_BuiltIn_Add("room_first", GetRoomFirst, nullptr);
    Variable_BuiltIn_Add("room_last", GetRoomLast, nullptr);
    Variable_BuiltIn_Add("transition_kind", GetTransitionKind, SetTransitionKind);
    Variable_BuiltIn_Add("transition_steps", GetTransitionSteps, SetTransitionSteps);
    Variable_BuiltIn_Add("score", GetInt<&g_GameState, &LegacyGameState::score>,
                         SetInt<&g_GameState, &LegacyGameState::score>);
    Variable_BuiltIn_Add("lives", GetInt<&g_GameState, &LegacyGameState::lives>, SetLives);
    Variable_BuiltIn_Add("health", GetHealth, SetHealth);
    Variable_BuiltIn_Add("game_id", GetGameId, nullptr);
    Variable_BuiltIn_Add("game_display_name", GetDisplayName, nullptr);
    Variable_BuiltIn_Add("game_project_name", GetProjectName, nullptr);
    Variable_BuiltIn_Add("game_save_id", GetSaveId, nullptr);
    Variable_BuiltIn_Add("working_directory", GetWorkingDirectory, nullptr);
    Variable_BuiltIn_Add("temp_directory", GetTempDirectory, nullptr);
    Variable_BuiltIn_Add("cache_directory", GetCacheDirectory, nullptr);
    Variable_BuiltIn_Add("program_directory", GetProgramDirectory, nullptr);
    Variable_BuiltIn_Add("instance_count", GetInstanceCount, nullptr);
    Variable_BuiltIn_Add("instance_id", GetInstanceId, nullptr);
    Variable_BuiltIn_Add("room_width", GetRoomInt<&CRoom::width>, SetRoomInt<&CRoom::width>);
    Variable_BuiltIn_Add("room_height", GetRoomInt<&CRoom::height>, SetRoomInt<&CRoom::height>);
    Variable_BuiltIn_Add("room_caption", GetRoomCaption, SetRoomCaption);
    Variable_BuiltIn_Add("room_speed", GetRoomSpeed, SetRoomSpeed);
    Variable_BuiltIn_Add("room_persistent", GetRoomPersistent, SetRoomPersistent);
    Variable_BuiltIn_Add("view_enabled", GetViewEnabled, SetViewEnabled);
    Variable_BuiltIn_Add("view_current", GetViewCurrent, nullptr);
    Variable_BuiltIn_Add("view_visible", GetViewVisible, SetViewVisible);
    Variable_BuiltIn_Add("view_xview", GetViewFloat<&CView::viewX>, SetViewFloat<&CView::viewX>);
    Variable_BuiltIn_Add("view_yview", GetViewFloat<&CView::viewY>, SetViewFloat<&CView::viewY>);
    Variable_BuiltIn_Add("view_wview", GetViewFloat<&CView::viewWidth>, SetViewFloat<&CView::viewWidth>);
    Variable_BuiltIn_Add("view_hview", GetViewFloat<&CView::viewHeight>, SetViewFloat<&CView::viewHeight>);
    Variable_BuiltIn_Add("view_xport", GetViewInt<&CView::portX>, SetViewInt<&CView::portX>);
    Variable_BuiltIn_Add("view_yport", GetViewInt<&CView::portY>, SetViewInt<&CView::portY>);
    Variable_BuiltIn_Add("view_wport", GetViewInt<&CView::portWidth>, SetViewInt<&CView::portWidth>);
    Variable_BuiltIn_Add("view_hport", GetViewInt<&CView::portHeight>, SetViewInt<&CView::portHeight>);
    Variable_BuiltIn_Add("view_angle", GetViewFloat<&CView::angle>, SetViewFloat<&CView::angle>);
    Variable_BuiltIn_Add("view_hborder", GetViewInt<&CView::borderH>, SetViewInt<&CView::borderH>);
    Variable_BuiltIn_Add("view_vborder", GetViewInt<&CView::borderV>, SetViewInt<&CView::borderV>);
    Variable_BuiltIn_Add("view_hspeed", GetViewInt<&CView::speedH>, SetViewInt<&CView::speedH>);
    Variable_BuiltIn_Add("view_vspeed", GetViewInt<&CView::speedV>, SetViewInt<&CView::speedV>);
    Variable_BuiltIn_Add("view_object", GetViewInt<&CView::followedObject>, SetViewInt<&CView::followedObject>);
    Variable_BuiltIn_Add("view_surface_id", GetViewSurface, SetViewSurface);
    Variable_BuiltIn_Add("view_camera", GetViewCamera, SetViewInt<&CView::cameraId>);
    Variable_BuiltIn_Add("mouse_x", GetMouseX, nullptr);
    Variable_BuiltIn_Add("mouse_y", GetMouseY, nullptr);
    Variable_BuiltIn_Add("mouse_button", GetInput<MouseButton>, SetInput<SetMouseButton>);
    Variable_BuiltIn_Add("mouse_lastbutton", GetInput<MouseLastButton>, SetInput<SetMouseLastButton>);
    Variable_BuiltIn_Add("keyboard_key", GetInput<IO_GetKey>, SetInput<IO_SetKey>);
    Variable_BuiltIn_Add("keyboard_lastkey", GetInput<IO_GetLastKey>, SetInput<IO_SetLastKey>);
    Variable_BuiltIn_Add("keyboard_lastchar", GetKeyboardLastChar, SetKeyboardLastChar);
    Variable_BuiltIn_Add("keyboard_string", GetKeyboardString, SetKeyboardString);
    Variable_BuiltIn_Add("cursor_sprite", GetInt<&g_GameState, &LegacyGameState::cursorSprite>,
                         SetInt<&g_GameState, &LegacyGameState::cursorSprite>);
    Variable_BuiltIn_Add("show_score", GetShow<&LegacyGameState::showScore>, SetShow<&LegacyGameState::showScore>);
    Variable_BuiltIn_Add("show_lives", GetShow<&LegacyGameState::showLives>, SetShow<&LegacyGameState::showLives>);
    Variable_BuiltIn_Add("show_health", GetShow<&LegacyGameState::showHealth>, SetShow<&LegacyGameState::showHealth>);
    Variable_BuiltIn_Add("caption_score", GetCaptionOf<&CaptionHolders::score>, SetCaptionOf<&CaptionHolders::score>);
    Variable_BuiltIn_Add("caption_lives", GetCaptionOf<&CaptionHolders::lives>, SetCaptionOf<&CaptionHolders::lives>);
    Variable_BuiltIn_Add("caption_health", GetCaptionOf<&CaptionHolders::health>,
                         SetCaptionOf<&CaptionHolders::health>);
    Variable_BuiltIn_Add("fps", GetFps, nullptr);
    Variable_BuiltIn_Add("fps_real", GetFpsReal, nullptr);
    Variable_BuiltIn_Add("current_time", GetCurrentTime, nullptr);
    Variable_BuiltIn_Add("current_year", GetCalendar<Year>, nullptr);
    Variable_BuiltIn_Add("current_month", GetCalendar<Month>, nullptr);
    Variable_BuiltIn_Add("current_day", GetCalendar<Day>, nullptr);
    Variable_BuiltIn_Add("current_weekday", GetCalendar<Weekday>, nullptr);
    Variable_BuiltIn_Add("current_hour", GetCalendar<Hour>, nullptr);
    Variable_BuiltIn_Add("current_minute", GetCalendar<Minute>, nullptr);
    Variable_BuiltIn_Add("current_second", GetCalendar<Second>, nullptr);
    Variable_BuiltIn_Add("event_type", GetEventType, nullptr);
    Variable_BuiltIn_Add("event_number", GetEventNumber, nullptr);
    Variable_BuiltIn_Add("event_object", GetEventObject, nullptr);
    Variable_BuiltIn_Add("event_action", GetEventAction, nullptr);
    Variable_BuiltIn_Add("error_occurred", GetErrorOccurred, SetErrorOccurred);
    Variable_BuiltIn_Add("error_last", GetErrorLast, SetErrorLast);
    Variable_BuiltIn_Add("application_surface", GetApplicationSurface, nullptr);
    Variable_BuiltIn_Add("font_texture_page_size", GetFontTexturePageSize, SetFontTexturePageSize);
    Variable_BuiltIn_Add("audio_bus_main", GetAudioBusMain, nullptr);
    OS_AddVariables();
    Rollback_AddVariables();
    Wallpaper_AddVariables();
}
