// The room builtins on the stored room table: rooms added, duplicated and
// assigned; sizes, persistence, views and placed instances changed; missing
// rooms, empty slots and view indices outside the eight views.
#include <gtest/gtest.h>

#include <string>

#include "instances/camera.h"
#include "instances/instance_ids.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/room_builtins.h"
#include "rooms/target_room.h"
#include "script/conversions.h"
#include "script/object.h"
#include "rooms/room_order.h"
#include "script/array.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

RValue Room(int32_t index)
{
    RValue v;
    RValue_InitRef(&v, REFTYPE_ROOM, uint32_t(index));
    return v;
}
RValue RoomNum(double d) { return TestValue_Real(d); }
RValue Call(const char* name, std::vector<RValue> args) { return TestBuiltins_Call(Room_AddFunctions, name, args); }

class RoomBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        g_RoomDefinitions.assign(3, RoomDefinition{});
        g_RoomDefinitions[0].name = "rm_a";
        g_RoomDefinitions[1].present = false; // a hole
        g_RoomDefinitions[2].name = "rm_c";
        g_RoomDefinitions[2].views[1].cameraId = 4;
        g_RoomOrder = {0, 2};
        savedNextId = Instance_NextId;
        Instance_NextId = 500;
    }
    void TearDown() override
    {
        RoomTable_Free();
        g_RoomOrder.clear();
        Instance_NextId = savedNextId;
    }
    int32_t savedNextId = 0;
};

TEST_F(RoomBuiltins, AddDuplicateAndAssignWorkOnTheTable)
{
    RValue added = Call("room_add", {});
    EXPECT_EQ(added.Kind(), VALUE_REF);
    EXPECT_EQ(RefPayload_Index(added.bits), 3);
    EXPECT_EQ(Room_GetName(3), std::string("__newroom3"));
    RValue second = Call("room_add", {});
    EXPECT_EQ(RefPayload_Index(second.bits), 4);
    EXPECT_EQ(Room_GetName(4), std::string("__newroom4"));

    g_RoomDefinitions[2].width = 777;
    RValue copy = Call("room_duplicate", {Room(2)});
    ASSERT_EQ(RefPayload_Index(copy.bits), 5);
    EXPECT_EQ(Room_Data(5)->width, 777);
    EXPECT_EQ(Room_GetName(5), std::string("__newroom5"));
    RValue none = Call("room_duplicate", {Room(1)}); // the hole
    EXPECT_EQ(uint32_t(RefPayload_Index(none.bits)), 0xFFFFFFFFu);

    Call("room_assign", {Room(0), Room(2)});
    EXPECT_EQ(Room_Data(0)->width, 777);
    EXPECT_EQ(Room_GetName(0), std::string("rm_a")); // the name stays
    EXPECT_EQ(ScriptTest_RaisedBy([] { Call("room_assign", {Room(1), Room(0)}); }), "Error assigning a room.");
}

TEST_F(RoomBuiltins, SettersViewsAndPlacedInstances)
{
    Call("room_set_width", {Room(2), RoomNum(300)});
    Call("room_set_height", {Room(2), RoomNum(200)});
    Call("room_set_persistent", {Room(2), RoomNum(1)});
    Call("room_set_view_enabled", {Room(2), RoomNum(1)});
    const RoomDefinition* r = Room_Data(2);
    EXPECT_EQ(r->width, 300);
    EXPECT_EQ(r->height, 200);
    EXPECT_TRUE(r->persistent);
    EXPECT_TRUE(r->viewsEnabled);
    Call("room_set_width", {Room(1), RoomNum(300)}); // an empty slot: nothing happens

    EXPECT_EQ(Call("room_get_camera", {Room(2), RoomNum(1)}).real, 4.0);
    EXPECT_EQ(Call("room_get_camera", {Room(2), RoomNum(8)}).real, -1.0);
    Call("room_set_camera", {Room(2), RoomNum(7), RoomNum(9)});
    EXPECT_EQ(r->views[7].cameraId, 9);

    Call("room_set_viewport", {Room(2), RoomNum(3), RoomNum(1), RoomNum(10), RoomNum(20), RoomNum(300), RoomNum(150)});
    RValue port = Call("room_get_viewport", {Room(2), RoomNum(3)});
    ASSERT_EQ(port.Kind(), VALUE_ARRAY);
    ASSERT_EQ(port.arr->length, 5);
    const double expected[5] = {1, 10, 20, 300, 150};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(port.arr->elements[i].real, expected[i]);
    RValue_Free(&port);
    RValue missing = Call("room_get_viewport", {Room(2), RoomNum(-1)});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(missing.arr->elements[i].real, 0.0);
    RValue_Free(&missing);

    // A placed instance takes the next id; before the game starts, the first
    // room of the order also lists it in its creation order.
    RValue id = Call("room_instance_add", {Room(0), RoomNum(10.7), RoomNum(-3.2), RoomNum(2)});
    EXPECT_EQ(RefPayload_Index(id.bits), 501);
    ASSERT_EQ(Room_Data(0)->placed.size(), 1u);
    EXPECT_EQ(Room_Data(0)->placed[0].x, 10);
    EXPECT_EQ(Room_Data(0)->placed[0].y, -3);
    EXPECT_EQ(Room_Data(0)->placedIds, (std::vector<int32_t>{501}));
    Call("room_instance_add", {Room(2), RoomNum(0), RoomNum(0), RoomNum(1)});
    EXPECT_TRUE(Room_Data(2)->placedIds.empty());
    EXPECT_EQ(int32_t(RefPayload_Index(Call("room_instance_add", {Room(1), RoomNum(0), RoomNum(0), RoomNum(1)}).bits)),
              -1);
    Call("room_instance_clear", {Room(0)});
    EXPECT_TRUE(Room_Data(0)->placed.empty());
}

TEST_F(RoomBuiltins, ExistsAndNameTakeAnyIndexQuietly)
{
    EXPECT_EQ(Call("room_exists", {Room(0)}).real, 1.0);
    EXPECT_EQ(Call("room_exists", {Room(1)}).real, 0.0);
    EXPECT_EQ(Call("room_exists", {RoomNum(-1)}).real, 0.0);
    for (const auto& [arg, name] : std::vector<std::pair<RValue, const char*>>{
             {Room(2), "rm_c"}, {RoomNum(-1), "<undefined>"}, {Room(1), "<undefined>"}}) {
        RValue text = Call("room_get_name", {arg});
        EXPECT_STREQ(RValue_StringText(&text), name);
        RValue_Free(&text);
    }
    EXPECT_NE(ScriptTest_RaisedBy([] { Call("room_set_width", {Room(9), RoomNum(1)}); }), "");
}

// ---- room_get_info ----

const RValue* Member(const RValue& s, const char* name)
{
    return s.Kind() == VALUE_OBJECT ? DVObjectBase_FindMemberByName(s.obj, name) : nullptr;
}
const RValue& At(const RValue* array, int32_t k) { return array->arr->elements[k]; }

// Room 0 gets a layer with a text item, a sequence and a 2 x 1 tilemap, a
// layer without elements, and a placed instance.
void FillRoomZero()
{
    CRoom* stored = Room_StoredLayers(0);
    CLayer* full = Layer_Create(stored, 0, "Full", LAYER_KIND_ROOM);
    Layer_Create(stored, 10, "Empty", LAYER_KIND_ROOM);
    CLayerTextElement* text = Layer_NewTextElement();
    text->alignment = 0x0102;
    Layer_AddElement(stored, full, text, false);
    CLayerSequenceElement* sequence = Layer_NewSequenceElement();
    sequence->x = 10.75f, sequence->alpha = 0.5f;
    Layer_AddElement(stored, full, sequence, false);
    auto* map = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    map->width = 2, map->height = 1;
    map->cells = static_cast<uint32_t*>(std::calloc(2, sizeof(uint32_t)));
    map->cells[1] = 0x20000003u;
    Layer_AddElement(stored, full, map, false);
    Room_AddPlacedInstance(0, 4, 5, 7);
}

TEST_F(RoomBuiltins, GetInfoDescribesTheStoredRoom)
{
    FillRoomZero();
    g_RoomDefinitions[0].width = 321;
    RValue info = Call("room_get_info", {Room(0)});
    ASSERT_EQ(info.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Member(info, "width")->real, 321.0);
    EXPECT_EQ(Member(info, "creationCode")->real, -1.0);
    const RValue* views = Member(info, "views");
    ASSERT_EQ(views->Kind(), VALUE_ARRAY);
    ASSERT_EQ(views->arr->length, 8);
    EXPECT_EQ(RefPayload_Type(Member(At(views, 0), "object")->bits), REFTYPE_OBJECT);

    const RValue* layers = Member(info, "layers");
    ASSERT_EQ(layers->Kind(), VALUE_ARRAY);
    ASSERT_EQ(layers->arr->length, 2);
    EXPECT_STREQ(RValue_StringText(Member(At(layers, 0), "name")), "Full");
    const RValue* empty = Member(At(layers, 1), "elements");
    EXPECT_EQ(empty->Kind(), VALUE_REAL); // a number, not an empty array
    EXPECT_EQ(empty->real, 0.0);
    const RValue* elements = Member(At(layers, 0), "elements");
    ASSERT_EQ(elements->arr->length, 3);
    bool text = false, sequence = false, tiles = false;
    for (int32_t k = 0; k < 3; ++k) {
        const RValue& e = At(elements, k);
        switch (int32_t(Member(e, "type")->real)) {
        case LAYER_ELEMENT_TEXT:
            EXPECT_EQ(Member(e, "h_align")->real, 2.0);
            EXPECT_EQ(Member(e, "v_align")->real, 1.0);
            text = true;
            break;
        case LAYER_ELEMENT_SEQUENCE:
            EXPECT_EQ(Member(e, "x")->real, 10.0);
            EXPECT_EQ(Member(e, "image_alpha")->real, 0.0);
            sequence = true;
            break;
        case LAYER_ELEMENT_TILEMAP: {
            const RValue* cells = Member(e, "tiles");
            ASSERT_EQ(cells->Kind(), VALUE_ARRAY);
            ASSERT_EQ(cells->arr->length, 2);
            EXPECT_EQ(RValue_ToReal(&At(cells, 1)), double(0x20000003u));
            tiles = true;
            break;
        }
        default: ADD_FAILURE();
        }
    }
    EXPECT_TRUE(text && sequence && tiles);

    const RValue* instances = Member(info, "instances");
    ASSERT_EQ(instances->Kind(), VALUE_ARRAY);
    ASSERT_EQ(instances->arr->length, 1);
    EXPECT_EQ(Member(At(instances, 0), "x")->real, 4.0);
    EXPECT_STREQ(RValue_StringText(Member(At(instances, 0), "object_index")), "<undefined>");
    EXPECT_EQ(RefPayload_Index(Member(At(instances, 0), "id")->bits), 501);
    RValue_Free(&info);
}

TEST_F(RoomBuiltins, GetInfoLeavesOutThePartsAskedAwayAndMissingRooms)
{
    FillRoomZero();
    RValue bare = Call("room_get_info", {Room(0), RoomNum(0), RoomNum(0), RoomNum(0)});
    EXPECT_NE(Member(bare, "height"), nullptr);
    EXPECT_EQ(Member(bare, "views"), nullptr);
    EXPECT_EQ(Member(bare, "instances"), nullptr);
    EXPECT_EQ(Member(bare, "layers"), nullptr);
    RValue_Free(&bare);

    RValue noTiles = Call("room_get_info", {Room(0), RoomNum(1), RoomNum(1), RoomNum(1), RoomNum(1), RoomNum(0)});
    const RValue* elements = Member(At(Member(noTiles, "layers"), 0), "elements");
    int32_t maps = 0;
    for (int32_t k = 0; k < elements->arr->length; ++k) {
        const RValue& e = At(elements, k);
        if (Member(e, "type")->real != double(LAYER_ELEMENT_TILEMAP)) continue;
        EXPECT_EQ(Member(e, "width")->real, 2.0);
        EXPECT_EQ(Member(e, "tiles"), nullptr);
        ++maps;
    }
    EXPECT_EQ(maps, 1);
    RValue_Free(&noTiles);

    RValue plain = Call("room_get_info", {Room(2)});
    EXPECT_EQ(Member(plain, "layers")->real, 0.0);
    EXPECT_EQ(Member(plain, "instances")->real, 0.0);
    RValue_Free(&plain);
    EXPECT_EQ(Call("room_get_info", {Room(1)}).Kind(), VALUE_UNDEFINED); // an empty slot
}

CRoom* g_liveZero = nullptr;
CRoom* LiveZeroAsCurrent() { return g_liveZero; }
CRoom* LiveZero(int32_t index) { return index == 0 ? g_liveZero : nullptr; }

TEST_F(RoomBuiltins, GetInfoOfTheLiveRoomReadsTheRunningRoom)
{
    FillRoomZero();
    CRoom live;
    live.width = 999;
    live.views[2].viewX = 10.75f;
    Layer_Create(&live, 0, "OnlyLive", LAYER_KIND_ROOM);
    g_liveZero = &live;
    Layer_SetRoomSources(LiveZeroAsCurrent, LiveZero);
    RValue info =
        Call("room_get_info", {Room(0), RoomNum(1), RoomNum(1), RoomNum(1), RoomNum(1), RoomNum(1), RoomNum(1)});
    RValue stored = Call("room_get_info", {Room(0)});
    Layer_SetRoomSources(nullptr, nullptr);
    g_liveZero = nullptr;

    EXPECT_EQ(Member(info, "width")->real, 999.0);
    EXPECT_EQ(Member(At(Member(info, "views"), 2), "xview")->real, 10.75);
    const RValue* layers = Member(info, "layers");
    ASSERT_EQ(layers->Kind(), VALUE_ARRAY);
    ASSERT_EQ(layers->arr->length, 1);
    EXPECT_STREQ(RValue_StringText(Member(At(layers, 0), "name")), "OnlyLive");
    // The placed instances always come from the definition; without live, the definition answers.
    EXPECT_EQ(Member(info, "instances")->arr->length, 1);
    EXPECT_EQ(Member(stored, "layers")->arr->length, 2);
    RValue_Free(&info);
    RValue_Free(&stored);
}

TEST_F(RoomBuiltins, ADuplicatesViewCamerasAreItsOwnAndOutliveRoomEnd)
{
    CCamera* original = g_CameraManager.CreateCamera();
    original->viewWidth = 200;
    g_RoomDefinitions[2].views[1].cameraId = original->id;
    const int32_t copy = RefPayload_Index(Call("room_duplicate", {Room(2)}).bits);
    const int32_t id = Room_Data(copy)->views[1].cameraId;
    EXPECT_NE(id, original->id);
    CCamera* camera = g_CameraManager.GetCamera(id);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->viewWidth, 200.0f);
    EXPECT_FALSE(camera->roomViewClone);
    EXPECT_EQ(Room_Data(copy)->views[0].cameraId, -1);
    g_CameraManager.RoomEnd();
    EXPECT_EQ(g_CameraManager.GetCamera(id), camera);
    g_CameraManager.DestroyCamera(id);
    g_CameraManager.DestroyCamera(original->id);
}

} // namespace
