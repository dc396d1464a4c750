// Instances as the running program makes them: a game-data file written by
// the tools, started with Runner_StartUp and run frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fresh_runner.h"
#include "host/frame.h"
#include "host/room_switch.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "rooms/room.h"
#include "running_game.h"
#include "script/gc.h"
#include "script/object.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

// User event 0 is Other event 10.
constexpr int32_t kRunningUserEvent0 = 10;

class RunningInstances : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
    }
    void TearDown() override
    {
        if (started) {
            Runner_EndGame();
            Runner_StopInput();
            Runner_Shutdown();
        }
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }
    // Starts the game; false (with the output) when it never ran.
    ::testing::AssertionResult Start(RunningGame& game)
    {
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        started = true;
        if (g_Runner.running) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << out.Text();
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

TEST_F(RunningInstances, ChildCreateRunsItsParentsCreateThroughEventInherited)
{
    RunningGame game;
    const int32_t parentCreate = game.Code(RunningCode{}.Set("x", 77).Set("from_parent", 1));
    // event_perform_object runs another object's event on self: the helper's user event 0.
    const int32_t childCreate =
        game.Code(RunningCode{}
                      .Call("event_inherited")
                      .Call("event_perform_object", {2, EVENT_OTHER, kRunningUserEvent0}, "performed")
                      .Set("y", 5));
    const int32_t helperUser = game.Code(RunningCode{}.Set("from_helper", 1));
    game.objects = {RunningObject("obj_base", {{EVENT_CREATE, 0, parentCreate}}),
                    RunningObject("obj_child", {{EVENT_CREATE, 0, childCreate}}, 0),
                    RunningObject("obj_helper", {{EVENT_OTHER, kRunningUserEvent0, helperUser}})};
    game.rooms = {RunningRoom("rm_only", {{10, 10, 1, 100001}})};
    ASSERT_TRUE(Start(game));

    CInstance* child = Instance_FindById(100001);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->objectIndex, 1);
    EXPECT_EQ(child->x, 77.0f);
    EXPECT_EQ(child->y, 5.0f);
    EXPECT_EQ(RunningMember(child, "from_parent"), 1.0);
    EXPECT_EQ(RunningMember(child, "from_helper"), 1.0);
    const RValue* performed = DVObjectBase_FindMemberByName(child, "performed");
    ASSERT_NE(performed, nullptr);
    EXPECT_EQ(performed->real, 1.0);
}

// A struct held only by an instance variable lives through full collections.
TEST_F(RunningInstances, AStructHeldByAnInstanceVariableSurvivesCollections)
{
    RunningGame game;
    const int32_t create = game.Code(RunningCode{}.Call("@@NewKRSObject@@", {}, "held"));
    const int32_t step = game.Code(RunningCode{}.Call("gc_collect"));
    game.objects = {RunningObject("obj_holder", {{EVENT_CREATE, 0, create}, {EVENT_STEP, EVENT_STEP_NORMAL, step}})};
    game.rooms = {RunningRoom("rm_only", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));

    CInstance* holder = Instance_FindById(100001);
    ASSERT_NE(holder, nullptr);
    EXPECT_GE(holder->tableIndex, 0);
    ASSERT_NE(holder->prototype, nullptr);
    EXPECT_STREQ(holder->prototype->className, "[[Instance]]");
    const RValue* held = DVObjectBase_FindMemberByName(holder, "held");
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->Kind(), VALUE_OBJECT);
    DVObjectBase* object = held->obj;
    for (int frame = 0; frame < 3; ++frame) Run_DoFrame();
    GC_CollectAll();

    ASSERT_EQ(Instance_FindById(100001), holder);
    held = DVObjectBase_FindMemberByName(holder, "held");
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->obj, object);
    ASSERT_GE(object->tableIndex, 0) << "the struct was released";
    EXPECT_EQ(g_GCObjectTable.At(object->tableIndex), object);
    EXPECT_EQ(object->kind, OBJECT_KIND_STRUCT);
    // Nothing hands its memory out again.
    DVObjectBase* fresh = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    EXPECT_NE(fresh, object);
}

// The header's last id is where script-made ids start: a persistent instance
// made in the first room never takes the id of the next room's placed instance.
TEST_F(RunningInstances, ScriptMadeIdsStartAboveTheHeadersLastId)
{
    RunningGame game;
    game.header.lastInstanceId = 100010;
    const int32_t create =
        game.Code(RunningCode{}.Call("instance_create_depth", {0, 0, 0, 1}, "made").Call("room_goto", {1}));
    game.objects = {RunningObject("obj_maker", {{EVENT_CREATE, 0, create}}), RunningObject("obj_made", {}),
                    RunningObject("obj_placed", {})};
    game.objects[1].persistent = true;
    game.rooms = {RunningRoom("rm_first", {{0, 0, 0, 100001}}), RunningRoom("rm_second", {{0, 0, 2, 100002}})};
    ASSERT_TRUE(Start(game));

    ASSERT_EQ(g_CurrentRoomIndex, 1);
    CInstance* placed = Instance_FindById(100002);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->objectIndex, 2);
    CInstance* made = Instance_FindById(100011);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->objectIndex, 1);
    EXPECT_EQ(g_CurrentRoom->active.count, 2);
}

} // namespace
