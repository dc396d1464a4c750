#include "host/extension_host.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "data/ds_list_map_builtins.h"
#include "data/ds_map.h"
#include "data/sandbox.h"
#include "instances/instance.h"
#include "instances/object_def.h"
#include "net/extensions.h"
#include "net/network.h"
#include "net/steam_functions.h"
#include "platform/console.h"
#include "script/args.h"
#include "script/errors.h"
#include "script/runner_state.h"
#include "script/string.h"

namespace {

bool ResolveBundleLibrary(const char* name, std::string* path)
{
    if (!LoadSave_FileExists(name)) return false;
    char out[1024];
    if (LoadSave_ResolveReadPath(out, sizeof out, name) != 0) return false;
    *path = out;
    return true;
}

// One instance of the internal object serves every start and end function; it is never in a list.
CInstance* TempInstance()
{
    static CInstance* instance = nullptr;
    if (!instance) instance = new CInstance(0, 0, 0, Object_InternalIndex(), false);
    return instance;
}

void RunnerDebugPrint(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_MainConsole->Output("%s", text);
}

void RunnerConsolePrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(size_t(size > 0 ? size : 0) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    g_OutputConsole->Output("%s", text.c_str());
}

void PostMapEventSlot(int32_t map, int32_t subtype) { Async_PostMapEvent(map, subtype); }

template <class F> void* Slot(F* function) { return reinterpret_cast<void*>(function); }

DVRunnerInterface BuildRunnerInterface()
{
    DVRunnerInterface table{};
    // Slots not listed stay null until their operations exist.
    table.slots[0] = Slot(RunnerDebugPrint);
    table.slots[1] = Slot(RunnerConsolePrint);
    table.slots[3] = Slot(static_cast<void (*)(const char*, ...)>(Code_RaiseError));
    table.slots[4] = Slot(Code_Alloc);
    table.slots[6] = Slot(Code_Free);
    table.slots[7] = Slot(String_Duplicate);
    table.slots[8] = Slot(Arg_GetBool);
    table.slots[9] = Slot(Arg_GetFloat);
    table.slots[10] = Slot(Arg_GetReal);
    table.slots[11] = Slot(Arg_GetInt32);
    table.slots[12] = Slot(Arg_GetUInt32);
    table.slots[13] = Slot(Arg_GetInt64);
    table.slots[15] = Slot(Arg_GetNumberOrPtr);
    table.slots[16] = Slot(Arg_GetString);
    table.slots[45] = Slot(PostMapEventSlot);
    table.slots[46] = Slot(Async_PostMapBufferEvent);
    table.slots[47] = Slot(CreateDsMap);
    table.slots[48] = Slot(DsMapAddNumber);
    table.slots[49] = Slot(DsMapAddString);
    table.slots[55] = const_cast<void*>(Async_NextIdAddress());
    return table;
}

} // namespace

const DVRunnerInterface& ExtensionHost_RunnerInterface()
{
    static const DVRunnerInterface table = BuildRunnerInterface();
    return table;
}

void ExtensionHost_Install()
{
    Steam_RegisterModule();
    Extension_SetRunFlags(g_RunnerOptions.ext, g_RunnerOptions.wallpaper);
    Extension_SetBundleResolver(ResolveBundleLibrary);
    Extension_SetTempInstanceHooks(TempInstance, nullptr);
    Extension_SetRegisterCallbacks(reinterpret_cast<void*>(PostMapEventSlot), reinterpret_cast<void*>(CreateDsMap),
                                   reinterpret_cast<void*>(DsMapAddNumber), reinterpret_cast<void*>(DsMapAddString));
    Extension_SetRunnerInterface(&ExtensionHost_RunnerInterface(), sizeof(DVRunnerInterface));
}
