// The room record of saved games: a live room's settings, views, layers with
// their saved elements and instances written and read back, and records whose
// sizes or counts cannot be right being refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "data/buffer.h"
#include "data/game_save.h"
#include "instances/object_def.h"
#include "rooms/layer_runtime.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/room_layer_data.h"
#include "rooms/room_save.h"
#include "script/object_table.h"

namespace {

std::unique_ptr<CRoom> SampleRoom()
{
    auto room = std::make_unique<CRoom>();
    room->caption = "Cellar";
    room->width = 800, room->height = 600, room->speed = 45;
    room->persistent = true;
    room->viewsEnabled = true;
    CView& v = room->views[3];
    v.visible = true;
    v.viewX = 10.75f, v.viewY = -3.5f, v.viewWidth = 400, v.viewHeight = 300;
    v.portX = 20, v.portWidth = 800, v.portHeight = 600;
    v.angle = 12.5f;
    v.borderH = 50, v.speedV = 7, v.followedObject = 4, v.surfaceId = 9, v.cameraId = 2;
    return room;
}

TEST(RoomRecord, ARoomWrittenIsReadBackWithItsSettingsAndViews)
{
    std::unique_ptr<CRoom> room = SampleRoom();
    IBuffer buffer(0, BUFFER_GROW, 1);
    Room_WriteState(room.get(), &buffer);
    buffer.Seek(0, 0);
    ASSERT_TRUE(Room_CheckState(&buffer));
    buffer.Seek(0, 0);
    CRoom back;
    ASSERT_TRUE(Room_ReadState(&back, -1, &buffer, false));

    EXPECT_EQ(back.caption, "Cellar");
    EXPECT_EQ(back.width, 800);
    EXPECT_EQ(back.height, 600);
    EXPECT_EQ(back.speed, 45);
    EXPECT_TRUE(back.persistent);
    EXPECT_TRUE(back.viewsEnabled);
    const CView& v = back.views[3];
    EXPECT_TRUE(v.visible);
    EXPECT_EQ(v.viewX, 10.0f); // whole numbers in the record
    EXPECT_EQ(v.viewY, -3.0f);
    EXPECT_EQ(v.viewWidth, 400.0f);
    EXPECT_EQ(v.portX, 20);
    EXPECT_EQ(v.portHeight, 600);
    EXPECT_EQ(v.angle, 12.5f);
    EXPECT_EQ(v.borderH, 50);
    EXPECT_EQ(v.speedV, 7);
    EXPECT_EQ(v.followedObject, 4);
    EXPECT_EQ(v.surfaceId, 9);
    EXPECT_EQ(v.cameraId, 2);
    EXPECT_FALSE(back.views[0].visible);
}

TEST(RoomRecord, BadSizesAndCutRecordsAreRefused)
{
    struct Case {
        const char* what;
        void (*spoil)(CRoom&);
        bool cut;
    };
    const Case cases[] = {
        {"negative width", [](CRoom& r) { r.width = -5; }, false},
        {"negative height", [](CRoom& r) { r.height = -1; }, false},
        {"camera id below -1", [](CRoom& r) { r.views[0].cameraId = -7; }, false},
        {"record cut short", [](CRoom&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CRoom> room = SampleRoom();
        c.spoil(*room);
        IBuffer buffer(0, BUFFER_GROW, 1);
        Room_WriteState(room.get(), &buffer);
        if (c.cut) buffer.Resize(buffer.cursor - 8);
        buffer.Seek(0, 0);
        EXPECT_FALSE(Room_CheckState(&buffer));
    }
}

// A room with one layer of each saved element kind (and a text item, which is
// not saved) and instances of a real object in both lists.
class RoomRecordLayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (g_ObjectTable != nullptr) ObjectTable_Free();
        ObjectTable_Create();
        ObjectTable_Insert(g_ObjectTable, 0, new CObjectDef(0));
    }
    void TearDown() override
    {
        ObjectTable_Free();
        Layer_AdoptPendingLayers(nullptr); // the UI layer the room parked
    }
};

TEST_F(RoomRecordLayers, LayersWithTheirElementsAndInstancesComeBack)
{
    std::unique_ptr<CRoom> room = SampleRoom();
    CLayer* ground = Layer_Create(room.get(), 50, "Ground", LAYER_KIND_ROOM);
    ground->dynamic = 1;
    ground->hspeed = 1.5f, ground->yoffset = -4;
    ground->visible = 0;
    RValue_InitReal(&ground->beginScript, 3);
    ground->shaderID = 5;
    auto* bg = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    bg->settings = new LayerBackgroundData();
    bg->settings->spriteIndex = 9, bg->settings->htiled = true, bg->settings->alpha = 0.25f;
    bg->settings->imageSpeed = 0.5f, bg->settings->speedType = 1, bg->settings->blend = 0x123456;
    Layer_AddElement(room.get(), ground, bg, false);
    auto* map = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    map->name = "walls";
    map->tileset_index = 2, map->width = 3, map->height = 2, map->x = 16, map->frame = 1;
    map->cells = static_cast<uint32_t*>(std::malloc(6 * sizeof(uint32_t)));
    for (uint32_t k = 0; k < 6; ++k) map->cells[k] = k + 1;
    map->data_mask = 0x1FFFF;
    Layer_AddElement(room.get(), ground, map, false);
    CLayerSpriteElement* sprite = Layer_NewSpriteElement();
    sprite->sprite_index = 4, sprite->image_speed = 2, sprite->x = 7.5f, sprite->image_blend = 0xFF00FF;
    Layer_AddElement(room.get(), ground, sprite, false);
    auto* tile = static_cast<CLayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
    tile->visible = 1, tile->sprite_index = 6, tile->width = 16, tile->height = 8, tile->xo = 32, tile->yo = 48;
    tile->image_blend = 0xFFFFFFFFu;
    Layer_AddElement(room.get(), ground, tile, false);
    Layer_AddElement(room.get(), ground, Layer_NewTextElement(), false);
    Layer_Create(room.get(), -10, "Top", LAYER_KIND_ROOM);

    for (int32_t id : {100100, 100101}) {
        auto* i = new CInstance(float(id - 100000), 5, id, 0, false);
        RoomInstanceList_Append(&room->active, i);
    }
    room->active.first->layerId = ground->id;
    room->active.first->instanceFlags |= INSTANCE_MANAGED_LAYER;
    Layer_Create(room.get(), 20, "Hud", LAYER_KIND_UI_GUI); // not saved
    auto* sleeping = new CInstance(1, 2, 100102, 0, false);
    sleeping->instanceFlags |= INSTANCE_DEACTIVATED;
    RoomInstanceList_Append(&room->deactivated, sleeping);

    IBuffer buffer(0, BUFFER_GROW, 1);
    Room_WriteState(room.get(), &buffer);
    buffer.Seek(0, 0);
    ASSERT_TRUE(Room_CheckState(&buffer));
    buffer.Seek(0, 0);
    CRoom back;
    ASSERT_TRUE(Room_ReadState(&back, -1, &buffer, false));

    ASSERT_EQ(back.layerCount, 2);
    EXPECT_STREQ(back.firstLayer->name, "Top"); // by depth
    CLayer* l = Layer_FindById(&back, ground->id);
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l->name, "Ground");
    EXPECT_EQ(l->depth, 50);
    EXPECT_EQ(l->dynamic, 1);
    EXPECT_EQ(l->visible, 0);
    EXPECT_EQ(l->hspeed, 1.5f);
    EXPECT_EQ(l->yoffset, -4.0f);
    EXPECT_EQ(l->beginScript.real, 3.0);
    EXPECT_EQ(l->endScript.real, -1.0);
    EXPECT_EQ(l->shaderID, 5);
    EXPECT_EQ(l->elementCount, 4); // the text item is not saved
    int32_t seen = 0;
    for (const CLayerElement* e = l->firstElement; e != nullptr; e = e->next) {
        EXPECT_EQ(Layer_FindElementById(&back, e->id, nullptr), e);
        switch (e->Kind()) {
        case LAYER_ELEMENT_BACKGROUND: {
            const LayerBackgroundData* b = static_cast<const CLayerBackgroundElement*>(e)->settings;
            EXPECT_EQ(b->spriteIndex, 9);
            EXPECT_TRUE(b->htiled);
            EXPECT_EQ(b->alpha, 0.25f);
            EXPECT_EQ(b->imageSpeed, 0.5f);
            EXPECT_EQ(b->speedType, 1);
            EXPECT_EQ(b->blend, 0x123456u);
            ++seen;
            break;
        }
        case LAYER_ELEMENT_TILEMAP: {
            const auto* m = static_cast<const CLayerTilemapElement*>(e);
            EXPECT_STREQ(m->name, "walls");
            EXPECT_EQ(m->tileset_index, 2);
            EXPECT_EQ(m->width, 3);
            EXPECT_EQ(m->height, 2);
            EXPECT_EQ(m->x, 16.0f);
            EXPECT_EQ(m->frame, 1.0f);
            EXPECT_EQ(std::vector<uint32_t>(m->cells, m->cells + 6), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
            EXPECT_EQ(m->data_mask, 0x1FFFFu);
            ++seen;
            break;
        }
        case LAYER_ELEMENT_SPRITE: {
            const auto* p = static_cast<const CLayerSpriteElement*>(e);
            EXPECT_EQ(p->sprite_index, 4);
            EXPECT_EQ(p->image_speed, 2.0f);
            EXPECT_EQ(p->x, 7.5f);
            EXPECT_EQ(p->image_blend, 0xFF00FFu);
            ++seen;
            break;
        }
        case LAYER_ELEMENT_TILE: {
            const auto* t = static_cast<const CLayerTileElement*>(e);
            EXPECT_EQ(t->sprite_index, 6);
            EXPECT_EQ(t->width, 16);
            EXPECT_EQ(t->xo, 32);
            EXPECT_EQ(t->yo, 48);
            EXPECT_EQ(t->image_blend, 0xFFFFFFFFu);
            ++seen;
            break;
        }
        default: ADD_FAILURE() << "kind " << e->Kind();
        }
    }
    EXPECT_EQ(seen, 4);

    ASSERT_EQ(back.active.count, 2);
    EXPECT_EQ(back.active.first->id, 100100);
    EXPECT_EQ(back.active.first->objectIndex, 0);
    EXPECT_EQ(back.active.last->id, 100101);
    EXPECT_EQ(back.active.last->x, 101.0f);
    ASSERT_EQ(back.deactivated.count, 1);
    EXPECT_EQ(back.deactivated.first->id, 100102);
    // The instance comes back off its layer, and room start puts it on the recorded one.
    CInstance* onGround = back.active.first;
    EXPECT_EQ(onGround->instanceFlags & INSTANCE_MANAGED_LAYER, 0u);
    EXPECT_EQ(onGround->layerId, ground->id);
    Room_BuildLayerRuntime(&back);
    EXPECT_EQ(Layer_GetInstanceLayerId(&back, 100100), ground->id);
}

// A saved layer with one tilemap of the given size and `cells` cell words.
void WriteTilemapLayer(IBuffer* b, int32_t width, int32_t height, int32_t cells)
{
    GameSave_PutS32(b, 1);
    GameSave_PutText(b, "L");
    GameSave_PutS32(b, 0); // depth
    for (int k = 0; k < 4; ++k) GameSave_PutF32(b, 0);
    // visible, dynamic, scripts, effect, shader; no background, one tilemap of tile set 2
    for (int32_t n : {1, 0, -1, -1, -1, -1, 0, 1, 2}) GameSave_PutS32(b, n);
    GameSave_PutText(b, "map");
    GameSave_PutF32(b, 0), GameSave_PutF32(b, 0);
    GameSave_PutS32(b, width), GameSave_PutS32(b, height);
    GameSave_PutF32(b, 0);
    for (int32_t k = 0; k < cells; ++k) GameSave_PutU32(b, 1);
    GameSave_PutU32(b, 0x7FFFFFFF);
    GameSave_PutS32(b, 0), GameSave_PutS32(b, 0); // sprites, tiles
}

TEST(RoomRecord, SavedTilemapSizesAreBoundedBeforeCellsAreMade)
{
    const struct {
        const char* what;
        int32_t width, height, cells;
        bool ok;
    } cases[] = {
        {"2 x 2 with its cells", 2, 2, 4, true},
        {"65536 x 65536", 65536, 65536, 0, false},
        {"negative width", -1, 4, 0, false},
        {"more cells than the record holds", 40, 30, 6, false},
    };
    const int32_t freeBefore = Layer_PoolFreeCount(LAYER_ELEMENT_TILEMAP);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IBuffer buffer(0, BUFFER_GROW, 1);
        WriteTilemapLayer(&buffer, c.width, c.height, c.cells);
        buffer.Seek(0, 0);
        EXPECT_EQ(Room_ReadSavedLayer(nullptr, &buffer), c.ok);
        // Read into no room, nothing is kept.
        EXPECT_EQ(Layer_PoolFreeCount(LAYER_ELEMENT_TILEMAP), freeBefore);
    }
}

} // namespace
