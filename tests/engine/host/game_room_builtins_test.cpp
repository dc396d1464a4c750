// Room requests and the game's end and restart as the builtins leave them in
// the pending room-switch code, and the game-end code list run once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/entry.h"
#include "host/game_builtins.h"
#include "host/game_end.h"
#include "host/gamedata.h"
#include "host/room_switch.h"
#include "host/startup.h"
#include "rooms/room.h"
#include "rooms/room_order.h"
#include "script/error_box.h"
#include "script/function_registry.h"
#include "support/builtin_call.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/script_runtime.h"

namespace {

RValue GameRoomNum(double d) { return TestValue_Real(d); }
RValue RoomRef(int32_t index)
{
    RValue r;
    RValue_InitRef(&r, REFTYPE_ROOM, uint32_t(index));
    return r;
}

// Four rooms; the order runs 2, 0, 1 (room 3 is outside it).
class GameRoomControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_StartGlobalObject();
        g_RoomDefinitions.assign(4, RoomDefinition{});
        g_RoomOrder = {2, 0, 1};
        g_PendingRoomSwitch = -1;
        savedIndex = g_CurrentRoomIndex;
        savedNoErrors = g_RunnerOptions.noErrors;
        g_RunnerOptions.noErrors = true;
        g_ErrorShow.gameEnding = false;
        savedExitCode = g_ExitCode;
    }
    void TearDown() override
    {
        g_RoomDefinitions.clear();
        g_RoomOrder.clear();
        g_PendingRoomSwitch = -1;
        g_CurrentRoomIndex = savedIndex;
        g_RunnerOptions.noErrors = savedNoErrors;
        g_ErrorShow.gameEnding = false;
        g_ExitCode = savedExitCode;
        Function_FreeTable();
        Function_ClearNames();
    }
    RValue Call(const char* name, std::vector<RValue> args = {})
    {
        return TestBuiltins_Call(Game_AddFunctions, name, std::move(args));
    }

    int32_t savedIndex = -1;
    bool savedNoErrors = false;
    int32_t savedExitCode = 0;
};

TEST_F(GameRoomControl, RoomRequestsSetThePendingCode)
{
    struct Case {
        const char* name;
        int32_t current;
        int32_t pendingBefore;
        const char* builtin;
        std::vector<RValue> args;
        int32_t pending;
        bool accepted; // went through the request, which resets the transition
    };
    const std::vector<Case> cases = {
        {"goto by index", 0, -1, "room_goto", {GameRoomNum(3)}, 3, true},
        {"goto by reference", 0, -1, "room_goto", {RoomRef(1)}, 1, true},
        {"goto past the table ends the game", 0, -1, "room_goto", {GameRoomNum(4)}, -400, true},
        {"restart", 1, -1, "room_restart", {}, 1, true},
        {"next in the order", 2, -1, "room_goto_next", {}, 0, true},
        {"next after the last", 1, -1, "room_goto_next", {}, -400, false},
        {"next of a room outside the order", 3, -1, "room_goto_next", {}, -400, true},
        {"previous in the order", 1, -1, "room_goto_previous", {}, 0, true},
        {"previous before the first", 2, -1, "room_goto_previous", {}, -400, false},
        {"a restart request is replaced", 0, -200, "room_goto", {GameRoomNum(1)}, 1, true},
        {"an ending game keeps ending", 0, -100, "room_goto", {GameRoomNum(1)}, -100, false},
        {"an error end keeps ending", 0, -400, "room_restart", {}, -400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_CurrentRoomIndex = c.current;
        g_PendingRoomSwitch = c.pendingBefore;
        g_ErrorShow.gameEnding = false;
        g_GameState.transitionKind = 5;
        Call(c.builtin, c.args);
        EXPECT_EQ(g_PendingRoomSwitch, c.pending);
        EXPECT_EQ(g_GameState.transitionKind, c.accepted ? 0 : 5);
    }
}

TEST_F(GameRoomControl, NeighboursInTheOrderWithoutErrors)
{
    struct Case {
        const char* builtin;
        RValue room;
        int32_t expected;
    };
    for (const Case& c : std::vector<Case>{{"room_next", GameRoomNum(2), 0},
                                           {"room_next", RoomRef(0), 1},
                                           {"room_next", GameRoomNum(1), -1},
                                           {"room_next", GameRoomNum(3), -1},
                                           {"room_next", GameRoomNum(99), -1},
                                           {"room_previous", GameRoomNum(1), 0},
                                           {"room_previous", GameRoomNum(2), -1},
                                           {"room_previous", GameRoomNum(-5), -1}}) {
        RValue r = Call(c.builtin, {c.room});
        ASSERT_EQ(r.Kind(), VALUE_REF) << c.builtin;
        EXPECT_EQ(RefPayload_Type(r.bits), REFTYPE_ROOM);
        EXPECT_EQ(RefPayload_Index(r.bits), c.expected) << c.builtin << " " << RefPayload_Index(c.room.bits);
    }
    EXPECT_EQ(g_PendingRoomSwitch, -1);
}

TEST_F(GameRoomControl, ARoomTwiceInTheOrderTakesNextFromItsLastPlaceAndPreviousFromItsFirst)
{
    g_RoomOrder = {0, 1, 0, 2};
    struct Case {
        const char* builtin;
        int32_t room, expected;
    };
    for (const Case& c : std::vector<Case>{{"room_next", 0, 2},
                                           {"room_next", 1, 0},
                                           {"room_next", 2, -1},
                                           {"room_previous", 0, 1},
                                           {"room_previous", 2, 0},
                                           {"room_previous", 1, 0}}) {
        RValue r = Call(c.builtin, {GameRoomNum(c.room)});
        EXPECT_EQ(int32_t(RefPayload_Index(r.bits)), c.expected) << c.builtin << " " << c.room;
    }
    // The room's own request follows the same place: from room 0 on to room 2.
    g_CurrentRoomIndex = 0;
    Call("room_goto_next");
    EXPECT_EQ(g_PendingRoomSwitch, 2);
}

TEST_F(GameRoomControl, RestartSleepAndSchedulerResolution)
{
    Call("game_restart");
    EXPECT_EQ(g_PendingRoomSwitch, -200);
    {
        ScopedFakeClock fake;
        Call("sleep", {GameRoomNum(20)});
        Call("sleep", {GameRoomNum(5000)}); // capped at three seconds
        Call("sleep", {GameRoomNum(-4)});
        EXPECT_EQ(fake.clock.waits, (std::vector<int64_t>{20000, 3000000}));
    }
    Call("scheduler_resolution_set", {GameRoomNum(1)});
    RValue r = Call("scheduler_resolution_get");
    EXPECT_EQ(r.real, Timing_GetSchedulerResolution());
    Timing_ClearSchedulerResolution();
    r = Call("scheduler_resolution_get");
    EXPECT_EQ(r.real, -1);
}

// The game-end code list: entry 0 raises, entry 1 records and calls game_end again.
std::vector<std::string> g_ran;
void EndCodeFails(CInstance*, CInstance*)
{
    g_ran.push_back("fails");
    Code_RaiseError("end code failed");
}
void EndCodeNests(CInstance*, CInstance*)
{
    g_ran.push_back(Game_IsEnding() ? "nests while ending" : "nests");
    Game_End(true, 9);
}

TEST_F(GameRoomControl, GameEndRunsTheEndCodeOnceAndKeepsTheExitCode)
{
    CompiledFunctionEntry functions[2] = {{"krs_Object_end0", reinterpret_cast<void*>(EndCodeFails), nullptr},
                                          {"krs_Object_end1", reinterpret_cast<void*>(EndCodeNests), nullptr}};
    CompiledCodeLink link{};
    link.compiledFunctionCount = 2;
    link.compiledFunctions = functions;
    const uint8_t ids[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    CompiledCodeLink* savedLink = g_GameData.link;
    const int32_t savedCount = g_GameData.compiledFunctionCount;
    g_GameData.link = &link;
    g_GameData.compiledFunctionCount = 2;
    g_GameData.kvenCodeIds = ids;
    g_GameData.kvenCount = 2;
    g_ran.clear();

    std::string printed;
    {
        CapturedStdOut out;
        Call("game_end", {GameRoomNum(3)});
        printed = out.Text();
    }
    EXPECT_EQ(g_ran, (std::vector<std::string>{"fails", "nests while ending"}));
    // The nested call stored its code but neither ran the list nor wrote the line.
    EXPECT_EQ(g_ExitCode, 9);
    EXPECT_EQ(g_PendingRoomSwitch, -100);
    EXPECT_NE(printed.find("end code failed"), std::string::npos);
    EXPECT_NE(printed.find("###game_end###9\n"), std::string::npos);
    EXPECT_EQ(printed.find("###game_end###9\n"), printed.rfind("###game_end###"));
    EXPECT_FALSE(Game_IsEnding());

    // A later game_end finds the list spent.
    g_PendingRoomSwitch = -1;
    Call("game_end");
    EXPECT_EQ(g_ran.size(), 2u);
    EXPECT_EQ(g_ExitCode, 9);
    EXPECT_EQ(g_PendingRoomSwitch, -100);

    g_GameData.link = savedLink;
    g_GameData.compiledFunctionCount = savedCount;
    g_GameData.kvenCodeIds = nullptr;
    g_GameData.kvenCount = 0;
}

} // namespace
