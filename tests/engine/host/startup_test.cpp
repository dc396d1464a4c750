#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bytecode_assembler.h"
#include "gamedata_writer.h"
#include "gamedata_writer_rooms.h"
#include "fresh_runner.h"
#include "gamedata_writer_vari.h"
#include "gamedata_writer_rooms.h"
#include "host/command_line.h"
#include "platform/console.h"
#include "host/entry.h"
#include "host/game_end.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "host/startup.h"
#include "data/buffer_table.h"
#include "data/sandbox.h"
#include "support/builtin_call.h"
#include "host/window.h"
#include "platform/process.h"
#include "platform/window.h"
#include "render/display.h"
#include "render/shaders.h"
#include "rooms/layer_runtime.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/target_room.h"
#include "running_game.h"
#include "script/code.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/object.h"
#include "script/object_table.h"
#include "script/array.h"
#include "script/string.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace {

std::vector<uint8_t> Game(float speed)
{
    GameDataWriter w;
    HeaderDesc header;
    header.windowWidth = 320;
    header.windowHeight = 200;
    header.roomOrder = {0};
    header.gameSpeed = speed;
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    return w.Build();
}

// A bytecode game whose global initialisation sets global.answer = 42.
std::vector<uint8_t> GameWithGlobalInit()
{
    GameDataWriter w;
    HeaderDesc header;
    header.roomOrder = {0};
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    BytecodeAssembler init;
    init.PushDouble(42);
    const int32_t popAt = init.Here();
    init.Pop(BT_VARIABLE, BT_DOUBLE, INSTANCE_GLOBAL, BytecodeAssembler::VarRef(0)).Exit();
    const std::vector<FilePlace> code = WriteCode(w, {init.Entry("global_init")}, true);
    VariablesDesc variables;
    variables.declaredCount = 1;
    variables.variables = {{"answer", -1, -1, {FilePlace{code[0].chunk, code[0].offset + uint32_t(popAt)}}}};
    WriteVariables(w, variables);
    WriteIdList(w, "GLOB", {0});
    return w.Build();
}

class StartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
    }
    void TearDown() override
    {
        Console_SetTraceEnabled(false);
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }

    std::string Write(const std::vector<uint8_t>& bytes) { return WriteGameFile(box.bundle + "/game.win", bytes); }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
};

TEST_F(StartUp, RunsTheGameFramesAtItsSpeedAndEndsOnClose)
{
    Runner_SetGameDataPath(Write(Game(30)));
    CapturedStdOut out;
    Console_SetTraceEnabled(true);
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running);
    EXPECT_EQ(g_CurrentRoomIndex, 0);
    // Made at the header's 320 x 200, then fitted to the first room (no views: its size).
    ASSERT_NE(g_CurrentRoom, nullptr);
    EXPECT_EQ(Window_Width(), g_CurrentRoom->width);
    EXPECT_EQ(Window_Height(), g_CurrentRoom->height);
    EXPECT_EQ(Timing_GetGameSpeed(&g_FrameClock), 30.0);

    // The step labels in their order, the builtin groups among them.
    const std::string text = out.Text();
    size_t at = 0;
    for (const char* step :
         {"Create Error Form\n", "Get Resolution\n", "Game..Math..Graphic..File..", "Dravin..Multiplayer..Fini\n",
          "Create Window\n", "Init Graphics\n", "IO Init\n", "Splash!\n", "VM Init\n", "Do The Work\n",
          "Variable_Global_Init()\n", "PrepareGame()\n", "Run_Start\n", "Entering main loop.\n"}) {
        const size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << step;
        at = found;
    }
    // No other line lands inside the builtin group labels.
    const size_t groups = text.find("Game..Math..");
    EXPECT_EQ(text.find('\n', groups), text.find("Fini\n", groups) + 4) << text.substr(groups, 400);

    int frames = 0;
    while (g_Runner.running && frames < 100) {
        Run_DoFrame();
        if (++frames == 3) Window_RequestClose();
        ProcessMessages();
    }
    EXPECT_EQ(frames, 3);
    EXPECT_NE(out.Text().find("###game_end###254\n"), std::string::npos);
    EXPECT_GE(g_FrameStats.lastWait, 1000000 / 30 - 100);

    Runner_EndGame();
    EXPECT_EQ(g_CurrentRoom, nullptr);
    Runner_StopInput();
    Runner_Shutdown();
    EXPECT_EQ(Window_Main(), nullptr);
    EXPECT_EQ(g_BuiltinCount, 0);
}

// Ctrl+C before the first step: the run ends at the next step boundary, as a close ends a running
// game, and the game is never started.
TEST_F(StartUp, ACloseBeforeTheFirstStepEndsTheRunUnstarted)
{
    Runner_SetGameDataPath(Write(Game(30)));
    CapturedStdOut out;
    Window_InstallCloseSignals(); // as the entry does first thing
    std::raise(SIGINT);
    Runner_StartUp();
    EXPECT_FALSE(g_Runner.running);
    EXPECT_TRUE(g_Runner.quitReceived);
    EXPECT_FALSE(Window_CloseRequested()); // taken, not left for the next run
    const std::string text = out.Text();
    size_t ends = 0;
    for (size_t at = text.find("###game_end###254\n"); at != std::string::npos;
         at = text.find("###game_end###254\n", at + 1))
        ++ends;
    EXPECT_EQ(ends, 1u) << text;
    EXPECT_EQ(text.find("Entering main loop"), std::string::npos) << text;
    EXPECT_EQ(g_CurrentRoom, nullptr);
    Runner_EndGame();
    Runner_StopInput();
    Runner_Shutdown();
    g_Runner.quitReceived = false;
}

// A game of the given window size and flags, with one room or none.
std::vector<uint8_t> WindowGame(int32_t width, int32_t height, uint32_t flag, bool withRoom)
{
    GameDataWriter w;
    HeaderDesc header;
    header.windowWidth = width;
    header.windowHeight = height;
    header.windowFlags |= flag;
    header.roomOrder = {0};
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    if (withRoom) {
        RoomDesc room;
        room.name = "room0";
        WriteRooms(w, {room});
    }
    return w.Build();
}

// Ends a game started by Runner_StartUp as closing its window does.
void EndRunningGame()
{
    g_Runner.running = false;
    Runner_EndGame();
    Runner_StopInput();
    Runner_Shutdown();
}

// The first room's size is fitted to the screen as the window's first size was: a 1280 x 720 screen
// leaves room for the frame under the default room's 720 rows.
TEST_F(StartUp, TheWindowFittedToTheFirstRoomStaysOnTheScreen)
{
    Window_Headless().SetScreenSize(1280, 720);
    Runner_SetGameDataPath(Write(Game(30)));
    CapturedStdOut out;
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running);
    ASSERT_NE(g_CurrentRoom, nullptr);
    ASSERT_GT(g_CurrentRoom->height, 720 - 31); // taller than the screen leaves room for
    Run_DoFrame();
    EXPECT_LE(Window_Width(), 1280);
    EXPECT_LE(Window_Height(), 720 - Window_Headless().FrameAllowance(kStyleWindowedFixed));
    EndRunningGame();
    Window_Headless().SetScreenSize(1920, 1080);
}

RValue StartUpCall(const char* name, std::vector<RValue> args)
{
    RValue result;
    RValue_InitUndefined(&result);
    const int32_t id = Function_FindBuiltin(name);
    EXPECT_GE(id, 0) << name;
    if (id >= 0) g_BuiltinTable[id].function(result, nullptr, nullptr, int32_t(args.size()), args.data());
    return result;
}

// A keep-aspect game whose 640 x 480 room is shown in a 1280 x 720 window: the frame is letterboxed
// and the application's position (what the mouse maps through) is that box.
TEST_F(StartUp, TheKeepAspectLetterboxIsTheApplicationsPosition)
{
    Runner_SetGameDataPath(Write(WindowGame(640, 480, kWindowKeepAspect, true)));
    CapturedStdOut out;
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running);
    Run_DoFrame();
    RValue size[] = {{}, {}};
    RValue_InitReal(&size[0], 1280);
    RValue_InitReal(&size[1], 720);
    StartUpCall("window_set_size", {size[0], size[1]});
    Run_DoFrame();
    Run_DoFrame();
    RValue position = StartUpCall("application_get_position", {});
    ASSERT_EQ(position.Kind(), VALUE_ARRAY);
    std::vector<double> box;
    for (int32_t i = 0; i < position.arr->length; ++i) box.push_back(position.arr->elements[i].real);
    RValue_Free(&position);
    EXPECT_EQ(box, (std::vector<double>{160, 0, 1120, 720}));
    EndRunningGame();
}

// After the game sized the window once, the user's resizes of a resizable window count again.
TEST_F(StartUp, AUserResizeCountsAgainOnceTheGamesSizeIsApplied)
{
    Runner_SetGameDataPath(Write(WindowGame(320, 200, kWindowResizable, false)));
    CapturedStdOut out;
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running);
    RValue size[] = {{}, {}};
    RValue_InitReal(&size[0], 400);
    RValue_InitReal(&size[1], 300);
    StartUpCall("window_set_size", {size[0], size[1]});
    Run_DoFrame();
    Run_DoFrame();
    Window_Headless().ScriptMessage(WM_SIZE, SIZE_RESTORED, MakeLParam(500, 350));
    ProcessMessages();
    EXPECT_EQ(Window_State().requestedWidth, 500);
    EXPECT_EQ(Window_State().requestedHeight, 350);
    EndRunningGame();
}

TEST_F(StartUp, GlobalInitScriptRunsOnTheGlobalStateTheLoaderMade)
{
    Runner_SetGameDataPath(Write(GameWithGlobalInit()));
    CapturedStdOut out;
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running);

    ASSERT_NE(g_GlobalObject, nullptr);
    ASSERT_NE(g_ObjectTable, nullptr);
    EXPECT_TRUE(GCThread_IsRunning());
    const RValue* container = DVObjectBase_FindMemberByName(g_GlobalObject, "@@ObjectContainer@@");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->obj, g_RootContainer);
    // Made while the game data loaded: the oldest generation. Made since: the youngest.
    EXPECT_EQ(g_GlobalObject->generation, 4);
    EXPECT_EQ(g_RootContainer->generation, 4);
    EXPECT_EQ(GC_GetAllocationGeneration(), 0);
    EXPECT_EQ(DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT)->generation, 0);

    // The global is still there after frames and a full collection: the global object is the root.
    for (int frame = 0; frame < 3; ++frame) Run_DoFrame();
    GC_CollectAll();
    const RValue* answer = DVObjectBase_FindMemberByName(g_GlobalObject, "answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->Kind(), VALUE_REAL);
    EXPECT_EQ(answer->real, 42.0);
    EXPECT_EQ(out.Text().find("ERROR"), std::string::npos) << out.Text();

    Runner_EndGame();
    Runner_StopInput();
    Runner_Shutdown();
    EXPECT_EQ(g_GlobalObject, nullptr);
    EXPECT_EQ(g_ObjectTable, nullptr);
    EXPECT_FALSE(GCThread_IsRunning());
}

TEST_F(StartUp, ShutDownWritesOpenTextFilesAndDeletesEveryBuffer)
{
    Runner_SetGameDataPath(Write(Game(30)));
    CapturedStdOut out;
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running);
    auto call = [](const char* name, std::vector<RValue> args) {
        RValue r = TestBuiltins_CallTakingStrings(
            +[] {}, name, std::move(args));
        const double d = r.Kind() == VALUE_REF ? double(RefPayload_Index(r.bits)) : r.real;
        RValue_Free(&r);
        return d;
    };
    const double file = call("file_text_open_write", {TestValue_String("left_open.txt")});
    ASSERT_GE(file, 1);
    call("file_text_write_string", {TestValue_Real(file), TestValue_String("kept at exit")});
    call("buffer_create", {TestValue_Real(64), TestValue_Real(1), TestValue_Real(1)});
    ASSERT_EQ(Buffer_CountLive(nullptr, nullptr), 1);
    char path[2048];
    ASSERT_EQ(LoadSave_ResolveWritePath(path, sizeof path, "left_open.txt"), 0);

    Runner_EndGame();
    Runner_StopInput();
    Runner_Shutdown();
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept at exit");
    EXPECT_EQ(Buffer_CountLive(nullptr, nullptr), 0);
}

// The loader stores each room's layers; shut-down frees them with the room table.
TEST_F(StartUp, ShutdownFreesTheRoomsAndTheirStoredLayers)
{
    GameDataWriter w;
    HeaderDesc header;
    header.roomOrder = {0};
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    RoomDesc room;
    room.name = "room_first";
    RoomLayerDesc layer;
    layer.name = "Instances";
    layer.type = 2;
    room.layers = {layer};
    WriteRooms(w, {room});
    Runner_SetGameDataPath(Write(w.Build()));
    CapturedStdOut out;
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running);
    ASSERT_EQ(Room_GetCount(), 1);
    ASSERT_NE(Room_StoredLayers(0), nullptr);
    EXPECT_NE(FirstRoomLayer(Room_StoredLayers(0)), nullptr);

    Runner_EndGame();
    Runner_Shutdown();
    Runner_StopInput();
    EXPECT_EQ(Room_GetCount(), 0);
    EXPECT_EQ(Room_StoredLayers(0), nullptr);
}

// Shut-down also frees the UI layers the game's end parked (with the elements of the instances
// on them), the creation code of the rooms and their placed instances, and the shader records.
TEST_F(StartUp, ShutdownFreesParkedUiLayersCreationCodeAndShaders)
{
    RunningGame game;
    const int32_t creation = game.Code(RunningCode{}.Set("made", 1));
    game.objects = {RunningObject("obj_hud", {})};
    RoomDesc room = RunningRoom("rm_only", {{0, 0, 0, 100001}});
    room.placed[0].creationCode = creation;
    game.rooms = {room};
    ShaderDesc shader;
    shader.name = "sh_plain";
    shader.vertex.code = "#version 330\nvoid main() {}\n";
    shader.pixel.code = "#version 330\nout vec4 c;\nvoid main() { c = vec4(1); }\n";
    shader.attributes = {"in_Position"};
    game.shaders = {shader};
    Runner_SetGameDataPath(Write(game.Build()));
    CapturedStdOut out;
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running) << out.Text();
    CInstance* hud = Instance_FindById(100001);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(RunningMember(hud, "made"), 1);
    // No game file here brings a UI layer: the layer code makes one as the UI-layer data would.
    Layer_RemoveInstance(g_CurrentRoom, hud);
    Layer_AddInstance(g_CurrentRoom, Layer_Create(g_CurrentRoom, 0, "hud", LAYER_KIND_UI_VIEW), hud, 0);
    ASSERT_EQ(Shader_Count(), 1);
    ASSERT_GT(Code_TableCount(), 0);

    Runner_EndGame();
    EXPECT_EQ(Layer_PendingLayerCount(), 1) << "the game's end parks the UI layer";
    Runner_StopInput();
    Runner_Shutdown();
    EXPECT_EQ(Layer_PendingLayerCount(), 0);
    EXPECT_EQ(Code_TableCount(), 0);
    EXPECT_EQ(Shader_Count(), 0);
}

// Each pass is a life of the runtime in the same process, as after a relaunch.
TEST_F(StartUp, SplashShowsFiveFramesOnlyWhenThereIsOneAndNotHeadless)
{
    Runner_SetGameDataPath(Write(Game(60)));
    CapturedStdOut out;
    const struct {
        bool image;
        bool headless;
        int64_t frames;
    } cases[] = {{false, false, 0}, {true, true, 0}, {true, false, 5}};
    int32_t firstId = -1;
    for (const auto& c : cases) {
        if (c.image) std::ofstream(box.bundle + "/splash.png") << "png";
        g_RunnerOptions.headless = c.headless;
        const int64_t before = Display_PresentedFrames();
        Runner_StartUp();
        EXPECT_EQ(Display_PresentedFrames() - before, c.frames) << c.image << c.headless;
        // Every pass registers the builtins again under the same identifiers.
        int32_t id = -1;
        EXPECT_TRUE(Function_Find("ini_open", &id));
        if (firstId < 0) firstId = id;
        EXPECT_EQ(id, firstId);
        Runner_EndGame();
        Runner_Shutdown();
        Runner_StopInput(); // as the end of a run does: the gamepad slots go
        Runner_InitGameState();
    }
}

TEST_F(StartUp, MissingGameNeverRuns)
{
    Runner_SetGameDataPath(box.bundle + "/missing.win");
    CapturedStdOut out;
    Runner_StartUp();
    EXPECT_FALSE(g_Runner.running);
    EXPECT_EQ(g_ExitCode, 1);
    g_ExitCode = 0;
    Runner_Shutdown();
}

TEST_F(StartUp, GameStateStartsAtItsLegacyDefaults)
{
    g_GameState.score = 12;
    Runner_InitGameState();
    ASSERT_NE(g_Captions.score, nullptr);
    EXPECT_STREQ(g_Captions.score->Text(), "Score: '");
    EXPECT_STREQ(g_Captions.lives->Text(), "Lives: ");
    EXPECT_STREQ(g_Captions.health->Text(), "Health: ");
    EXPECT_EQ(g_GameState.score, 0);
    EXPECT_EQ(g_GameState.lives, -1);
    EXPECT_EQ(g_GameState.health, 100.0);
    EXPECT_TRUE(g_GameState.showScore);
}

} // namespace

TEST(BuiltinRegistration, EveryNameIsRegisteredOnceAndTheValueTableIsContiguous)
{
    Function_FreeTable();
    Function_ClearNames();
    {
        ErrorProbeScope probe;
        InitKRSFunctions();
        EXPECT_FALSE(probe.Failed());
    }
    for (int32_t i = 0; i < g_BuiltinCount; ++i) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(g_BuiltinTable[i].name, &id) && id == i) << g_BuiltinTable[i].name;
    }
    int32_t first = -1, last = -1;
    ASSERT_TRUE(Function_Find("is_bool", &first) && Function_Find("weak_ref_any_alive", &last));
    EXPECT_EQ(last - first, 179);
    Function_FreeTable();
    Function_ClearNames();
}
