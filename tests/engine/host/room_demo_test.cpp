// The demo data file's two rooms: the game starts in the first, a room change
// to the second ends the first and starts the second in order, creating the
// placed instances and running their code and the room's creation code; UI
// layers come along.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_game.h"
#include "graphics/fonts.h"
#include "engine/host/demo_load_fixture.h"
#include "graphics/graphics_assets.h"
#include "graphics/image_decoders.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "host/command_line.h"
#include "host/entry.h"
#include "host/frame_body.h"
#include "host/game_end.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "host/room_switch.h"
#include "host/startup.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "instances/object_lists.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/room_order.h"
#include "script/code.h"
#include "script/function_registry.h"
#include "script/game_state.h"
#include "script/object.h"
#include "script/object_table.h"
#include "support/script_runtime.h"

namespace {

void Quiet(LoaderConsole, const char*) {}

std::vector<RunStage> g_roomDemoStages;
void RecordStage(RunStage stage) { g_roomDemoStages.push_back(stage); }

struct Performed {
    int32_t id, type, subtype;
    bool operator==(const Performed&) const = default;
};
std::vector<Performed> g_roomDemoEvents;
void RoomDemoRecordEvent(CInstance* self, int32_t type, int32_t subtype)
{
    if (type == EVENT_CREATE || type == EVENT_PRE_CREATE || (type == EVENT_OTHER && subtype >= 3 && subtype <= 5))
        g_roomDemoEvents.push_back({self->id, type, subtype});
}

// The global state as start-up's load steps make it (once): born old between
// the loading steps, else the first young collection frees the global object.
void StartGlobalState()
{
    if (g_GlobalObject != nullptr) return;
    Runtime_BeginGameLoad();
    Runtime_CreateGlobalState();
    Runtime_EndGameLoad();
}

class DemoRooms : public ::testing::Test {
protected:
    void SetUp() override { DemoLoad_Reset(Quiet); }
    void TearDown() override
    {
        Run_SetStageObserver(nullptr);
        Perform_SetObserver(nullptr);
        DemoLoad_Release();
    }
    // Writes the demo game and reads it; the script error raised, or "".
    std::string LoadDemo()
    {
        file = BuildDemoGame();
        ScriptTest_ThrowErrors();
        return ScriptTest_RaisedBy([&] {
            Code_Load(file.data(), uint32_t(file.size()));
            if (!GameData_ProcessChunks(file.data(), uint32_t(file.size()))) Code_RaiseError("the demo was refused");
        });
    }
    std::vector<uint8_t> file;
};

TEST_F(DemoRooms, GoingToTheYardEndsTheKeepThenStartsTheYardWithItsPlacedInstances)
{
    ScriptTest_NameTablesScope names;
    ASSERT_EQ(LoadDemo(), "");
    StartGlobalState();
    ASSERT_EQ(Room_GetCount(), 2);
    ASSERT_EQ(g_RoomOrder, (std::vector<int32_t>{DEMO_ROOM_KEEP, DEMO_ROOM_YARD}));

    ScriptTest_ThrowErrors();
    ASSERT_EQ(ScriptTest_RaisedBy([] { ASSERT_TRUE(Game_Start(false)); }), "");
    ASSERT_EQ(g_CurrentRoomIndex, DEMO_ROOM_KEEP);
    CInstance* keeper = Instance_FindById(DEMO_KEEP_WALKER_ID);
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(keeper->y, 48.0f);

    g_roomDemoStages.clear();
    g_roomDemoEvents.clear();
    Run_SetStageObserver(RecordStage);
    Perform_SetObserver(RoomDemoRecordEvent);
    Room_RequestGoto(DEMO_ROOM_YARD);
    ASSERT_EQ(g_PendingRoomSwitch, DEMO_ROOM_YARD);
    const std::string raised = ScriptTest_RaisedBy([] { Room_Goto(g_PendingRoomSwitch); });
    EXPECT_EQ(raised, "");

    const std::vector<RunStage> stages = {RunStage::RoomEnd,          RunStage::RoomStartNew,
                                          RunStage::InstanceCreate,   RunStage::InstanceCreate,
                                          RunStage::RoomCreationCode, RunStage::RoomStartEvent};
    EXPECT_EQ(g_roomDemoStages, stages);
    const std::vector<Performed> events = {
        {DEMO_KEEP_WALKER_ID, EVENT_OTHER, EVENT_OTHER_ROOM_END},
        {DEMO_YARD_WALKER_ID, EVENT_PRE_CREATE, 0},
        {DEMO_YARD_WALKER_ID, EVENT_CREATE, 0},
        {DEMO_YARD_RUNNER_ID, EVENT_PRE_CREATE, 0},
        {DEMO_YARD_RUNNER_ID, EVENT_CREATE, 0},
        {DEMO_YARD_WALKER_ID, EVENT_OTHER, EVENT_OTHER_ROOM_START},
        {DEMO_YARD_RUNNER_ID, EVENT_OTHER, EVENT_OTHER_ROOM_START},
    };
    EXPECT_EQ(g_roomDemoEvents, events);

    EXPECT_EQ(g_CurrentRoomIndex, DEMO_ROOM_YARD);
    EXPECT_EQ(g_CurrentRoom->width, 960);
    EXPECT_EQ(Instance_FindById(DEMO_KEEP_WALKER_ID), nullptr); // the keep is not persistent
    CInstance* walker = Instance_FindById(DEMO_YARD_WALKER_ID);
    CInstance* runner = Instance_FindById(DEMO_YARD_RUNNER_ID);
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(walker->objectIndex, DEMO_OBJECT_WALKER);
    EXPECT_EQ(runner->objectIndex, DEMO_OBJECT_RUNNER);
    EXPECT_EQ(walker->y, 96.0f);
    EXPECT_EQ(walker->x, 40.0f);                         // its creation code ran
    EXPECT_EQ(runner->y, float(DEMO_YARD_RUNNER_PRE_Y)); // its pre-creation code ran
    // The room's creation code ran with a scratch struct as self and set the global.
    const RValue* built = DVObjectBase_FindMemberByName(g_GlobalObject, DEMO_GLOBAL_NAME);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->real, double(DEMO_YARD_CODE_VALUE));
}

TEST_F(DemoRooms, AUILayerMadeInTheKeepIsStillThereInTheYard)
{
    ScriptTest_NameTablesScope names;
    ASSERT_EQ(LoadDemo(), "");
    StartGlobalState();
    ASSERT_EQ(ScriptTest_RaisedBy([] { ASSERT_TRUE(Game_Start(false)); }), "");
    CRoom* keep = g_CurrentRoom;
    // Room start put the placed walker on a layer.
    CInstance* keeper = Instance_FindById(DEMO_KEEP_WALKER_ID);
    ASSERT_NE(keeper, nullptr);
    EXPECT_NE(keeper->instanceFlags & INSTANCE_MANAGED_LAYER, 0u);
    EXPECT_NE(Layer_FindById(keep, keeper->layerId), nullptr);

    CLayer* hud = Layer_Create(keep, -50, "Hud", LAYER_KIND_UI_GUI);
    CLayerSpriteElement* icon = Layer_NewSpriteElement();
    icon->sprite_index = 3;
    const int32_t iconId = Layer_AddElement(keep, hud, icon, false);
    const int32_t hudId = hud->id;

    Room_RequestGoto(DEMO_ROOM_YARD);
    EXPECT_EQ(ScriptTest_RaisedBy([] { Room_Goto(g_PendingRoomSwitch); }), "");
    ASSERT_EQ(g_CurrentRoomIndex, DEMO_ROOM_YARD);
    EXPECT_EQ(g_CurrentRoom->width, 960); // the yard
    EXPECT_EQ(Layer_FindById(g_CurrentRoom, hudId), hud);
    EXPECT_EQ(g_CurrentRoom->firstLayer, hud); // UI layers lead the list
    CLayer* holder = nullptr;
    EXPECT_EQ(Layer_FindElementById(g_CurrentRoom, iconId, &holder), icon);
    EXPECT_EQ(holder, hud);
    EXPECT_EQ(icon->sprite_index, 3);
}

TEST_F(DemoRooms, TheKeepShowsTheWalkersSquareSpriteOverAColouredBackground)
{
    ScriptTest_NameTablesScope names;
    ImageDecoders_Install(); // as the runner's start does: pages read their size from their images
    ASSERT_EQ(LoadDemo(), "");
    EXPECT_EQ(Object_FindByIndex(DEMO_OBJECT_WALKER)->spriteIndex, DEMO_SPRITE_SQUARE);
    StartGlobalState();
    ASSERT_EQ(Sprite_Find("spr_square"), DEMO_SPRITE_SQUARE);
    const CSprite* square = Sprite_Data(DEMO_SPRITE_SQUARE);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->width * 100 + square->height, DEMO_SQUARE_SIZE * 101);
    EXPECT_EQ(square->xOrigin * 100 + square->yOrigin, DEMO_SQUARE_SIZE / 2 * 101);
    ASSERT_EQ(square->frameCount, 1);
    const TexturePageEntry* frame = square->frames[0];
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->sourceWidth * 100 + frame->sourceHeight, DEMO_SQUARE_SIZE * 101);
    const TextureTableEntry* page = GR_Texture_GetEntry(frame->texture);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->texture, nullptr); // read from the page's image
    EXPECT_EQ(page->width * 100 + page->height, DEMO_SQUARE_SIZE * 101);
    ASSERT_EQ(Font_FindByName("fnt_digits"), DEMO_FONT_DIGITS);
    const CFontKV* digits = Font_Data(DEMO_FONT_DIGITS);
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->pageEntry, frame); // the glyph atlas shares the square's page
    EXPECT_EQ(digits->GetLast(), '9');
    EXPECT_EQ(digits->lineHeight, DEMO_SQUARE_SIZE);
    EXPECT_EQ(digits->TextWidth(U"2026", 0), 4);

    ASSERT_EQ(ScriptTest_RaisedBy([] { ASSERT_TRUE(Game_Start(false)); }), "");
    CInstance* keeper = Instance_FindById(DEMO_KEEP_WALKER_ID);
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(keeper->layerId, DEMO_KEEP_INSTANCE_LAYER_ID);
    CLayer* background = Layer_FindById(g_CurrentRoom, DEMO_KEEP_BACKGROUND_LAYER_ID);
    ASSERT_NE(background, nullptr);
    ASSERT_NE(background->firstElement, nullptr);
    ASSERT_EQ(background->firstElement->Kind(), LAYER_ELEMENT_BACKGROUND);
    const LayerBackgroundData* colour = static_cast<CLayerBackgroundElement*>(background->firstElement)->settings;
    EXPECT_EQ(colour->spriteIndex, -1);
    EXPECT_EQ(colour->blend, DEMO_KEEP_BACKGROUND_COLOUR & 0xFFFFFFu);
    EXPECT_EQ(colour->alpha, 1.0f);
}

} // namespace
