// Old-style tile lists: the list laid out in blocks of 32 when the element is
// built in the running room, the blocks given back when its runtime part goes,
// and the live room's copy of a definition's list with its blocks.
#include <gtest/gtest.h>

#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/room_layer_data.h"
#include "rooms/target_room.h"

namespace {

CRoom* g_oldTilesRoom = nullptr;
CRoom* OldTilesCurrent() { return g_oldTilesRoom; }
CRoom* OldTilesNoLive(int32_t) { return nullptr; }

class OldTileBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_oldTilesRoom = new CRoom();
        Layer_SetRoomSources(OldTilesCurrent, OldTilesNoLive);
        layer = Layer_Create(g_oldTilesRoom, 0, "Tiles", LAYER_KIND_ROOM);
    }
    void TearDown() override
    {
        Room_ClearLayers(g_oldTilesRoom);
        delete g_oldTilesRoom;
        g_oldTilesRoom = nullptr;
        Layer_SetRoomSources(nullptr, nullptr);
    }
    // A list of n tiles, tile i at x = i.
    static CLayerOldTilemapElement* ListOf(int32_t n)
    {
        auto* e = static_cast<CLayerOldTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_OLD_TILELIST));
        LayerOldTileList* list = Layer_NewOldTileList(n);
        for (int32_t i = 0; i < n; ++i) list->tiles[i]->x = float(i);
        e->tiles = list;
        return e;
    }
    CLayer* layer = nullptr;
};

TEST_F(OldTileBlocks, BuildingLaysTheListOutInBlocksOf32AndReleasingGivesThemBack)
{
    CLayerOldTilemapElement* e = ListOf(65);
    ASSERT_GE(Layer_AddElement(g_oldTilesRoom, layer, e, true), 0);
    EXPECT_EQ(e->runtimeBuilt, 1);
    EXPECT_EQ(e->tileCount, 65);
    ASSERT_EQ(e->blockCount, 3);
    const int32_t counts[3] = {32, 32, 1};
    int32_t k = 0;
    for (const LayerTileBlock* b = e->firstBlock; b != nullptr; b = b->next, ++k) {
        EXPECT_EQ(b->count, counts[k]);
        EXPECT_EQ(b->tiles[0].x, float(k * 32));
    }
    EXPECT_EQ(e->lastBlock->previous->tiles[31].x, 63.0f);

    Layer_ReleaseElementRuntime(g_oldTilesRoom, e);
    EXPECT_EQ(e->firstBlock, nullptr);
    EXPECT_EQ(e->blockCount, 0);
    EXPECT_EQ(e->runtimeBuilt, 0);
    // A block taken next comes back cleared.
    LayerTileBlock* again = Layer_NewTileBlock();
    EXPECT_EQ(again->count, 0);
    EXPECT_EQ(again->tiles[0].x, 0.0f);
    Layer_FreeTileBlock(again);
}

TEST_F(OldTileBlocks, TheLiveCopyTakesItsOwnListAndBlocks)
{
    CRoom definition;
    CLayer* stored = Layer_Create(&definition, 0, "Tiles", LAYER_KIND_ROOM);
    CLayerOldTilemapElement* e = ListOf(33);
    Layer_AddElement(&definition, stored, e, false);
    Layer_BuildOldTileBlocks(&definition, stored, e);
    Room_CopyLayersFromDefinition(g_oldTilesRoom, &definition);
    CLayer* live = Layer_FindByName(g_oldTilesRoom, "Tiles");
    ASSERT_NE(live, nullptr);
    ASSERT_NE(live->firstElement, nullptr);
    auto* copy = static_cast<CLayerOldTilemapElement*>(live->firstElement);
    ASSERT_EQ(copy->Kind(), LAYER_ELEMENT_OLD_TILELIST);
    EXPECT_NE(copy->tiles, e->tiles);
    const auto* list = static_cast<const LayerOldTileList*>(copy->tiles);
    ASSERT_EQ(list->count, 33);
    EXPECT_EQ(list->tiles[32]->x, 32.0f);
    // The pointers lead into the copy itself.
    EXPECT_GT(static_cast<void*>(list->tiles[0]), static_cast<const void*>(list));
    EXPECT_EQ(copy->blockCount, 2);
    EXPECT_NE(copy->firstBlock, e->firstBlock);
    EXPECT_EQ(copy->lastBlock->tiles[0].x, 32.0f);
    EXPECT_EQ(copy->runtimeBuilt, 1);
    Room_ClearLayers(&definition);
}

} // namespace
