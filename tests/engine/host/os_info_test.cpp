// OS, machine and display facts through the platform table, with the system
// facts coming from a provider the test controls, and the pause notice.
#include "host/os_info.h"

#include <gtest/gtest.h>

#include <string>

#include "data/ds_grid.h"
#include "data/ds_handles.h"
#include "data/ds_map.h"
#include "host/command_line.h"
#include "host/game_header.h"
#include "host/platform_builtins.h"
#include "host/window.h"
#include "platform/system_info.h"
#include "platform/window_messages.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

struct Facts {
    std::string machineId = "4f1c2a9e0b7d4e6f8a1b2c3d4e5f6071";
    std::string locale = "pt_BR.UTF-8";
    std::string kernel = "6.1.0-13-amd64";
    bool network = true;
};
Facts g_facts;

const SystemInfoProvider kFakeProvider = {
    [] { return g_facts.machineId; },
    [] { return g_facts.locale; },
    [] { return g_facts.kernel; },
    [] { return g_facts.network; },
};

class OsInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_facts = Facts{};
        SystemInfo_SetProvider(&kFakeProvider);
        GameHeader_Reset();
        g_RunnerOptions = RunnerOptions{};
        PauseEvent_Reset();
    }
    void TearDown() override
    {
        SystemInfo_SetProvider(nullptr);
        GameHeader_Reset();
        g_RunnerOptions = RunnerOptions{};
        PauseEvent_Reset();
        Runner_SetReleaseMode(false);
    }

    static RValue Call(const char* name, std::vector<RValue> args = {})
    {
        return TestBuiltins_Call(Platform_AddFunctions, name, std::move(args));
    }
    static std::string Text(const char* name)
    {
        RValue r = Call(name);
        std::string text = r.Kind() == VALUE_STRING ? RValue_StringText(&r) : "<not a string>";
        RValue_Free(&r);
        return text;
    }
    // The "udid" entry of a fresh os_get_info map (the map is destroyed).
    static std::string Udid()
    {
        RValue ref = Call("os_get_info");
        DsMutexLock lock;
        CDS_Map* map = DS_GetMap(int32_t(ref.i64 & 0xFFFFFFFF));
        RValue key;
        RValue_InitStaticString(&key, "udid");
        const DsMapEntry* entry = map != nullptr ? map->Find(&key) : nullptr;
        std::string udid = entry != nullptr ? RValue_StringText(&entry->value) : "<none>";
        RValue_FreeIfOwned(&key);
        DestroyDsMap(int32_t(ref.i64 & 0xFFFFFFFF), true);
        return udid;
    }
};

TEST_F(OsInfo, PauseNoticeMakesExactlyOnePausedFrame)
{
    const double expected[] = {0, 1, 0, 0};
    for (int frame = 0; frame < 4; ++frame) {
        if (frame == 1) Window_HandleThreadMessage(WM_ACTIVATE, 0, 0); // focus lost before frame 1
        PauseEvent_Update();
        EXPECT_EQ(Call("os_is_paused").real, expected[frame]) << "frame " << frame;
    }
    // An activation (non-zero parameter) is no pause.
    Window_HandleThreadMessage(WM_ACTIVATE, 1, 0);
    PauseEvent_Update();
    EXPECT_EQ(Call("os_is_paused").real, 0);
}

TEST_F(OsInfo, ScriptsSeeASaltedHashOfTheMachineIdNeverTheId)
{
    g_GameHeader.projectName = "MarrowKeep";
    const std::string first = Udid();
    EXPECT_EQ(first.size(), 40u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(first.find(g_facts.machineId), std::string::npos);
    EXPECT_EQ(Udid(), first) << "stable for one game on one machine";

    g_GameHeader.projectName = "AnotherGame";
    EXPECT_NE(Udid(), first) << "another game gets another id";
    g_GameHeader.projectName = "MarrowKeep";
    g_GameHeader.gameIdentifier[0] = 7;
    EXPECT_NE(Udid(), first) << "the game identifier salts it too";

    g_facts.machineId = "";
    EXPECT_EQ(Udid(), "NOT SUPPORTED");
}

TEST_F(OsInfo, InfoMapsAreNewEachCallWithTheSameKeys)
{
    RValue a = Call("os_get_info"), b = Call("os_get_info");
    ASSERT_EQ(a.Kind(), VALUE_REF);
    ASSERT_EQ(a.i64 >> 32, REFTYPE_DS_MAP);
    EXPECT_NE(a.i64, b.i64);
    const char* keys[] = {"video_adapter_description",
                          "video_adapter_vendorid",
                          "video_adapter_deviceid",
                          "video_adapter_subsysid",
                          "video_adapter_revision",
                          "video_adapter_dedicatedvideomemory",
                          "video_adapter_dedicatedsystemmemory",
                          "video_adapter_sharedsystemmemory",
                          "video_d3d11_device",
                          "video_d3d11_context",
                          "video_d3d11_swapchain",
                          "udid",
                          "is64bit"};
    DsMutexLock lock;
    for (const RValue* ref : {&a, &b}) {
        CDS_Map* map = DS_GetMap(int32_t(ref->i64 & 0xFFFFFFFF));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->Size(), 13);
        for (const char* name : keys) {
            RValue key;
            RValue_InitStaticString(&key, name);
            EXPECT_TRUE(map->Exists(&key)) << name;
            RValue_FreeIfOwned(&key);
        }
        RValue key;
        RValue_InitStaticString(&key, "is64bit");
        EXPECT_EQ(map->Find(&key)->value.real, 1.0);
        RValue_FreeIfOwned(&key);
    }
    DestroyDsMap(int32_t(a.i64 & 0xFFFFFFFF), true);
    DestroyDsMap(int32_t(b.i64 & 0xFFFFFFFF), true);
}

TEST_F(OsInfo, LocaleVersionConfigAndConstantAnswers)
{
    EXPECT_EQ(Text("os_get_language"), "pt");
    EXPECT_EQ(Text("os_get_region"), "BR");
    EXPECT_EQ(Text("os_get_config"), "Default");
    g_GameHeader.configName = "Steam";
    EXPECT_EQ(Text("os_get_config"), "Steam");

    EXPECT_EQ(OS_GetVersion(), 6 * 65536 + 1);
    g_facts.kernel = "";
    EXPECT_EQ(OS_GetVersion(), -1);

    EXPECT_EQ(Call("code_is_compiled").real, 1);
    EXPECT_EQ(Call("os_request_permission", {TestValue_Real(1)}).real, 0);
    EXPECT_EQ(Call("display_get_dpi_x").real, 96) << "the headless display cannot tell";
    EXPECT_EQ(Call("display_get_dpi_y").real, 96);
    EXPECT_GE(Call("get_timer").real, 0);
    EXPECT_EQ(Call("os_lock_orientation", {TestValue_Real(1)}).real, 0);
    EXPECT_EQ(Call("os_powersave_enable", {TestValue_Real(1)}).Kind(), VALUE_UNDEFINED);
}

TEST_F(OsInfo, NetworkTestTakesAttemptsZeroToThree)
{
    for (bool up : {true, false}) {
        g_facts.network = up;
        RValue none = Call("os_is_network_connected");
        EXPECT_EQ(none.Kind(), VALUE_BOOL);
        EXPECT_EQ(none.real != 0, up);
        EXPECT_EQ(Call("os_is_network_connected", {TestValue_Real(3)}).real != 0, up);
    }
    g_facts.network = true;
    RValue result;
    const std::string error =
        ScriptTest_RaisedBy([&] { result = Call("os_is_network_connected", {TestValue_Real(4)}); });
    EXPECT_EQ(error, "os_is_network_connected called with unsupported attempt_connection parameter (4)\n");
}

TEST_F(OsInfo, ReleaseModeSwitchesGridChecksExceptInAWallpaper)
{
    Call("krs_release_mode", {TestValue_Real(1)});
    EXPECT_FALSE(DS_GridChecking());
    Call("krs_release_mode", {TestValue_Real(0)});
    EXPECT_TRUE(DS_GridChecking());

    g_RunnerOptions.wallpaper = true;
    Call("krs_release_mode", {TestValue_Real(1)});
    EXPECT_TRUE(DS_GridChecking()) << "a live wallpaper keeps its checks";
}

} // namespace
