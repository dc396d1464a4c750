// The global builtin variables: the running call's arguments, constants, the
// room and its views, input, the legacy game state, clocks, events, errors and
// the game's folders. Registered after the instance block, in the order below.
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/console.h"
#include "script/game_header.h"
#include "script/game_data.h"
#include "platform/clock.h"
#include "script/args.h"
#include "script/builtin_variables.h"
#include "script/conversions.h"
#include "script/error_box.h"
#include "script/errors.h"
#include "script/string.h"
#include "script/struct_builtins.h"
#include "script/utf8.h"
#include "script/variable_access.h"
#include "script/variable_values.h"
#include "script/vm_exec.h"

namespace {

using namespace variable_values;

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

// ---- Clocks and events ----------------------------------------------------------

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
bool GetWorkingDirectory(CInstance*, int32_t, RValue* out)
{
    Variable_DirectoryValue(out, g_GameData.workingFolder.c_str());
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
    Variable_BuiltIn_AddProvided("room");
    Variable_BuiltIn_AddProvided("room_first");
    Variable_BuiltIn_AddProvided("room_last");
    Variable_BuiltIn_AddProvided("transition_kind");
    Variable_BuiltIn_AddProvided("transition_steps");
    Variable_BuiltIn_AddProvided("score");
    Variable_BuiltIn_AddProvided("lives");
    Variable_BuiltIn_AddProvided("health");
    Variable_BuiltIn_Add("game_id", GetGameId, nullptr);
    Variable_BuiltIn_Add("game_display_name", GetDisplayName, nullptr);
    Variable_BuiltIn_Add("game_project_name", GetProjectName, nullptr);
    Variable_BuiltIn_AddProvided("game_save_id");
    Variable_BuiltIn_Add("working_directory", GetWorkingDirectory, nullptr);
    Variable_BuiltIn_AddProvided("temp_directory");
    Variable_BuiltIn_AddProvided("cache_directory");
    Variable_BuiltIn_AddProvided("program_directory");
    Variable_BuiltIn_AddProvided("instance_count");
    Variable_BuiltIn_AddProvided("instance_id");
    Variable_BuiltIn_AddProvided("room_width");
    Variable_BuiltIn_AddProvided("room_height");
    Variable_BuiltIn_AddProvided("room_caption");
    Variable_BuiltIn_AddProvided("room_speed");
    Variable_BuiltIn_AddProvided("room_persistent");
    Variable_BuiltIn_AddProvided("view_enabled");
    Variable_BuiltIn_AddProvided("view_current");
    Variable_BuiltIn_AddProvided("view_visible");
    Variable_BuiltIn_AddProvided("view_xview");
    Variable_BuiltIn_AddProvided("view_yview");
    Variable_BuiltIn_AddProvided("view_wview");
    Variable_BuiltIn_AddProvided("view_hview");
    Variable_BuiltIn_AddProvided("view_xport");
    Variable_BuiltIn_AddProvided("view_yport");
    Variable_BuiltIn_AddProvided("view_wport");
    Variable_BuiltIn_AddProvided("view_hport");
    Variable_BuiltIn_AddProvided("view_angle");
    Variable_BuiltIn_AddProvided("view_hborder");
    Variable_BuiltIn_AddProvided("view_vborder");
    Variable_BuiltIn_AddProvided("view_hspeed");
    Variable_BuiltIn_AddProvided("view_vspeed");
    Variable_BuiltIn_AddProvided("view_object");
    Variable_BuiltIn_AddProvided("view_surface_id");
    Variable_BuiltIn_AddProvided("view_camera");
    Variable_BuiltIn_AddProvided("mouse_x");
    Variable_BuiltIn_AddProvided("mouse_y");
    Variable_BuiltIn_AddProvided("mouse_button");
    Variable_BuiltIn_AddProvided("mouse_lastbutton");
    Variable_BuiltIn_AddProvided("keyboard_key");
    Variable_BuiltIn_AddProvided("keyboard_lastkey");
    Variable_BuiltIn_AddProvided("keyboard_lastchar");
    Variable_BuiltIn_AddProvided("keyboard_string");
    Variable_BuiltIn_AddProvided("cursor_sprite");
    Variable_BuiltIn_AddProvided("show_score");
    Variable_BuiltIn_AddProvided("show_lives");
    Variable_BuiltIn_AddProvided("show_health");
    Variable_BuiltIn_AddProvided("caption_score");
    Variable_BuiltIn_AddProvided("caption_lives");
    Variable_BuiltIn_AddProvided("caption_health");
    Variable_BuiltIn_AddProvided("fps");
    Variable_BuiltIn_AddProvided("fps_real");
    Variable_BuiltIn_Add("current_time", GetCurrentTime, nullptr);
    Variable_BuiltIn_Add("current_year", GetCalendar<Year>, nullptr);
    Variable_BuiltIn_Add("current_month", GetCalendar<Month>, nullptr);
    Variable_BuiltIn_Add("current_day", GetCalendar<Day>, nullptr);
    Variable_BuiltIn_Add("current_weekday", GetCalendar<Weekday>, nullptr);
    Variable_BuiltIn_Add("current_hour", GetCalendar<Hour>, nullptr);
    Variable_BuiltIn_Add("current_minute", GetCalendar<Minute>, nullptr);
    Variable_BuiltIn_Add("current_second", GetCalendar<Second>, nullptr);
    Variable_BuiltIn_AddProvided("event_type");
    Variable_BuiltIn_AddProvided("event_number");
    Variable_BuiltIn_AddProvided("event_object");
    Variable_BuiltIn_AddProvided("event_action");
    Variable_BuiltIn_Add("error_occurred", GetErrorOccurred, SetErrorOccurred);
    Variable_BuiltIn_Add("error_last", GetErrorLast, SetErrorLast);
    Variable_BuiltIn_AddProvided("application_surface");
    Variable_BuiltIn_AddProvided("font_texture_page_size");
    Variable_BuiltIn_AddProvided("audio_bus_main");
}
