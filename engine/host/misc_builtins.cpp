// The miscellaneous builtin table and the natives of it that belong to the
// host. The table below is the registration order; an entry without a native
// is a name whose subsystem is not built yet and is skipped, so the names
// after it keep their relative order.
#include "host/misc_builtins.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "debug/debug_overlay.h"
#include "script/debugger_link.h"
#include "host/command_line.h"
#include "platform/console.h"
#include "host/date_builtins.h"
#include "host/frame.h"
#include "host/game_header.h"
#include "host/gif_builtins.h"
#include "host/url_clipboard_builtins.h"
#include "host/window.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "net/extensions.h"
#include "net/network.h"
#include "render/display.h"
#include "render/gpu_device.h"
#include "script/args.h"
#include "script/array.h"
#include "script/callstack.h"
#include "script/conversions.h"
#include "script/calls.h"
#include "script/error_box.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/object.h"
#include "script/script.h"
#include "script/string.h"
#include "script/struct_builtins.h"
#include "script/text_format.h"
#include "script/value.h"
#include "script/vm_exec.h"

namespace {

constexpr uint32_t kOverlayOpen = 1u << 30;
constexpr uint32_t kOverlayMain = 1u << 1;
constexpr uint32_t kOverlayLog = 1u << 2;
constexpr uint32_t kWindowFlagSteam = 0x1000;
// Console output is written in pieces of this many bytes.
constexpr size_t kMessagePiece = 1023;

CInstance* AsInstanceSelf(CInstance* self)
{
    return self != nullptr && self->kind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

bool ArgumentGiven(int32_t argc, const RValue* args, int32_t index)
{
    return index < argc && args[index].Kind() != VALUE_UNDEFINED;
}

// ---- events ------------------------------------------------------------------

void F_EventPerform(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    RValue_InitBool(&result, Event_Perform(self, other, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)));
}

void F_EventUser(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    Event_User(self, other, Arg_GetInt32(args, 0));
}

void F_EventInherited(RValue&, CInstance* self, CInstance* other, int32_t, RValue*) { Event_Inherited(self, other); }

void F_EventPerformObject(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    const int32_t object = Arg_GetInt32(args, 0);
    const int32_t type = Arg_GetInt32(args, 1);
    RValue_InitBool(&result, PerformEvent(self, other, object, type, Arg_GetInt32(args, 2), false));
}

void F_EventPerformAsync(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t subtype = Arg_GetInt32(args, 0);
    Async_PostMapEvent(Arg_GetInt32(args, 1), subtype);
}

// ---- alarms ------------------------------------------------------------------

void F_AlarmGet(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    CInstance* instance = AsInstanceSelf(self);
    if (instance == nullptr) {
        Code_RaiseError("alarm_get() can only be called from an instance\n");
        return;
    }
    RValue_InitReal(&result, instance->GetAlarm(Arg_GetInt32(args, 0)));
}

void F_AlarmSet(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    CInstance* instance = AsInstanceSelf(self);
    if (instance == nullptr) {
        Code_RaiseError("alarm_set() can only be called from an instance\n");
        return;
    }
    instance->SetAlarm(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

// ---- debug output ------------------------------------------------------------

// Writes the text on the output console: whole with a line end up to 1,024
// bytes, else in 1,023-byte pieces, the last piece with the line end; and
// queues it for the debugger unless the game was built without debugging.
void PrintDebugMessage(const char* text)
{
    const size_t length = std::strlen(text);
    if (length <= kMessagePiece + 1) {
        g_OutputConsole->Output("%s\n", text);
    } else {
        const size_t pieces = (length - 1) / kMessagePiece;
        char piece[kMessagePiece + 1];
        for (size_t i = 0; i < pieces; ++i) {
            std::memcpy(piece, text + i * kMessagePiece, kMessagePiece);
            piece[kMessagePiece] = 0;
            g_OutputConsole->Output("%s", piece);
        }
        g_OutputConsole->Output("%s\n", text + pieces * kMessagePiece);
    }
    if (g_GameHeader.debugOff == 0) Debug_AddEventMessage(1, "%s", text);
}

// "{0}", "{1}", ... of the format replaced by the texts of the values.
std::string ExpandWithValues(const char* format, const RValue* values, int32_t count)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; i < count; ++i) texts.emplace_back(Arg_GetString(values, i));
    std::vector<const char*> pointers;
    for (const std::string& text : texts) pointers.push_back(text.c_str());
    char* expanded = String_ExpandPlaceholders(format, pointers.data(), count, true);
    std::string out = expanded != nullptr ? expanded : "";
    Code_Free(expanded);
    return out;
}

void F_ShowDebugMessage(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc <= 0) return;
    if (args[0].Kind() == VALUE_STRING) {
        if (argc > 1)
            PrintDebugMessage(ExpandWithValues(Arg_GetString(args, 0), args + 1, argc - 1).c_str());
        else
            PrintDebugMessage(Arg_GetString(args, 0));
        return;
    }
    TextBuffer text;
    TextBuffer_Reserve(&text, 256);
    TextBuffer_AppendValue(&text, &args[0]);
    PrintDebugMessage(text.data != nullptr ? text.data : "");
    TextBuffer_Free(&text);
}

void F_ShowDebugMessageExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || args[0].Kind() != VALUE_STRING) {
        Code_RaiseError("show_debug_message_ext :: argument 0 is not a string");
        return;
    }
    if (argc < 2 || args[1].Kind() != VALUE_ARRAY || args[1].arr == nullptr) {
        Code_RaiseError("show_debug_message_ext :: argument 1 is not an array");
        return;
    }
    const RValueArray* array = args[1].arr;
    PrintDebugMessage(ExpandWithValues(Arg_GetString(args, 0), array->elements, array->length).c_str());
}

// ---- debug overlay -----------------------------------------------------------

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

void F_ShowDebugOverlay(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    uint32_t& mask = DebugOverlay_Flags[0];
    uint32_t& own = DebugOverlay_Flags[1];
    if (argc > 0 && Arg_GetBool(args, 0)) {
        mask |= kOverlayOpen | kOverlayMain;
        own |= kOverlayOpen | kOverlayMain;
    } else {
        mask &= ~kOverlayOpen;
    }
    DebugOverlaySettings& settings = DebugOverlay_Settings();
    if (ArgumentGiven(argc, args, 1)) {
        if (Arg_GetBool(args, 1))
            own |= kOverlayOpen | kOverlayMain;
        else
            own &= ~kOverlayMain;
    }
    if (ArgumentGiven(argc, args, 2)) settings.scale = Clamp(Arg_GetReal(args, 2), 0.5, 4.0);
    if (ArgumentGiven(argc, args, 3)) settings.alpha = Clamp(Arg_GetReal(args, 3), 0.0, 1.0);
    if (argc <= 4)
        settings.gamepadControl = true;
    else if (ArgumentGiven(argc, args, 4))
        settings.gamepadControl = Arg_GetBool(args, 4);
    if (argc <= 5)
        settings.gamepadIndex = -1;
    else if (ArgumentGiven(argc, args, 5))
        settings.gamepadIndex = Arg_GetInt32(args, 5);
}

void F_IsDebugOverlayOpen(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitBool(&result, (DebugOverlay_Flags[0] & kOverlayOpen) != 0);
}

void F_ShowDebugLog(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc > 0 && Arg_GetBool(args, 0))
        DebugOverlay_Flags[0] |= kOverlayOpen | kOverlayLog;
    else
        DebugOverlay_Flags[0] &= ~(kOverlayOpen | kOverlayLog);
}

// ---- debug_event -------------------------------------------------------------

int AddMemoryFigure(void* user, const char* name, int64_t value)
{
    MemoryDump_AddEntry(static_cast<DVObjectBase*>(user), name, value);
    return 0;
}

void DumpInstances()
{
    if (RoomInstanceList == nullptr) return;
    int32_t n = 0;
    for (CInstance* i = RoomInstanceList->first; i != nullptr; i = i->roomNext, ++n) {
        if (i->object != nullptr && i->object->name != nullptr)
            g_MainConsole->Output("Instance %d of type %s\n", n, i->object->name);
        else
            g_MainConsole->Output("Instance %d of unknown type \n", n);
    }
}

// The process's private bytes (clean and dirty private pages), -1 when unreadable.
int64_t PrivateBytes()
{
    std::FILE* file = std::fopen("/proc/self/smaps_rollup", "r");
    if (file == nullptr) return -1;
    char line[256];
    int64_t total = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        long long kb = 0;
        if (std::sscanf(line, "Private_Clean: %lld kB", &kb) == 1 ||
            std::sscanf(line, "Private_Dirty: %lld kB", &kb) == 1) {
            total += kb * 1024;
            found = true;
        }
    }
    std::fclose(file);
    return found ? total : -1;
}

struct DebugCommand {
    const char* name;
    size_t compared; // leading characters that must match
    void (*run)(DVObjectBase* result, bool silent);
};

// The tearing switch also makes the next swap chain anew, at a reset on the next frame.
void SetTearing(bool on)
{
    DebugEvent_Switches().allowTearing = on;
    GR_D3D_SetTearingSwitch(on);
    g_FrameStats.displayResetCountdown = 1;
}

const DebugCommand kDebugCommands[] = {
    {"DumpMemory", 6,
     [](DVObjectBase* result, bool silent) { MemoryManager::GetStats(AddMemoryFigure, result, silent); }},
    {"CrashNow", 8, [](DVObjectBase*, bool) { std::raise(SIGSEGV); }},
    {"gg_callback", 11, [](DVObjectBase*, bool) {}},
    {"glDebug", 7, [](DVObjectBase*, bool) {}},
    {"VMTraceOn", 9, [](DVObjectBase*, bool) { g_RunnerOptions.vmTrace = true; }},
    {"VMTraceOff", 10, [](DVObjectBase*, bool) { g_RunnerOptions.vmTrace = false; }},
    {"VMBadRefsIgnore", 15, [](DVObjectBase*, bool) { g_VMBadRefsIgnore = true; }},
    {"VMBadRefsCrash", 14, [](DVObjectBase*, bool) { g_VMBadRefsIgnore = false; }},
    {"MultithreadGCOn", 15, [](DVObjectBase*, bool) { GC_SetThreadMode(true); }},
    {"MultithreadGCOff", 15, [](DVObjectBase*, bool) { GC_SetThreadMode(false); }},
    {"OutputDebugOn", 13, [](DVObjectBase*, bool) { Console_SetOutputDebugString(true); }},
    {"OutputDebugOff", 14, [](DVObjectBase*, bool) { Console_SetOutputDebugString(false); }},
    {"BreakOnError", 12, [](DVObjectBase*, bool) { g_ErrorShow.breakOnError = true; }},
    {"ErrorOnWarning", 12, [](DVObjectBase*, bool) { g_ErrorOnWarning = true; }},
    {"DebugActivation", 15,
     [](DVObjectBase*, bool) {
         DebugEvent_Switches().activationDebug = true;
         Render_SetDebugActivation(true);
         Window_SetActivationLogging(true);
     }},
    {"ResourceCounts", 14, nullptr},
    {"DumpInstances", 10, [](DVObjectBase*, bool) { DumpInstances(); }},
    {"GetUsedMem", 10, [](DVObjectBase* result, bool) { result->AddInt64ByName("usedMem", PrivateBytes()); }},
    {"WinAllowTearingOn", 17, [](DVObjectBase*, bool) { SetTearing(true); }},
    {"WinAllowTearingOff", 18, [](DVObjectBase*, bool) { SetTearing(false); }},
    {"WinPresentRestartOn", 19, [](DVObjectBase*, bool) { Display_PresentRestart = true; }},
    {"WinPresentRestartOff", 20, [](DVObjectBase*, bool) { Display_PresentRestart = false; }},
    {"WinPresentDoNotWaitOn", 21, [](DVObjectBase*, bool) { Display_PresentDoNotWait = true; }},
    {"WinPresentDoNotWaitOff", 21, [](DVObjectBase*, bool) { Display_PresentDoNotWait = false; }},
};

void F_DebugEvent(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitNewStruct(&result);
    if (argc < 1) return;
    const char* command = Arg_GetString(args, 0);
    if (command == nullptr) command = "";
    const bool silent = argc == 2 && Arg_GetBool(args, 1);
    for (const DebugCommand& c : kDebugCommands) {
        if (std::strncmp(command, c.name, c.compared) != 0) continue;
        if (c.run != nullptr) c.run(result.obj, silent);
        break;
    }
    if (g_GameHeader.debugOff == 0) Debug_AddEventMessage(1, "%s", command);
}

// ---- static structs ----------------------------------------------------------

DVObjectBase* StaticOf(const RValue& value)
{
    switch (value.Kind()) {
    case VALUE_OBJECT: {
        DVObjectBase* object = value.obj;
        if (object == nullptr) return nullptr;
        if (object->kind == OBJECT_KIND_METHOD) {
            const CScriptRef* method = static_cast<const CScriptRef*>(object);
            if (method->staticObject != nullptr) return method->staticObject;
            return method->scriptRecord != nullptr ? Script_GetStaticObjectOf(method->scriptRecord) : nullptr;
        }
        return object->prototype;
    }
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64: return Script_GetStaticObject(RValue_ToInt32(&value));
    default: return nullptr;
    }
}

void F_StaticGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (DVObjectBase* object = StaticOf(args[0])) RValue_InitObject(&result, object);
}

void F_StaticSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (args[0].Kind() != VALUE_OBJECT || args[0].obj == nullptr) return;
    DVObjectBase* target = args[0].obj;
    DVObjectBase* statics = args[1].Kind() == VALUE_OBJECT ? args[1].obj : nullptr;
    for (DVObjectBase* link = statics; link != nullptr; link = link->prototype) {
        if (link == target) {
            Code_RaiseError("static_set :: infinite loop detected, unable to set");
            return;
        }
    }
    target->prototype = statics;
    GC_WriteBarrier(target, statics);
}

// ---- collector ---------------------------------------------------------------

void F_GcCollect(RValue&, CInstance*, CInstance*, int32_t, RValue*) { GC_RequestCollection(); }

void F_GcEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { GC_Enable(Arg_GetBool(args, 0)); }

void F_GcIsEnabled(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(&result, GC_IsEnabled() ? 1.0 : 0.0);
}

void F_GcGetStats(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { GC_GetStats(&result); }

void F_GcTargetFrameTime(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    GC_SetTargetFrameTime(Arg_GetInt64(args, 0));
}

void F_GcGetTargetFrameTime(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitInt64(&result, GC_GetTargetFrameTime());
}

// ---- game speed --------------------------------------------------------------

void F_GameSetSpeed(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const double value = Arg_GetReal(args, 0);
    const int32_t type = Arg_GetInt32(args, 1);
    if (value < 0.0) {
        Code_RaiseError("game_set_speed() - game time can't run backwards");
        return;
    }
    if (value == 0.0)
        Timing_SetGameSpeed(&g_FrameClock, 0.0);
    else if (type == 0)
        Timing_SetGameSpeed(&g_FrameClock, value);
    else if (type == 1)
        Timing_SetGameSpeed(&g_FrameClock, 1000000.0 / value);
}

void F_GameGetSpeed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const double speed = Timing_GetGameSpeed(&g_FrameClock);
    RValue_InitReal(&result, Arg_GetInt32(args, 0) == 0 ? speed : 1000000.0 / speed);
}

// ---- native extensions -------------------------------------------------------
// No extension package or native library is loaded yet: the builtins check their
// arguments and answer as for a game that has none, so data files naming them load.

void ReportLiveWallpaper(const char* name)
{
    if (g_RunnerOptions.wallpaper)
        Error_Report(("Error :: " + std::string(name) + " invalid in a Live Wallpaper\n").c_str(), false, true);
}

void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitReal(&result, -1);
    ReportLiveWallpaper("external_define");
    const int32_t count = argc > 4 ? Arg_GetInt32(args, 4) : -1;
    if (argc <= 4 || argc != count + 5) {
        Code_RaiseError("Wrong number of arguments to external_define()");
        return;
    }
    if (count > 16) {
        Code_RaiseError("DLL functions can have at most 16 arguments");
        return;
    }
    int32_t flags[17] = {};
    for (int32_t i = 0; i < count; ++i) {
        flags[i] = Arg_GetInt32(args, 5 + i) == 1 ? 1 : 0;
        if (count > 4 && Arg_GetInt32(args, 5 + i) != 0) {
            Code_RaiseError("DLL functions with more than 4 arguments cannot have string arguments");
            return;
        }
    }
    const char* library = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    const int32_t id = Extension_DefineExternal(library ? library : "", name ? name : "", Arg_GetInt32(args, 2), count,
                                                flags, Arg_GetInt32(args, 3) == 1 ? 1 : 0);
    RValue_InitReal(&result, id);
    if (id == -1) Code_RaiseError("Error defining an external function.");
}

void F_ExternalCall(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    ReportLiveWallpaper("external_call");
    const int32_t id = argc > 0 ? Arg_GetInt32(args, 0) : -1;
    if (id < 0) {
        RValue_InitReal(&result, -1);
        return;
    }
    RValue_InitReal(&result, 0);
    Extension_CallDLL(self, other, id, argc - 1, args + 1, &result);
}

void F_ExternalFree(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    ReportLiveWallpaper("external_free");
    const char* library = Arg_GetString(args, 0);
    if (library) Extension_FreeExternal(library);
}

bool ExtensionArgs(int32_t argc, int32_t wanted, const char* name)
{
    if (argc == wanted) return true;
    Code_RaiseError("%s() - requires %s to be passed in", name, wanted == 1 ? "one argument" : "two arguments");
    return false;
}

// The package named by the first argument: its index, -1 when none.
int32_t PackageArg(RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    return name ? Extension_FindPackage(name) : -1;
}

void F_ExtensionExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (ExtensionArgs(argc, 1, "extension_exists")) RValue_InitReal(&result, PackageArg(args) >= 0 ? 1 : 0);
}
void F_ExtensionGetVersion(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (ExtensionArgs(argc, 1, "extension_get_version")) Extension_GetVersion(PackageArg(args), &result);
}
void F_ExtensionGetOptions(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (ExtensionArgs(argc, 1, "extension_get_options")) Extension_GetOptions(PackageArg(args), &result);
}
void F_ExtensionGetOptionCount(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (ExtensionArgs(argc, 1, "extension_get_option_count")) Extension_GetOptionCount(PackageArg(args), &result);
}
void F_ExtensionGetOptionNames(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (ExtensionArgs(argc, 1, "extension_get_option_names")) Extension_GetOptionNames(PackageArg(args), &result);
}
void F_ExtensionGetOptionValue(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!ExtensionArgs(argc, 2, "extension_get_option_value")) return;
    Extension_GetOptionValue(PackageArg(args), Arg_GetString(args, 1), &result);
}

// ---- the table ---------------------------------------------------------------

struct MiscEntry {
    const char* name;
    BuiltinFunction native; // null: not built yet, skipped
    int32_t argumentCount;
};

const MiscEntry kEventBuiltins[] = {
    {"event_inherited", F_EventInherited, 0},          {"event_perform", F_EventPerform, 2},
    {"event_perform_async", F_EventPerformAsync, 2},   {"event_user", F_EventUser, 1},
    {"event_perform_object", F_EventPerformObject, 3},
};

// Left out of Steam builds.
const MiscEntry kExternalBuiltins[] = {
    {"external_define", F_ExternalDefine, -1},
    {"external_call", F_ExternalCall, -1},
    {"external_free", F_ExternalFree, 1},
};

const MiscEntry kWindowAndDebugBuiltins[] = {
    {"window_handle", F_WindowHandle, 0},
    {"window_device", F_WindowDevice, 0},
    {"window_post_message", F_WindowPostMessage, 1},
    {"show_debug_message", F_ShowDebugMessage, -1},
    {"show_debug_message_ext", F_ShowDebugMessageExt, 2},
    {"show_debug_overlay", F_ShowDebugOverlay, -1},
    {"is_debug_overlay_open", F_IsDebugOverlayOpen, 0},
    {"show_debug_log", F_ShowDebugLog, 1},
    {"debug_event", F_DebugEvent, -1},
    {"debug_get_callstack", F_DebugGetCallstack, 0},
    {"gif_add_surface", F_GifAddSurface, 3},
    {"gif_save", F_GifSave, 2},
    {"gif_save_buffer", F_GifSaveBuffer, 1},
    {"gif_open", F_GifOpen, -1},
    {"alarm_set", F_AlarmSet, 2},
    {"alarm_get", F_AlarmGet, 1},
};

// After the variable and struct run.
const MiscEntry kStaticAndCollectorBuiltins[] = {
    {"static_get", F_StaticGet, 1},
    {"static_set", F_StaticSet, 2},
    {"gc_collect", F_GcCollect, 0},
    {"gc_enable", F_GcEnable, 1},
    {"gc_is_enabled", F_GcIsEnabled, 0},
    {"gc_get_stats", F_GcGetStats, 0},
    {"gc_target_frame_time", F_GcTargetFrameTime, 1},
    {"gc_get_target_frame_time", F_GcGetTargetFrameTime, 1},
    {"clipboard_has_text", F_ClipboardHasText, 0},
    {"clipboard_set_text", F_ClipboardSetText, 1},
    {"clipboard_get_text", F_ClipboardGetText, 0},
};

// After the date run.
const MiscEntry kSpeedAndExtensionBuiltins[] = {
    {"game_set_speed", F_GameSetSpeed, 2},
    {"game_get_speed", F_GameGetSpeed, 2},
    {"extension_exists", F_ExtensionExists, 1},
    {"extension_get_version", F_ExtensionGetVersion, 1},
    {"extension_get_options", F_ExtensionGetOptions, 1},
    {"extension_get_option_count", F_ExtensionGetOptionCount, 1},
    {"extension_get_option_names", F_ExtensionGetOptionNames, 1},
    {"extension_get_option_value", F_ExtensionGetOptionValue, 2},
};

template <size_t N> void AddEntries(const MiscEntry (&entries)[N])
{
    for (const MiscEntry& e : entries)
        if (e.native != nullptr) Function_Add(e.name, e.native, e.argumentCount, false);
}

bool IsSteamBuild() { return (g_GameHeader.windowFlags & kWindowFlagSteam) != 0 || g_RunnerOptions.steam; }

} // namespace

DebugEventSwitches& DebugEvent_Switches()
{
    static DebugEventSwitches switches;
    return switches;
}

void Misc_AddFunctions()
{
    // The flex-panel builtins take the places ahead of this table once flex panels exist.
    AddEntries(kEventBuiltins);
    if (!IsSteamBuild()) AddEntries(kExternalBuiltins);
    AddEntries(kWindowAndDebugBuiltins);
    Struct_AddFunctions();
    AddEntries(kStaticAndCollectorBuiltins);
    Date_AddFunctions();
    AddEntries(kSpeedAndExtensionBuiltins);
}
