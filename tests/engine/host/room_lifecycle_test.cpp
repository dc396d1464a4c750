// The demo game's rooms over frames: instances destroyed from script leave
// their layers (an emptied dynamic layer goes with them) before they are
// freed; leaving a non-persistent room runs Clean Up for the instances that
// end with it; layer scripts set on a stored room come with it when it is
// entered and through a saved game; deactivated instances come back from a
// saved game still deactivated and found by their ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_game.h"
#include "engine/host/demo_load_fixture.h"
#include "host/command_line.h"
#include "host/entry.h"
#include "host/frame_body.h"
#include "host/game_header.h"
#include "host/game_save_sections.h"
#include "data/buffer_table.h"
#include "data/game_save.h"
#include "host/gamedata.h"
#include "host/room_switch.h"
#include "host/startup.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "instances/object_lists.h"
#include "rooms/layer_scripts.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/room_order.h"
#include "rooms/target_room.h"
#include "script/builtin_variables.h"
#include "script/code.h"
#include "script/conversions.h"
#include "script/variable_access.h"
#include "script/function_registry.h"
#include "script/method.h"
#include "script/game_state.h"
#include "script/object_table.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

void LifecycleQuiet(LoaderConsole, const char*) {}
void LifecycleMethodBody(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

std::vector<int32_t> g_cleanedUp;
void LifecycleRecordCleanUp(CInstance* self, int32_t type, int32_t)
{
    if (type == EVENT_CLEAN_UP) g_cleanedUp.push_back(self->id);
}

class RoomLifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        DemoLoad_Reset(LifecycleQuiet);
        // The layer builtins' rooms, as start-up names them.
        Layer_SetRoomSources([] { return g_CurrentRoom; }, [](int32_t index) { return g_LiveRooms.At(index); });
        g_cleanedUp.clear();
    }
    void TearDown() override
    {
        Perform_SetObserver(nullptr);
        Layer_SetRoomSources(nullptr, nullptr);
        DemoLoad_Release();
    }
    // Loads the demo game as the runner reads it and starts it in the keep.
    void StartDemo()
    {
        file = BuildDemoGame();
        ScriptTest_ThrowErrors();
        // The global state is made between the loading steps, before the chunks (which fill
        // the object table it starts afresh), as the load steps of start-up make it.
        Runtime_BeginGameLoad();
        if (g_GlobalObject == nullptr) Runtime_CreateGlobalState();
        ASSERT_EQ(ScriptTest_RaisedBy([&] {
                      Code_Load(file.data(), uint32_t(file.size()));
                      if (!GameData_ProcessChunks(file.data(), uint32_t(file.size())))
                          Code_RaiseError("the demo was refused");
                  }),
                  "");
        Runtime_EndGameLoad();
        ASSERT_EQ(ScriptTest_RaisedBy([] { ASSERT_TRUE(Game_Start(false)); }), "");
        ASSERT_EQ(g_CurrentRoomIndex, DEMO_ROOM_KEEP);
    }
    // A builtin as script calls it, with self.
    static RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue result;
        RValue_InitUndefined(&result);
        BuiltinFunction native = TestBuiltins_Find(name);
        if (native == nullptr) {
            ADD_FAILURE() << "no builtin " << name;
            return result;
        }
        native(result, self, self, int32_t(args.size()), args.data());
        return result;
    }
    static CInstance* CreateAtDepth(int32_t depth)
    {
        RValue made = Call("instance_create_depth", {TestValue_Real(8), TestValue_Real(8), TestValue_Real(depth),
                                                     TestValue_Real(DEMO_OBJECT_WALKER)});
        return Instance_FindById(int32_t(RefPayload_Index(made.bits)));
    }
    // One frame's body: update, draw (which removes the dead) and collection.
    static void Frame() { Run_FrameBody(); }

    // Goes to the room as a room change between frames does.
    static void GoTo(int32_t room)
    {
        Room_RequestGoto(room);
        EXPECT_EQ(ScriptTest_RaisedBy([] { Room_Goto(g_PendingRoomSwitch); }), "");
        ASSERT_EQ(g_CurrentRoomIndex, room);
    }
    // game_save_buffer then game_load_buffer, the load applied as the next frame starts.
    static void SaveAndLoad()
    {
        GameSave_InstallSections(); // as start-up does
        RValue buffer = Call("buffer_create", {TestValue_Real(256), TestValue_Real(1), TestValue_Real(1)});
        RValue saved = Call("game_save_buffer", {buffer});
        ASSERT_TRUE(RValue_ToBool(&saved));
        Call("game_load_buffer", {buffer});
        ASSERT_TRUE(Game_ApplyQueuedLoad());
        Call("buffer_delete", {buffer});
    }

    std::vector<uint8_t> file;
};

TEST_F(RoomLifecycle, ADestroyedInstanceLeavesItsLayerAndAnEmptiedDynamicLayerGoes)
{
    ScriptTest_NameTablesScope names;
    StartDemo();
    CRoom* keep = g_CurrentRoom;
    CLayer* instances = Layer_FindById(keep, DEMO_KEEP_INSTANCE_LAYER_ID);
    ASSERT_NE(instances, nullptr);
    ASSERT_EQ(instances->elementCount, 1);
    CInstance* walker = Instance_FindById(DEMO_KEEP_WALKER_ID);
    CInstance* made = CreateAtDepth(-300);
    ASSERT_NE(made, nullptr);
    const int32_t madeId = made->id;
    const int32_t dynamicId = made->layerId;
    CLayer* dynamic = Layer_FindById(keep, dynamicId);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_NE(dynamic->dynamic, 0);
    // A second instance shares the dynamic layer and stays.
    CInstance* stays = CreateAtDepth(-300);
    ASSERT_NE(stays, nullptr);
    ASSERT_EQ(stays->layerId, dynamicId);

    Call("instance_destroy", {}, walker);
    Call("instance_destroy", {}, made);
    Frame(); // the dead are removed in the draw
    EXPECT_EQ(Instance_FindById(DEMO_KEEP_WALKER_ID), nullptr);
    EXPECT_EQ(Instance_FindById(madeId), nullptr);
    // The placed layer stays, empty; no element of either names them any more.
    ASSERT_EQ(Layer_FindById(keep, DEMO_KEEP_INSTANCE_LAYER_ID), instances);
    EXPECT_EQ(instances->elementCount, 0);
    EXPECT_EQ(keep->instanceMap.Find(DEMO_KEEP_WALKER_ID), nullptr);
    EXPECT_EQ(keep->instanceMap.Find(madeId), nullptr);
    ASSERT_EQ(Layer_FindById(keep, dynamicId), dynamic);
    ASSERT_EQ(dynamic->elementCount, 1);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(dynamic->firstElement)->instance, stays);

    // The last one out takes the dynamic layer with it; the next frames walk the layers safely.
    Call("instance_destroy", {}, stays);
    Frame();
    Frame();
    EXPECT_EQ(Layer_FindById(keep, dynamicId), nullptr);
    RValue exists = Call("layer_exists", {TestValue_Real(dynamicId)});
    EXPECT_FALSE(RValue_ToBool(&exists));
    for (CLayer* l = keep->firstLayer; l != nullptr; l = l->next)
        for (CLayerElement* e = l->firstElement; e != nullptr; e = e->next)
            EXPECT_NE(e->Kind(), LAYER_ELEMENT_INSTANCE) << "layer " << l->id;
}

TEST_F(RoomLifecycle, LeavingANonPersistentRoomCleansUpTheInstancesThatEndWithIt)
{
    ScriptTest_NameTablesScope names;
    StartDemo();
    CInstance* goes = CreateAtDepth(0);
    CInstance* travels = CreateAtDepth(0);
    CInstance* dead = CreateAtDepth(0);
    ASSERT_NE(goes, nullptr);
    ASSERT_NE(travels, nullptr);
    ASSERT_NE(dead, nullptr);
    const int32_t goesId = goes->id, travelsId = travels->id;
    // persistent = true, as script writes it.
    RValue on = TestValue_Real(1);
    const int32_t persistent = Variable_BuiltIn_Find("persistent");
    ASSERT_GE(persistent, 0);
    ASSERT_TRUE(g_BuiltinVariables[persistent].setter(travels, ARRAY_INDEX_NONE, &on));
    Call("instance_destroy", {}, dead); // its own Clean Up ran with the destroy
    Perform_SetObserver(LifecycleRecordCleanUp);

    Room_RequestGoto(DEMO_ROOM_YARD);
    EXPECT_EQ(ScriptTest_RaisedBy([] { Room_Goto(g_PendingRoomSwitch); }), "");
    ASSERT_EQ(g_CurrentRoomIndex, DEMO_ROOM_YARD);
    EXPECT_EQ(g_cleanedUp, (std::vector<int32_t>{DEMO_KEEP_WALKER_ID, goesId}));
    EXPECT_EQ(Instance_FindById(travelsId), travels); // came along, without a Clean Up
}

TEST_F(RoomLifecycle, LayerScriptsSetOnAStoredRoomComeWithItAndThroughASave)
{
    ScriptTest_NameTablesScope names;
    StartDemo();
    GoTo(DEMO_ROOM_YARD);
    // From the yard, scripts go onto the keep's stored background layer.
    auto* script = new CScriptRef();
    script->builtinNative = LifecycleMethodBody;
    RValue method;
    RValue_InitObject(&method, script);
    RValue reference;
    RValue_InitRef(&reference, REFTYPE_SCRIPT, 7);
    const RValue layerId = TestValue_Real(DEMO_KEEP_BACKGROUND_LAYER_ID);
    Call("layer_set_target_room", {TestValue_Real(DEMO_ROOM_KEEP)});
    Call("layer_script_begin", {layerId, method});
    Call("layer_script_end", {layerId, reference});
    Call("layer_reset_target_room", {});

    GoTo(DEMO_ROOM_KEEP);
    CLayer* background = Layer_FindById(g_CurrentRoom, DEMO_KEEP_BACKGROUND_LAYER_ID);
    ASSERT_NE(background, nullptr);
    ASSERT_EQ(background->beginScript.Kind(), VALUE_OBJECT);
    EXPECT_EQ(background->beginScript.obj, method.obj);
    EXPECT_NE(background->proxy, nullptr); // the method is held through the layer
    RValue end = Call("layer_get_script_end", {layerId});
    ASSERT_EQ(end.Kind(), VALUE_REF);
    EXPECT_EQ(end.bits, reference.bits);
    EXPECT_NE(Layer_ScriptInstance(), nullptr);

    // A saved game keeps the script reference as its index; a method is not saved.
    SaveAndLoad();
    background = Layer_FindById(g_CurrentRoom, DEMO_KEEP_BACKGROUND_LAYER_ID);
    ASSERT_NE(background, nullptr);
    EXPECT_FALSE(background->HasBeginScript());
    EXPECT_TRUE(background->HasEndScript());
    EXPECT_EQ(Layer_ValueNumber(&background->endScript), 7);
    EXPECT_NE(Layer_ScriptInstance(), nullptr);
}

TEST_F(RoomLifecycle, ADeactivatedInstanceComesBackFromASaveDeactivatedAndFoundById)
{
    ScriptTest_NameTablesScope names;
    StartDemo();
    Call("instance_deactivate_object", {TestValue_Real(DEMO_OBJECT_WALKER)});
    Frame();
    ASSERT_EQ(g_CurrentRoom->deactivated.count, 1);

    SaveAndLoad();
    ASSERT_EQ(g_CurrentRoom->deactivated.count, 1);
    CInstance* back = g_CurrentRoom->deactivated.first;
    EXPECT_EQ(back->id, DEMO_KEEP_WALKER_ID);
    EXPECT_EQ(back->instanceFlags & (INSTANCE_IN_DEACTIVATED_LIST | INSTANCE_DEACTIVATED),
              INSTANCE_IN_DEACTIVATED_LIST | INSTANCE_DEACTIVATED);
    EXPECT_EQ(Instance_FindById(DEMO_KEEP_WALKER_ID), back);
    // Frames leave it where it is; activation brings it back into the room.
    Frame();
    EXPECT_EQ(g_CurrentRoom->deactivated.count, 1);
    Call("instance_activate_object", {TestValue_Real(DEMO_OBJECT_WALKER)});
    Frame();
    EXPECT_EQ(g_CurrentRoom->deactivated.count, 0);
    EXPECT_EQ(g_CurrentRoom->active.first, back);
    EXPECT_EQ(back->instanceFlags & INSTANCE_IN_DEACTIVATED_LIST, 0u);
    RValue counted = Call("instance_number", {TestValue_Real(DEMO_OBJECT_WALKER)});
    EXPECT_EQ(RValue_ToInt32(&counted), 1);
}

} // namespace
