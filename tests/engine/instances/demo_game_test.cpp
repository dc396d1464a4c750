// The demo game's objects loaded from its data file: until rooms place
// instances, the test makes them as a room start would and runs the frames'
// Step stage, watching the event code move them.
#include "audio/dval_assets.h"
#include "audio/dval_groups.h"
#include "demo_game.h"
#include "graphics/graphics_assets.h"
#include "host/command_line.h"
#include "host/gamedata.h"
#include "host/game_header.h"
#include "host/startup.h"
#include "instance_world.h"
#include "instances/instance_create.h"
#include "instances/object_lists.h"
#include "rooms/particles.h"
#include "rooms/room.h"
#include "script/function_registry.h"
#include "script/variable_names.h"

namespace {

void Quiet(LoaderConsole, const char*) {}

class DemoGame : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        GameData_Free();
        GameHeader_Reset();
        g_RunnerOptions = RunnerOptions{};
        GameData_SetLogSink(Quiet);
        GameData_SetBuiltinRegistration(InitKRSFunctions);
        // Loading registers every builtin table: tests run before may have left some.
        Function_FreeTable();
        Function_ClearNames();
    }
    void TearDown() override
    {
        InstanceWorld::TearDown();
        GameData_SetBuiltinRegistration(nullptr);
        GameData_SetLogSink(nullptr);
        Backgrounds_Release(); // what the file's chunks made, as shut-down frees them
        Fonts_Free();
        Particles_Shutdown();
        ParticleAssets_FreeAll();
        Audio_GroupTable().Clear();
        Audio_ClearAssetTables();
        GameData_Free();
        RoomTable_Free(); // as shut-down does after the game data
    }
    std::vector<uint8_t> file;
};

std::vector<int32_t> g_steps;
void RecordStep(CInstance* self, int32_t type, int32_t subtype)
{
    if (type == EVENT_STEP && subtype == EVENT_STEP_NORMAL) g_steps.push_back(self->id);
}

TEST_F(DemoGame, InstancesMadeAtRoomStartRunTheirStepEventsEachFrame)
{
    ScriptTest_NameTablesScope names;
    file = BuildDemoGame();
    Code_Load(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(GameData_ProcessChunks(file.data(), uint32_t(file.size())));
    ASSERT_STREQ(Object_GetName(DEMO_OBJECT_WALKER), "obj_walker");
    ASSERT_EQ(Object_FindByIndex(DEMO_OBJECT_RUNNER)->parent, Object_FindByIndex(DEMO_OBJECT_WALKER));

    CInstance* walker = Instance_CreateDepth(DEMO_OBJECT_WALKER, 0, 0, 0, nullptr, nullptr);
    CInstance* runner = Instance_CreateDepth(DEMO_OBJECT_RUNNER, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(walker->x, 16.0f);
    EXPECT_EQ(runner->x, 16.0f); // the runner inherits the walker's Create

    g_steps.clear();
    ObjectLists_Build(); // as the game start does
    Perform_SetObserver(RecordStep);
    for (int frame = 0; frame < 3; ++frame) Event_DispatchStep(EVENT_STEP_NORMAL);
    Perform_SetObserver(nullptr);
    ObjectLists_Free();
    EXPECT_EQ(walker->x, 19.0f);
    EXPECT_EQ(runner->x, 22.0f);
    EXPECT_EQ(g_steps, (std::vector<int32_t>{walker->id, runner->id, walker->id, runner->id, walker->id, runner->id}));
}

} // namespace
