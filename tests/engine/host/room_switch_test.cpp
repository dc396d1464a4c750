#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "script/code.h"
#include "host/entry.h"
#include "host/frame.h"
#include "host/frame_body.h"
#include "host/game_end.h"
#include "host/game_header.h"
#include "host/room_switch.h"
#include "instances/instance.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/room_order.h"
#include "support/fake_clock.h"

namespace {

using Stages = std::vector<RunStage>;
Stages g_stages;
// The stage during which the test asks for a room change, and the code it asks for.
RunStage g_switchAt = RunStage::FrameHook;
int32_t g_switchTo = -1;

void RoomSwitchRecord(RunStage stage)
{
    g_stages.push_back(stage);
    if (stage == g_switchAt && g_switchTo != -1) {
        g_PendingRoomSwitch = g_switchTo;
        g_switchTo = -1; // asked once
    }
}

bool Saw(RunStage stage) { return std::find(g_stages.begin(), g_stages.end(), stage) != g_stages.end(); }

// Three rooms: 0 persistent with creation code, 1 and 2 plain; the order starts at 0.
class RoomFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_RoomDefinitions.assign(3, RoomDefinition{});
        g_RoomDefinitions[0].name = "rm_keep";
        g_RoomDefinitions[0].width = 640, g_RoomDefinitions[0].height = 360;
        g_RoomDefinitions[0].persistent = true;
        g_RoomDefinitions[0].creationCode = 5; // names no code: the stage runs, nothing else
        Code_FreeTable();                      // (an earlier test's code table would run its entry 5)
        g_RoomDefinitions[1].name = "rm_hall";
        g_RoomDefinitions[2].name = "rm_yard";
        g_RoomOrder = {0, 1, 2};
        g_PendingRoomSwitch = -1;
        g_Runner.running = true;
        g_stages.clear();
        g_switchTo = -1;
        Run_SetStageObserver(RoomSwitchRecord);
    }
    void TearDown() override
    {
        Run_SetStageObserver(nullptr);
        g_LiveRooms.SetLength(0);
        Layer_AdoptPendingLayers(nullptr); // UI layers parked by the rooms' end
        for (int32_t k = 0; k < g_Carried.count; ++k) delete g_Carried.instances[size_t(k)];
        Run_FreeCarriedInstances();
        RoomTable_Free(); // with the layers stored for the definitions
        g_RoomOrder.clear();
        g_PendingRoomSwitch = -1;
        g_Runner.running = false;
    }

    // An instance in the current room, registered under its id.
    static CInstance* AddInstance(int32_t id, uint32_t flags)
    {
        auto* instance = new CInstance(id, nullptr);
        instance->instanceFlags |= flags;
        RoomInstanceList_Append(&g_CurrentRoom->active, instance);
        Instance_Register(instance);
        return instance;
    }
};

TEST_F(RoomFlow, UpdateStagesRunInOrderThenDrawAndCollect)
{
    ASSERT_TRUE(Game_Start(false));
    g_stages.clear();
    Run_FrameBody();
    const Stages expected = {
        RunStage::ResetRenderState, RunStage::ApplyQueuedLoad,
        RunStage::UpdateInput,      RunStage::PrepareInstances,
        RunStage::ScrollLayers,     RunStage::BeginStep,
        RunStage::NetworkPoll,      RunStage::TimeLines,
        RunStage::TimeSources,      RunStage::Alarms,
        RunStage::KeyboardEvents,   RunStage::JoystickEvents,
        RunStage::MouseEvents,      RunStage::Step,
        RunStage::Broadcasts,       RunStage::Motion,
        RunStage::Boundaries,       RunStage::AsyncEvents,
        RunStage::Collisions,       RunStage::EndStep,
        RunStage::Particles,        RunStage::Draw,
        RunStage::CollectGarbage,
    };
    EXPECT_EQ(g_stages, expected);
}

TEST_F(RoomFlow, PausedWhileUnfocusedOnlyInputRuns)
{
    ASSERT_TRUE(Game_Start(false));
    g_stages.clear();
    g_GameOptions.flags |= 1ull << kOptPauseWhenInactive;
    Run_FrameBody(); // no window exists, so it is not the active one
    g_GameOptions.flags &= ~(1ull << kOptPauseWhenInactive);
    const Stages expected = {RunStage::ResetRenderState, RunStage::ApplyQueuedLoad, RunStage::UpdateInput};
    EXPECT_EQ(g_stages, expected);
}

TEST_F(RoomFlow, RoomChangeAskedInAStageEndsTheUpdateThere)
{
    // Broadcasts lead straight into motion, so a change asked there stops after motion.
    const struct {
        RunStage at;
        RunStage last;
    } cases[] = {
        {RunStage::BeginStep, RunStage::BeginStep},
        {RunStage::Alarms, RunStage::Alarms},
        {RunStage::Broadcasts, RunStage::Motion},
        {RunStage::EndStep, RunStage::EndStep},
    };
    ScopedFakeClock fake(1);
    for (const auto& c : cases) {
        ASSERT_TRUE(Game_Start(false));
        g_stages.clear();
        g_switchAt = c.at;
        g_switchTo = 2;
        Run_DoFrame();
        // The frame's stages end at the asking stage; the switch happens after the frame.
        const auto end = std::find(g_stages.begin(), g_stages.end(), RunStage::RoomEnd);
        ASSERT_NE(end, g_stages.begin());
        EXPECT_EQ(*(end - 1), c.last) << int(c.at);
        EXPECT_EQ(std::find(g_stages.begin(), end, RunStage::Draw), end);
        EXPECT_EQ(std::find(g_stages.begin(), end, RunStage::CollectGarbage), end);
        EXPECT_EQ(g_CurrentRoomIndex, 2);
        EXPECT_EQ(g_PendingRoomSwitch, -1);
        Runner_EndGame();
    }
}

TEST_F(RoomFlow, PersistentRoomRevisitedRunsOnlyRoomStart)
{
    ASSERT_TRUE(Game_Start(false));
    const Stages first = {RunStage::RoomStartNew, RunStage::GameStartEvent, RunStage::RoomCreationCode,
                          RunStage::RoomStartEvent};
    EXPECT_EQ(g_stages, first);
    CRoom* live = g_CurrentRoom;
    CInstance* resident = AddInstance(100010, 0);

    Room_Goto(1);
    EXPECT_EQ(g_LiveRooms.At(0), live); // the persistent room keeps its live copy
    EXPECT_EQ(Instance_FindById(100010), nullptr);

    g_stages.clear();
    Room_Goto(0);
    const Stages revisit = {RunStage::RoomEnd, RunStage::RoomStartRevisit, RunStage::RoomStartEvent};
    EXPECT_EQ(g_stages, revisit);
    EXPECT_EQ(g_CurrentRoom, live);
    EXPECT_EQ(Instance_FindById(100010), resident);

    // A plain room's live copy goes when the room is left.
    Room_Goto(1);
    Room_Goto(2);
    EXPECT_EQ(g_LiveRooms.At(1), nullptr);
}

TEST_F(RoomFlow, PersistentInstanceTravelsAndKeepsItsId)
{
    ASSERT_TRUE(Game_Start(false));
    Room_Goto(1);
    CInstance* hero = AddInstance(100001, INSTANCE_PERSISTENT);
    AddInstance(100002, 0);
    Room_Goto(2);
    ASSERT_EQ(g_CurrentRoom->active.count, 1);
    EXPECT_EQ(g_CurrentRoom->active.first, hero);
    EXPECT_EQ(Instance_FindById(100001), hero);
    EXPECT_EQ(Instance_FindById(100002), nullptr); // left with its room
    EXPECT_NE(hero->instanceFlags & INSTANCE_CARRIED, 0u);
}

TEST_F(RoomFlow, PersistentRoomHoldingTheSameIdKeepsOneInstance)
{
    ASSERT_TRUE(Game_Start(false));
    CInstance* hero = AddInstance(100001, INSTANCE_PERSISTENT);
    Room_Goto(1);
    Room_Goto(0);
    ASSERT_EQ(g_CurrentRoom->active.count, 1);
    EXPECT_EQ(g_CurrentRoom->active.first, hero);
    EXPECT_EQ(Instance_FindById(100001), hero);
}

TEST_F(RoomFlow, RestartFreesPersistentKeepsUiAndRunsGameStartAgain)
{
    ASSERT_TRUE(Game_Start(false));
    Room_Goto(1);
    AddInstance(100001, INSTANCE_PERSISTENT);
    CInstance* hud = AddInstance(100003, 0);
    Layer_AddInstance(g_CurrentRoom, Layer_Create(g_CurrentRoom, 0, "hud", LAYER_KIND_UI_VIEW), hud, 0);
    ASSERT_NE(hud->instanceFlags & INSTANCE_UI_LAYER, 0u);
    g_stages.clear();
    g_PendingRoomSwitch = -200;
    EXPECT_FALSE(Run_HandleRoomSwitch());
    EXPECT_TRUE(Saw(RunStage::GameEndEvent));
    EXPECT_TRUE(Saw(RunStage::GameStartEvent));
    EXPECT_EQ(g_CurrentRoomIndex, 0);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    EXPECT_EQ(Instance_FindById(100003), hud);
    EXPECT_EQ(g_CurrentRoom->active.first, hud);
    EXPECT_NE(hud->instanceFlags & INSTANCE_UI_LAYER, 0u);
    EXPECT_GE(Layer_GetInstanceLayerId(g_CurrentRoom, hud->id), 0) << "the HUD is on its layer in the new room";
}

TEST_F(RoomFlow, EndRequestedBeforeTheFirstRoomEntersNone)
{
    g_PendingRoomSwitch = -100;
    EXPECT_TRUE(Game_Start(false));
    EXPECT_FALSE(g_Runner.running);
    EXPECT_EQ(g_CurrentRoom, nullptr);
    EXPECT_TRUE(g_stages.empty());
}

TEST_F(RoomFlow, GoToInTheFirstRoomsStartSwitchesAtOnce)
{
    g_switchAt = RunStage::RoomStartEvent;
    g_switchTo = 2;
    ASSERT_TRUE(Game_Start(false));
    EXPECT_EQ(g_CurrentRoomIndex, 2);
    EXPECT_EQ(g_PendingRoomSwitch, -1);
}

TEST_F(RoomFlow, EndCodesStopTheGameAndUnknownCodesAreDropped)
{
    ASSERT_TRUE(Game_Start(false));
    for (int32_t code : {-100, -400}) {
        g_Runner.running = true;
        g_PendingRoomSwitch = code;
        EXPECT_TRUE(Run_HandleRoomSwitch());
        EXPECT_FALSE(g_Runner.running);
    }
    g_PendingRoomSwitch = -7;
    EXPECT_FALSE(Run_HandleRoomSwitch());
    EXPECT_EQ(g_PendingRoomSwitch, -1);
    EXPECT_EQ(g_CurrentRoomIndex, 0);
}

TEST_F(RoomFlow, PendingInstanceRemovalKeepsOrder)
{
    CInstance* a = reinterpret_cast<CInstance*>(0x10);
    CInstance* b = reinterpret_cast<CInstance*>(0x20);
    CInstance* c = reinterpret_cast<CInstance*>(0x30);
    std::vector<CInstance*> list = {a, b, c};
    EXPECT_TRUE(Run_RemovePendingInstance(list, b));
    EXPECT_EQ(list, (std::vector<CInstance*>{a, c}));
    EXPECT_FALSE(Run_RemovePendingInstance(list, b));
}

} // namespace
