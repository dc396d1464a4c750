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
#include "script/builtin_variables.h"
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

// in_collision_tree as the instance's builtin variable reads it.
double RunningInTree(CInstance* instance)
{
    RValue v;
    RValue_InitUndefined(&v);
    EXPECT_TRUE(Variable_BuiltIn_Get(instance, Variable_BuiltIn_Find("in_collision_tree"), int32_t(0x80000000u), &v));
    return v.Kind() == VALUE_REAL ? v.real : -999;
}

// `solid = false` takes an instance out of the collision trees, unless its object has collision
// events or a query against all instances was made since the room was built.
TEST_F(RunningInstances, SolidLeavesCollisionUnlessTheObjectCollides)
{
    RunningGame game;
    SpriteDesc square;
    square.name = "spr_square";
    square.width = square.height = 16;
    square.bboxRight = square.bboxBottom = 15;
    square.masks = {std::vector<uint8_t>(32, 0xFF)};
    game.sprites = {square};
    const int32_t solid = game.Code(RunningCode{}.Set("solid", 1));
    const int32_t notSolid = game.Code(RunningCode{}.Set("solid", 0));
    const int32_t askAll = game.Code(RunningCode{}.Call("place_meeting", {0, 0, -3}, "met"));
    const int32_t hit = game.Code(RunningCode{}.Set("hit", 1));
    auto object = [&](const char* name, std::vector<ObjectEventDesc> events) {
        events.push_back({EVENT_OTHER, kRunningUserEvent0, solid});
        events.push_back({EVENT_OTHER, kRunningUserEvent0 + 1, notSolid});
        events.push_back({EVENT_OTHER, kRunningUserEvent0 + 2, askAll});
        ObjectDesc o = RunningObject(name, std::move(events));
        o.spriteWord = 0;
        return o;
    };
    game.objects = {object("obj_plain", {}), object("obj_hitter", {{EVENT_COLLISION, 2, hit}}),
                    object("obj_target", {})};
    game.rooms = {RunningRoom("rm_first", {{0, 0, 0, 100001}, {200, 200, 1, 100002}})};
    ASSERT_TRUE(Start(game));
    Run_DoFrame();
    CInstance* plain = Instance_FindById(100001);
    CInstance* hitter = Instance_FindById(100002);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(hitter, nullptr);
    auto user = [](CInstance* i, int32_t n) { Event_User(i, i, n); };

    EXPECT_EQ(RunningInTree(plain), 0);
    EXPECT_EQ(RunningInTree(hitter), 1);
    user(plain, 0);
    Run_DoFrame();
    EXPECT_EQ(RunningInTree(plain), 1) << "a solid instance takes part";
    user(plain, 1);
    EXPECT_EQ(RunningInTree(plain), 0) << "and leaves when it is no longer solid";
    user(hitter, 0);
    Run_DoFrame();
    user(hitter, 1);
    EXPECT_EQ(RunningInTree(hitter), 1) << "its object collides";

    user(plain, 0);
    Run_DoFrame();
    user(plain, 2); // place_meeting(0, 0, all)
    user(plain, 1);
    EXPECT_EQ(RunningInTree(plain), 1) << "every instance is queried now";
    Run_DoFrame();
    EXPECT_EQ(RunningInTree(plain), 1);

    // A load clears the rooms it replaces and rebuilds the trees afresh: the query is forgotten.
    const double buffer = RunningCall("buffer_create", {0, 1, 1});
    ASSERT_EQ(RunningCall("game_save_buffer", {buffer}), 1);
    RunningCall("game_load_buffer", {buffer});
    Run_DoFrame();
    CInstance* loaded = Instance_FindById(100001);
    ASSERT_NE(loaded, nullptr);
    user(loaded, 0);
    Run_DoFrame();
    ASSERT_EQ(RunningInTree(loaded), 1);
    user(loaded, 1);
    EXPECT_EQ(RunningInTree(loaded), 0);
}

} // namespace
