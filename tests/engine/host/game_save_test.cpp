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
#include "host/startup.h"
#include "host/virtual_keys.h"
#include "instances/camera.h"
#include "instances/instance.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "running_game.h"
#include "script/builtin_variables.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace fs = std::filesystem;

namespace {

// A game-data file written by the tools, started as the executable starts it (Runner_StartUp)
// and ended as the entry loop ends it.
class GameSaveGame : public ::testing::Test {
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
    ::testing::AssertionResult Start(RunningGame& game)
    {
        game.header.projectName = "Marrow"; // the save area: dataHome/Marrow
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        started = true;
        if (!g_Runner.running) return ::testing::AssertionFailure() << out.Text();
        return ::testing::AssertionSuccess();
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

// self.<name> = value for a builtin variable, as a script's assignment writes it.
void GameSaveAssign(CInstance* self, const char* name, RValue value)
{
    const int32_t index = Variable_BuiltIn_Find(name);
    ASSERT_GE(index, 0) << name;
    ASSERT_TRUE(g_BuiltinVariables[index].writable) << name;
    g_BuiltinVariables[index].setter(self, int32_t(0x80000000u), &value);
    RValue_Free(&value);
}

// Room 0 "first" (caption "Hall") with two placed instances, the first given hp = 42 by its
// creation code, and the persistent room 1 with one; the game enters room 1 and comes back, so
// both rooms have live copies while room 0 runs.
class GameSaveTest : public GameSaveGame {
protected:
    void SetUp() override
    {
        GameSaveGame::SetUp();
        RunningGame game;
        game.header.lastInstanceId = 100003;
        const int32_t hpCode = game.Code(RunningCode{}.Set("hp", 42));
        game.objects = {RunningObject("obj_thing", {})};
        RoomDesc hall = RunningRoom("first", {{10, 20, 0, 100001}, {30, 40, 0, 100002}});
        hall.caption = "Hall";
        hall.placed[0].creationCode = hpCode;
        RoomDesc second = RunningRoom("second", {{50, 60, 0, 100003}});
        second.persistent = true;
        game.rooms = {hall, second};
        ASSERT_TRUE(Start(game));
        RunningCall("room_goto", {1});
        Run_DoFrame();
        ASSERT_EQ(g_CurrentRoomIndex, 1);
        RunningCall("room_goto", {0});
        Run_DoFrame();
        ASSERT_EQ(g_CurrentRoomIndex, 0);
        ASSERT_NE(g_LiveRooms.At(1), nullptr);
        first = Instance_FindById(100001);
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(RunningMember(first, "hp"), 42);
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
    static int32_t NewBuffer() { return int32_t(RunningCall("buffer_create", {0, BUFFER_GROW, 1})); }

    CInstance* first = nullptr;
};

TEST_F(GameSaveTest, ABufferSaveComesBackWithRoomsAndInstancesAtTheNextFrame)
{
    GameSaveAssign(first, "score", TestValue_Real(7));
    GameSaveAssign(first, "lives", TestValue_Real(3));
    GameSaveAssign(first, "health", TestValue_Real(55.5));
    RunningCall("room_goto", {1});
    const int32_t b = NewBuffer();
    ASSERT_EQ(RunningCall("game_save_buffer", {double(b)}), 1) << out.Text();

    GameSaveAssign(first, "score", TestValue_Real(0));
    GameSaveAssign(first, "x", TestValue_Real(999));
    GameSaveAssign(first, "room_caption", TestValue_String("changed"));
    RunningCall("room_goto", {0}); // another change asked for since
    ASSERT_EQ(g_PendingRoomSwitch, 0);
    RunningCall("game_load_buffer", {double(b)});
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
    EXPECT_EQ(RunningMember(back, "hp"), 42.0);
    ASSERT_NE(g_LiveRooms.At(1), nullptr);
    EXPECT_EQ(g_LiveRooms.At(1)->active.count, 1);
    EXPECT_EQ(g_LiveRooms.At(1)->active.first->x, 50.0f);
    EXPECT_NE(Buffer_Get(b), nullptr); // the game's own buffer stays

    // The pending change the save held is taken at the end of the next frame; the room's live
    // copy from the save holds its instance.
    Run_DoFrame();
    EXPECT_EQ(g_CurrentRoomIndex, 1);
    ASSERT_NE(Instance_FindById(100003), nullptr);
    EXPECT_EQ(Instance_FindById(100003)->y, 60.0f);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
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
    const double key = RunningCall("virtual_key_add", {10, 20, 30, 40, 'A'});
    ASSERT_GE(key, 0);
    const int32_t withKey = NewBuffer();
    ASSERT_EQ(RunningCall("game_save_buffer", {double(withKey)}), 1);
    const std::string saved = SavedKeyRecord(withKey);
    RunningCall("virtual_key_delete", {key});
    const int32_t without = NewBuffer();
    ASSERT_EQ(RunningCall("game_save_buffer", {double(without)}), 1);
    EXPECT_NE(saved, SavedKeyRecord(without)); // the key is in the record

    RunningCall("game_load_buffer", {double(withKey)});
    Run_DoFrame();
    const int32_t again = NewBuffer();
    ASSERT_EQ(RunningCall("game_save_buffer", {double(again)}), 1);
    EXPECT_EQ(SavedKeyRecord(again), saved); // the key came back
}

TEST_F(GameSaveTest, AFileSaveRoundTripsAndReplacesTheOldFileWhole)
{
    GameSaveAssign(first, "score", TestValue_Real(11));
    PutSaveFile("slot.sav", "old");
    ASSERT_TRUE(Game_Save("slot.sav"));
    EXPECT_NE(SaveFile("slot.sav"), "old");
    EXPECT_FALSE(fs::exists(box.dataHome + "/Marrow/slot.sav.tmp"));
    GameSaveAssign(first, "score", TestValue_Real(0));
    int32_t highest = 0;
    const int32_t buffersBefore = Buffer_CountLive(&highest, nullptr);
    Game_QueueLoad("slot.sav");
    ASSERT_TRUE(Game_ApplyQueuedLoad());
    EXPECT_EQ(g_GameState.score, 11);
    EXPECT_EQ(Instance_FindById(100002)->x, 30.0f);
    EXPECT_EQ(Buffer_CountLive(&highest, nullptr), buffersBefore); // the loader's buffer is freed
}

TEST_F(GameSaveTest, AShorterSaveIntoAReusedBufferLoads)
{
    // A long save first (a room caption of 200 bytes), then a short one over it from offset 0:
    // the buffer's used size stays that of the long save.
    GameSaveAssign(first, "room_caption", TestValue_String(std::string(200, 'c').c_str()));
    const int32_t b = NewBuffer();
    ASSERT_EQ(RunningCall("game_save_buffer", {double(b)}), 1);
    const int32_t longUsed = Buffer_Get(b)->usedSize;
    GameSaveAssign(first, "room_caption", TestValue_String("short"));
    GameSaveAssign(first, "score", TestValue_Real(9));
    RunningCall("buffer_seek", {double(b), 0, 0});
    ASSERT_EQ(RunningCall("game_save_buffer", {double(b)}), 1);
    ASSERT_EQ(Buffer_Get(b)->usedSize, longUsed);

    GameSaveAssign(first, "score", TestValue_Real(0));
    GameSaveAssign(first, "room_caption", TestValue_String("other"));
    RunningCall("game_load_buffer", {double(b)});
    ASSERT_TRUE(Game_ApplyQueuedLoad()) << out.Text();
    EXPECT_EQ(g_GameState.score, 9);
    EXPECT_EQ(g_CurrentRoom->caption, "short");
}

TEST_F(GameSaveTest, InstancesThatTravelBetweenRoomsSurviveALoad)
{
    const double made = RunningCall("instance_create_depth", {5, 5, 0, 0});
    CInstance* ui = Instance_FindById(int32_t(made));
    ASSERT_NE(ui, nullptr);
    // No game file here brings a UI layer: the layer code makes one as the UI-layer data would.
    Layer_RemoveInstance(g_CurrentRoom, ui);
    Layer_AddInstance(g_CurrentRoom, Layer_Create(g_CurrentRoom, 0, "hud", LAYER_KIND_UI_VIEW), ui, 0);
    ASSERT_NE(ui->instanceFlags & INSTANCE_UI_LAYER, 0u);
    const int32_t b = NewBuffer();
    ASSERT_EQ(RunningCall("game_save_buffer", {double(b)}), 1);
    GameSaveAssign(ui, "x", TestValue_Real(77));
    RunningCall("game_load_buffer", {double(b)});
    Run_DoFrame();
    CInstance* back = Instance_FindById(ui->id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->x, 77.0f) << "the carried instance keeps its running state";
    int copies = 0;
    for (CInstance* i = g_CurrentRoom->active.first; i; i = i->roomNext) copies += i->id == back->id ? 1 : 0;
    EXPECT_EQ(copies, 1);
    EXPECT_GE(Layer_GetInstanceLayerId(g_CurrentRoom, back->id), 0) << "still on its UI layer";
}

TEST_F(GameSaveTest, DamagedSavesAreRefusedWholeAndChangeNothing)
{
    GameSaveAssign(first, "score", TestValue_Real(5));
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
    int32_t highest = 0;
    const int32_t buffers = Buffer_CountLive(&highest, nullptr);
    for (const auto& c : cases) {
        PutSaveFile("bad.sav", c.bytes);
        const size_t mark = out.Text().size();
        Game_QueueLoad("bad.sav");
        EXPECT_FALSE(Game_ApplyQueuedLoad()) << c.what;
        EXPECT_NE(out.Text().find("ERROR: Game load refused", mark), std::string::npos) << c.what;
        ExpectUntouched(room, first);
    }
    // A file that is not a save at all is passed over quietly.
    PutSaveFile("bad.sav", withS32(0, 853));
    const size_t mark = out.Text().size();
    Game_QueueLoad("bad.sav");
    EXPECT_FALSE(Game_ApplyQueuedLoad());
    EXPECT_EQ(out.Text().find("ERROR", mark), std::string::npos);
    ExpectUntouched(room, first);
    EXPECT_EQ(Buffer_CountLive(&highest, nullptr), buffers);
    // The patched place is the first instance's x: a finite value there loads.
    PutSaveFile("bad.sav", withF32(firstX, 12.5f));
    Game_QueueLoad("bad.sav");
    ASSERT_TRUE(Game_ApplyQueuedLoad());
    ASSERT_NE(Instance_FindById(100001), nullptr);
    EXPECT_EQ(Instance_FindById(100001)->x, 12.5f);
}

TEST_F(GameSaveTest, OnlyOneLoadIsQueuedAndMissingSourcesWarn)
{
    const int32_t a = NewBuffer(), b = NewBuffer();
    ASSERT_EQ(RunningCall("game_save_buffer", {double(a)}), 1);
    const size_t mark = out.Text().size();
    EXPECT_TRUE(Game_QueueLoadFromBuffer(a));
    EXPECT_FALSE(Game_QueueLoadFromBuffer(b));
    EXPECT_FALSE(Game_QueueLoadFromBuffer(77));
    Game_QueueLoad("nowhere.sav");
    Game_QueueLoad(nullptr);
    const std::string text = out.Text().substr(mark);
    EXPECT_NE(text.find("WARNING: Load game being ignored due to load game already queued\n"), std::string::npos);
    EXPECT_NE(text.find("WARNING: Game load failed, nowhere.sav not found\n"), std::string::npos);
    EXPECT_NE(text.find("WARNING: Game load failed, null filename passed\n"), std::string::npos);
    EXPECT_TRUE(Game_ApplyQueuedLoad());
}

// A game started as the executable starts it, its one room showing view 0 with the room's camera.
class GameSaveRunning : public GameSaveGame {
protected:
    ::testing::AssertionResult StartWithAView()
    {
        RunningGame game;
        RoomDesc room = RunningRoom("rm_view", {});
        room.flags = 1; // views on
        room.views.resize(1);
        room.views[0].visible = true;
        game.rooms = {room};
        ::testing::AssertionResult started = Start(game);
        if (started) Run_DoFrame();
        return started;
    }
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
    for (const CCamera* c : g_CameraManager.table) {
        if (c == nullptr) continue;
        EXPECT_FALSE(c->viewX == 77 && c->viewY == 88) << "camera " << c->id << " is the later one";
    }
    EXPECT_EQ(RunningCall("view_get_camera", {0}), saved);
    EXPECT_EQ(g_CameraManager.viewCameras[1], g_CameraManager.GetCamera(int32_t(saved)));
}

} // namespace
