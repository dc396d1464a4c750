// OS, machine and display facts, and the pause notice. The pause flags go
// pending -> paused -> clear, one step per frame, so a paused frame is never
// skipped or repeated.
#include "host/os_info.h"

#include <cmath>
#include <cstdio>

#include "data/ds_handles.h"
#include "data/ds_map.h"
#include "platform/console.h"
#include "host/game_header.h"
#include "platform/system_info.h"
#include "platform/window.h"
#include "render/display.h"
#include "script/sha1.h"
#include "script/string.h"
#include "script/value.h"

namespace {

constexpr const char* kNotSupported = "NOT SUPPORTED";
constexpr size_t kLocaleTextBytes = 15;
constexpr size_t kUdidBytes = 2047;
constexpr double kDefaultDpi = 96.0;

bool g_pausePending = false;
bool g_paused = false;

void PlatformHook_Pause() {}

std::string CutTo(std::string text, size_t bytes)
{
    if (text.size() > bytes) text.resize(bytes);
    return text;
}

// What makes this game's hash of the machine id its own: the header's game
// identifier and project name.
void AddApplicationSalt(SHA1Context* context)
{
    static const char kDomain[] = "kelvrin-udid\n";
    SHA1_Input(context, kDomain, sizeof kDomain - 1);
    for (uint32_t word : g_GameHeader.gameIdentifier) {
        const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
        SHA1_Input(context, bytes, 4);
    }
    const std::string& project = g_GameHeader.projectName;
    SHA1_Input(context, project.data(), uint32_t(project.size()));
    SHA1_Input(context, "\n", 1);
}

double Dpi(bool horizontal)
{
    float x = 0, y = 0;
    if (!Window_Backend().ScreenDpi(&x, &y)) return kDefaultDpi;
    const float dpi = horizontal ? x : y;
    return dpi > 0 ? std::round(double(dpi)) : kDefaultDpi;
}

void AddPointer(CDS_Map* map, const char* key, void* pointer)
{
    RValue name, value;
    RValue_InitStaticString(&name, key);
    value.ptr = pointer;
    value.flags = 0;
    value.kind = VALUE_PTR;
    map->Add(&name, &value); // the map takes its own reference to the key
    RValue_FreeIfOwned(&name);
}

} // namespace

// Games compare with the desktop code; they run here as they would there.
int32_t OS_GetType() { return 0; }

double OS_GetVersion()
{
    const std::string release = SystemInfo_Provider().kernelRelease();
    int major = 0, minor = 0;
    if (release.empty() || std::sscanf(release.c_str(), "%d.%d", &major, &minor) < 1) return -1;
    return double(major) * 65536.0 + double(minor);
}

std::string OS_GetLanguage()
{
    return CutTo(SystemInfo_LocaleLanguage(SystemInfo_Provider().localeName()), kLocaleTextBytes);
}

std::string OS_GetRegion()
{
    return CutTo(SystemInfo_LocaleRegion(SystemInfo_Provider().localeName()), kLocaleTextBytes);
}

std::string OS_GetMachineId()
{
    std::string id = SystemInfo_Provider().machineId();
    return id.empty() ? std::string(kNotSupported) : id;
}

std::string OS_GetScriptMachineId()
{
    const std::string id = OS_GetMachineId();
    if (id == kNotSupported) return id;
    SHA1Context context;
    SHA1_Reset(&context);
    AddApplicationSalt(&context);
    SHA1_Input(&context, id.data(), uint32_t(id.size()));
    char digest[41];
    if (!SHA1_Result(&context)) return kNotSupported;
    SHA1_DigestText(&context, digest);
    return digest;
}

double OS_GetDpiX() { return Dpi(true); }
double OS_GetDpiY() { return Dpi(false); }

int32_t OS_FillSystemInfoMap()
{
    DsMutexLock lock;
    const DisplayAdapterInfo& adapter = Display_AdapterInfo();
    const int32_t index = CreateDsMap(0);
    CDS_Map* map = DS_GetMap(index);
    if (map == nullptr) return index;
    map->AddByName("video_adapter_description", 0, adapter.description.c_str());
    map->AddByName("video_adapter_vendorid", adapter.vendorId, nullptr);
    map->AddByName("video_adapter_deviceid", adapter.deviceId, nullptr);
    map->AddByName("video_adapter_subsysid", adapter.subsysId, nullptr);
    map->AddByName("video_adapter_revision", adapter.revision, nullptr);
    map->AddByName("video_adapter_dedicatedvideomemory", double(adapter.dedicatedVideoMemory), nullptr);
    map->AddByName("video_adapter_dedicatedsystemmemory", double(adapter.dedicatedSystemMemory), nullptr);
    map->AddByName("video_adapter_sharedsystemmemory", double(adapter.sharedSystemMemory), nullptr);
    AddPointer(map, "video_d3d11_device", Display_Device());
    AddPointer(map, "video_d3d11_context", Display_DeviceContext());
    AddPointer(map, "video_d3d11_swapchain", Display_SwapChain());
    return index;
}

int32_t OS_GetInfoMap()
{
    const int32_t index = OS_FillSystemInfoMap();
    DsMutexLock lock;
    CDS_Map* map = DS_GetMap(index);
    if (map == nullptr) return index;
    const std::string udid = OS_GetScriptMachineId();
    map->AddByName("udid", 0, CutTo(udid, kUdidBytes).c_str());
    map->AddByName("is64bit", 1, nullptr);
    return index;
}

bool OS_IsNetworkConnected() { return SystemInfo_Provider().networkConnected(); }

void PauseEvent_Raise() { g_pausePending = true; }

void PauseEvent_Update()
{
    PlatformHook_Pause();
    if (g_pausePending) {
        g_MainConsole->Output("Pause event has been registered for this frame\n");
        g_paused = true;
        g_pausePending = false;
    } else if (g_paused) {
        g_MainConsole->Output("Pause event has been unregistered\n");
        g_paused = false;
    }
}

bool PauseEvent_IsPaused() { return g_paused; }

void PauseEvent_Reset() { g_pausePending = g_paused = false; }

void PlatformHook_PowerSave(bool) {}
void PlatformHook_Orientation(bool, bool, bool, bool) {}
