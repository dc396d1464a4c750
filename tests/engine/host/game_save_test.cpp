#include "data/game_save.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "data/buffer_table.h"
#include "fresh_runner.h"
#include "host/frame.h"
#include "host/game_builtins.h"
#include "host/game_end.h"
#include "host/game_save_sections.h"
#include "host/room_switch.h"
#include "host/platform_builtins.h"
#include "host/startup.h"
#include "host/virtual_keys.h"
#include "instances/camera.h"
#include "instances/instance.h"
#include "instances/object_def.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "running_game.h"
#include "script/object_table.h"
#include "script/variable_names.h"
#include "support/builtin_call.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace fs = std::filesystem;

namespace {

// Two rooms with live copies: the current room 0 with two instances, room 1 with one.
class GameSaveTest : public ::testing::Test {
protected:
    GameSaveTest() : box("game", "Marrow") { box.Enter(box.bundle); }
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        Buffer_DeleteAll();
        GameSave_Reset();
        GameSave_InstallSections();
        if (g_ObjectTable != nullptr) ObjectTable_Free();
        ObjectTable_Create();
        ObjectTable_Insert(g_ObjectTable, 0, new CObjectDef(0));
        g_RoomDefinitions = {RoomDefinition{"first"}, RoomDefinition{"second"}};
        g_LiveRooms.SetLength(2);
        for (int k = 0; k < 2; ++k) g_LiveRooms.rooms[size_t(k)] = new CRoom();
        g_CurrentRoomIndex = 0;
        g_CurrentRoom = g_LiveRooms.rooms[0];
        RoomInstanceList = &g_CurrentRoom->active;
        g_PendingRoomSwitch = -1;
        g_GameState = LegacyGameState{};
        hp = Variable_FindSlotByName(nullptr, "hp");
        first = Spawn(g_LiveRooms.rooms[0], 100001, 10, 20);
        RValue_InitReal(first->GetOrCreateOwnSlot(hp), 42);
        Spawn(g_LiveRooms.rooms[0], 100002, 30, 40);
        Spawn(g_LiveRooms.rooms[1], 100003, 50, 60);
        g_LiveRooms.rooms[0]->caption = "Hall";
    }
    void TearDown() override
    {
        GameSave_Reset();
        g_LiveRooms.SetLength(0);
        Layer_AdoptPendingLayers(nullptr); // a UI layer the rooms' end parked
        g_CurrentRoom = nullptr;
        g_CurrentRoomIndex = -1;
        RoomInstanceList = nullptr;
        g_RoomDefinitions.clear();
        ObjectTable_Free();
        Buffer_DeleteAll();
        g_PendingRoomSwitch = -1;
        g_GameState = LegacyGameState{};
    }
    static CInstance* Spawn(CRoom* room, int32_t id, float x, float y)
    {
        auto* i = new CInstance(x, y, id, 0, room == g_CurrentRoom);
        RoomInstanceList_Append(&room->active, i);
        if (room == g_CurrentRoom) Instance_Register(i);
        return i;
    }
    std::string SaveFile(const char* name) const
    {
        std::ifstream in(box.dataHome + "/Marrow/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void PutSaveFile(const char* name, const std::string& bytes) const
    {
        std::ofstream(box.dataHome + "/Marrow/" + name, std::ios::binary) << bytes;
    }
    // Whether the running state is still what SetUp made, after the score was set to 5.
    void ExpectUntouched(CRoom* room, CInstance* instance) const
    {
        EXPECT_EQ(g_GameState.score, 5);
        EXPECT_EQ(g_CurrentRoom, room);
        EXPECT_EQ(Instance_FindById(100001), instance);
        EXPECT_EQ(instance->x, 10.0f);
        EXPECT_EQ(g_LiveRooms.rooms.size(), 2u);
    }

    TempSandbox box;
    int32_t hp = -1;
    CInstance* first = nullptr;
};

TEST_F(GameSaveTest, ABufferSaveComesBackWithRoomsAndInstancesAtTheNextFrame)
{
    g_GameState.score = 7;
    g_GameState.lives = 3;
    g_GameState.health = 55.5;
    g_PendingRoomSwitch = 1;
    const int32_t b = Buffer_Create(0, BUFFER_GROW, 1);
    ASSERT_TRUE(Game_SaveToBuffer(b));

    g_GameState = LegacyGameState{};
    g_PendingRoomSwitch = -1;
    first->x = 999;
    g_LiveRooms.rooms[1]->caption = "changed";
    ASSERT_TRUE(Game_QueueLoadFromBuffer(b));
    EXPECT_EQ(g_GameState.score, 0); // nothing happens before the frame applies it
    ASSERT_TRUE(Game_ApplyQueuedLoad());
    EXPECT_FALSE(Game_ApplyQueuedLoad()); // the queue is empty again

    EXPECT_EQ(g_GameState.score, 7);
    EXPECT_EQ(g_GameState.lives, 3);
    EXPECT_EQ(g_GameState.health, 55.5);
    EXPECT_EQ(g_PendingRoomSwitch, 1);
    ASSERT_NE(g_CurrentRoom, nullptr);
    EXPECT_EQ(g_CurrentRoomIndex, 0);
    EXPECT_EQ(g_CurrentRoom->caption, "Hall");
    EXPECT_EQ(g_CurrentRoom->active.count, 2);
    CInstance* back = Instance_FindById(100001);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->x, 10.0f);
    EXPECT_EQ(back->y, 20.0f);
    ASSERT_NE(back->FindOwnSlot(hp), nullptr);
    EXPECT_EQ(back->FindOwnSlot(hp)->real, 42.0);
    ASSERT_NE(g_LiveRooms.At(1), nullptr);
    EXPECT_EQ(g_LiveRooms.At(1)->active.count, 1);
    EXPECT_EQ(g_LiveRooms.At(1)->active.first->x, 50.0f);
    EXPECT_NE(Buffer_Get(b), nullptr); // the game's own buffer stays
}

// The virtual-key record, the last of a saved game: its tag, its count and 44 bytes per key.
std::string SavedKeyRecord(int32_t buffer)
{
    const IBuffer* b = Buffer_Get(buffer);
    const size_t record = 8 + size_t(kVirtualKeyCount) * 44;
    if (b == nullptr || size_t(b->cursor) < record) return std::string();
    return std::string(reinterpret_cast<const char*>(b->data) + b->cursor - record, record);
}

// A virtual key the game added is in its saved game and comes back with the load.
TEST_F(GameSaveTest, VirtualKeysTravelWithTheSave)
{
    VirtualKeys_Init();
    RValue rect[] = {{}, {}, {}, {}, {}};
    for (int i = 0; i < 5; ++i) RValue_InitReal(&rect[i], i == 4 ? 'A' : 10 * (i + 1));
    RValue key =
        TestBuiltins_Call(Platform_AddFunctions, "virtual_key_add", {rect[0], rect[1], rect[2], rect[3], rect[4]});
    const int32_t withKey = Buffer_Create(0, BUFFER_GROW, 1);
    ASSERT_TRUE(Game_SaveToBuffer(withKey));
    const std::string saved = SavedKeyRecord(withKey);
    TestBuiltins_Call(Platform_AddFunctions, "virtual_key_delete", {key});
    const int32_t without = Buffer_Create(0, BUFFER_GROW, 1);
    ASSERT_TRUE(Game_SaveToBuffer(without));
    EXPECT_NE(saved, SavedKeyRecord(without)); // the key is in the record

    ASSERT_TRUE(Game_QueueLoadFromBuffer(withKey));
    ASSERT_TRUE(Game_ApplyQueuedLoad());
    const int32_t again = Buffer_Create(0, BUFFER_GROW, 1);
    ASSERT_TRUE(Game_SaveToBuffer(again));
    EXPECT_EQ(SavedKeyRecord(again), saved); // the key came back
    VirtualKeys_Free();
}

TEST_F(GameSaveTest, AFileSaveRoundTripsAndReplacesTheOldFileWhole)
{
    g_GameState.score = 11;
    PutSaveFile("slot.sav", "old");
    ASSERT_TRUE(Game_Save("slot.sav"));
    EXPECT_NE(SaveFile("slot.sav"), "old");
    EXPECT_FALSE(fs::exists(box.dataHome + "/Marrow/slot.sav.tmp"));
    g_GameState.score = 0;
    Game_QueueLoad("slot.sav");
    ASSERT_TRUE(Game_ApplyQueuedLoad());
    EXPECT_EQ(g_GameState.score, 11);
    EXPECT_EQ(Instance_FindById(100002)->x, 30.0f);
    int32_t highest = 0;
    EXPECT_EQ(Buffer_CountLive(&highest, nullptr), 0); // the loader's buffer is freed
}

TEST_F(GameSaveTest, AShorterSaveIntoAReusedBufferLoads)
{
    // A long save first (a room caption of 200 bytes), then a short one over it from offset 0:
    // the buffer's used size stays that of the long save.
    g_LiveRooms.rooms[1]->caption = std::string(200, 'c');
    const int32_t b = Buffer_Create(0, BUFFER_GROW, 1);
    auto call = [&](const char* name) {
        RValue r = TestBuiltins_Call(Game_AddFunctions, name, {TestValue_Real(b)});
        const double d = r.real;
        RValue_Free(&r);
        return d;
    };
    ASSERT_EQ(call("game_save_buffer"), 1);
    const int32_t longUsed = Buffer_Get(b)->usedSize;
    g_LiveRooms.rooms[1]->caption = "short";
    g_GameState.score = 9;
    Buffer_Get(b)->Seek(0, 0);
    ASSERT_EQ(call("game_save_buffer"), 1);
    ASSERT_EQ(Buffer_Get(b)->usedSize, longUsed);

    g_GameState.score = 0;
    call("game_load_buffer");
    CapturedStdOut out;
    ASSERT_TRUE(Game_ApplyQueuedLoad()) << out.Text();
    EXPECT_EQ(g_GameState.score, 9);
    EXPECT_EQ(g_LiveRooms.At(1)->caption, "short");
}

TEST_F(GameSaveTest, InstancesThatTravelBetweenRoomsSurviveALoad)
{
    CInstance* ui = Spawn(g_LiveRooms.rooms[0], 100009, 5, 5);
    Layer_AddInstance(g_CurrentRoom, Layer_Create(g_CurrentRoom, 0, "hud", LAYER_KIND_UI_VIEW), ui, 0);
    ASSERT_NE(ui->instanceFlags & INSTANCE_UI_LAYER, 0u);
    const int32_t b = Buffer_Create(0, BUFFER_GROW, 1);
    RValue saved = TestBuiltins_Call(Game_AddFunctions, "game_save_buffer", {TestValue_Real(b)});
    ASSERT_EQ(saved.real, 1.0);
    ui->x = 77;
    RValue queued = TestBuiltins_Call(Game_AddFunctions, "game_load_buffer", {TestValue_Real(b)});
    RValue_Free(&queued);
    ASSERT_TRUE(Game_ApplyQueuedLoad());
    CInstance* back = Instance_FindById(100009);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->x, 77.0f) << "the carried instance keeps its running state";
    int copies = 0;
    for (CInstance* i = g_CurrentRoom->active.first; i; i = i->roomNext) copies += i->id == 100009 ? 1 : 0;
    EXPECT_EQ(copies, 1);
    EXPECT_GE(Layer_GetInstanceLayerId(g_CurrentRoom, 100009), 0) << "still on its UI layer";
}

TEST_F(GameSaveTest, DamagedSavesAreRefusedWholeAndChangeNothing)
{
    g_GameState.score = 5;
    ASSERT_TRUE(Game_Save("good.sav"));
    const std::string good = SaveFile("good.sav");
    ASSERT_GT(good.size(), 40u);
    auto withS32 = [&](size_t at, int32_t n) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &n, 4);
        return bytes;
    };
    auto withF32 = [&](size_t at, float f) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &f, 4);
        return bytes;
    };
    const float ten = 10.0f; // the first instance's x: no float before it holds 10
    const size_t firstX = good.find(std::string(reinterpret_cast<const char*>(&ten), 4));
    ASSERT_NE(firstX, std::string::npos);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 7)},
        {"cut in the header", good.substr(0, 10)},
        {"bytes left over", good + "junk"},
        {"room index past the rooms", withS32(8, 99)},
        {"unknown pending code", withS32(12, -5)},
        // The first instance's x, and its depth and angle before it.
        {"x not a number", withF32(firstX, std::nanf(""))},
        {"y infinite", withF32(firstX + 4, INFINITY)},
        {"depth not a number", withF32(firstX - 4, std::nanf(""))},
        {"depth past int32", withF32(firstX - 4, 1e30f)},
        {"angle infinite", withF32(firstX - 20, -INFINITY)},
    };
    CRoom* room = g_CurrentRoom;
    for (const auto& c : cases) {
        PutSaveFile("bad.sav", c.bytes);
        CapturedStdOut out;
        Game_QueueLoad("bad.sav");
        EXPECT_FALSE(Game_ApplyQueuedLoad()) << c.what;
        EXPECT_NE(out.Text().find("ERROR: Game load refused"), std::string::npos) << c.what;
        ExpectUntouched(room, first);
    }
    // A file that is not a save at all is passed over quietly.
    PutSaveFile("bad.sav", withS32(0, 853));
    CapturedStdOut out;
    Game_QueueLoad("bad.sav");
    EXPECT_FALSE(Game_ApplyQueuedLoad());
    EXPECT_EQ(out.Text().find("ERROR"), std::string::npos);
    ExpectUntouched(room, first);
    int32_t highest = 0;
    EXPECT_EQ(Buffer_CountLive(&highest, nullptr), 0);
    // The patched place is the first instance's x: a finite value there loads.
    PutSaveFile("bad.sav", withF32(firstX, 12.5f));
    Game_QueueLoad("bad.sav");
    ASSERT_TRUE(Game_ApplyQueuedLoad());
    ASSERT_NE(Instance_FindById(100001), nullptr);
    EXPECT_EQ(Instance_FindById(100001)->x, 12.5f);
}

TEST_F(GameSaveTest, OnlyOneLoadIsQueuedAndMissingSourcesWarn)
{
    const int32_t a = Buffer_Create(0, BUFFER_GROW, 1), b = Buffer_Create(0, BUFFER_GROW, 1);
    Game_SaveToBuffer(a);
    CapturedStdOut out;
    EXPECT_TRUE(Game_QueueLoadFromBuffer(a));
    EXPECT_FALSE(Game_QueueLoadFromBuffer(b));
    EXPECT_FALSE(Game_QueueLoadFromBuffer(77));
    Game_QueueLoad("nowhere.sav");
    Game_QueueLoad(nullptr);
    const std::string text = out.Text();
    EXPECT_NE(text.find("WARNING: Load game being ignored due to load game already queued\n"), std::string::npos);
    EXPECT_NE(text.find("WARNING: Game load failed, nowhere.sav not found\n"), std::string::npos);
    EXPECT_NE(text.find("WARNING: Game load failed, null filename passed\n"), std::string::npos);
    EXPECT_TRUE(Game_ApplyQueuedLoad());
}

// A game started as the executable starts it, its one room showing view 0 with the room's camera.
class GameSaveRunning : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
    }
    void TearDown() override
    {
        if (started) {
            g_Runner.running = false;
            Runner_EndGame();
            Runner_StopInput();
            Runner_Shutdown();
        }
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }
    ::testing::AssertionResult StartWithAView()
    {
        RunningGame game;
        RoomDesc room = RunningRoom("rm_view", {});
        room.flags = 1; // views on
        room.views.resize(1);
        room.views[0].visible = true;
        game.rooms = {room};
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        started = true;
        if (!g_Runner.running) return ::testing::AssertionFailure() << out.Text();
        Run_DoFrame();
        return ::testing::AssertionSuccess();
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

// Cameras made and moved by script come back with a load, and the room's view finds the one it
// showed at the save; one made after the save is gone (its id may be taken again by the load).
TEST_F(GameSaveRunning, CamerasTravelWithTheSaveAndTheViewsFindThemAgain)
{
    ASSERT_TRUE(StartWithAView());
    ASSERT_GE(RunningCall("view_get_camera", {0}), 0); // the room's own camera
    const double saved = RunningCall("camera_create");
    ASSERT_GE(saved, 0);
    RunningCall("camera_set_view_pos", {saved, 30, 40});
    RunningCall("camera_set_view_size", {saved, 320, 180});
    RunningCall("view_set_camera", {0, saved});
    const double buffer = RunningCall("buffer_create", {0, BUFFER_GROW, 1});
    ASSERT_EQ(RunningCall("game_save_buffer", {buffer}), 1) << out.Text();

    const double later = RunningCall("camera_create");
    ASSERT_NE(later, saved);
    RunningCall("camera_set_view_pos", {later, 77, 88});
    RunningCall("view_set_camera", {0, later});
    RunningCall("camera_destroy", {saved});
    RunningCall("game_load_buffer", {buffer});
    Run_DoFrame();

    EXPECT_EQ(RunningCall("camera_get_view_x", {saved}), 30.0);
    EXPECT_EQ(RunningCall("camera_get_view_y", {saved}), 40.0);
    EXPECT_EQ(RunningCall("camera_get_view_width", {saved}), 320.0);
    for (const CCamera* c : g_CameraManager.table)
        if (c != nullptr) EXPECT_FALSE(c->viewX == 77 && c->viewY == 88) << "camera " << c->id << " is the later one";
    EXPECT_EQ(RunningCall("view_get_camera", {0}), saved);
    EXPECT_EQ(g_CameraManager.viewCameras[1], g_CameraManager.GetCamera(int32_t(saved)));
}

} // namespace
