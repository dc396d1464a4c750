// The tilemap and tile-value builtins: tile bits, cells through the masks,
// pixel addressing with the layer offset, sizes, finding a layer's tilemap,
// the collision mask, and destroying only tilemaps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/sprites.h"
#include "rooms/backgrounds.h"
#include "rooms/layer_builtins.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/target_room.h"
#include "rooms/tilemaps.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

CRoom* g_room = nullptr;
CRoom* CurrentRoom() { return g_room; }
CRoom* NoLiveRoom(int32_t) { return nullptr; }

RValue TilemapNum(double v) { return TestValue_Real(v); }
RValue TilemapStr(const char* s) { return TestValue_String(s); }

class TilemapBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        g_ErrorOnWarning = true; // warnings become errors the tests can read
        g_room = new CRoom();
        Layer_SetRoomSources(CurrentRoom, NoLiveRoom);
        Layer_SetTargetRoomIndex(-1);
        auto* tileset = new CBackground();
        tileset->tileWidth = 16;
        tileset->tileHeight = 16;
        tileset->tileCount = 8;
        tileset->framesPerTile = 1;
        tileset->spriteIndex = 0;
        for (uint32_t k = 0; k < 8; ++k) tileset->tileIds.push_back(k);
        Background_SetData(0, tileset);
        mask.width = 32, mask.height = 16, mask.frameCount = 1;
        other.width = 8, other.height = 8, other.frameCount = 1;
        same.width = 32, same.height = 16, same.frameCount = 1;
        sprites[0] = &mask, sprites[1] = &other, sprites[2] = &same;
        savedCount = g_SpriteCount, savedItems = g_SpriteItems;
        g_SpriteCount = 3, g_SpriteItems = sprites;
        layer = Layer_Create(g_room, 0, "L", LAYER_KIND_ROOM);
        layer->xoffset = 5;
    }
    void TearDown() override
    {
        g_ErrorOnWarning = false;
        g_TilemapGlobalMask = 0x7FFFFFFF;
        Layer_RemoveQueuedElements(g_room);
        Room_ClearLayers(g_room);
        delete g_room;
        g_room = nullptr;
        Layer_SetRoomSources(nullptr, nullptr);
        Background_ClearData();
        g_SpriteCount = savedCount, g_SpriteItems = savedItems;
        Function_FreeTable();
        Function_ClearNames();
    }
    RValue CallValue(const char* name, std::vector<RValue> args)
    {
        return TestBuiltins_CallTakingStrings(Layer_AddFunctions, name, std::move(args));
    }
    double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallValue(name, std::move(args));
        double v = -999;
        if (r.Kind() == VALUE_REAL || r.Kind() == VALUE_BOOL)
            v = r.real;
        else if (r.Kind() == VALUE_REF)
            v = double(RefPayload_Index(r.bits));
        RValue_FreeIfOwned(&r);
        return v;
    }
    std::string Raised(const char* name, std::vector<RValue> args)
    {
        return ScriptTest_RaisedBy([&] { Call(name, std::move(args)); });
    }
    // A tilemap on layer "L" at (10, 20) with tile set 0.
    double Make(int32_t width, int32_t height)
    {
        return Call("layer_tilemap_create", {TilemapStr("L"), TilemapNum(10), TilemapNum(20), TilemapNum(0),
                                             TilemapNum(width), TilemapNum(height)});
    }

    CLayer* layer = nullptr;
    CSprite mask, other, same;
    CSprite* sprites[3] = {};
    int32_t savedCount = 0;
    CSprite** savedItems = nullptr;
};

struct TileCase {
    const char* builtin;
    std::vector<double> args;
    double expected;
};

TEST_F(TilemapBuiltins, TileValueBitsRoundTripAsSignedPatterns)
{
    const TileCase cases[] = {
        {"tile_set_rotate", {0, 1}, 1073741824},
        {"tile_set_mirror", {268435456, 0.5}, 0}, // the flag must exceed one half
        {"tile_set_mirror", {0, 0.6}, 268435456},
        {"tile_set_flip", {0, 1}, 536870912},
        {"tile_get_flip", {-1}, 1},
        {"tile_get_mirror", {268435456}, 1},
        {"tile_get_rotate", {536870912}, 0},
        {"tile_set_index", {0, 524288}, 524288}, // ORed in unmasked
        {"tile_get_index", {524288}, 0},
        {"tile_set_index", {-1, 5}, -524283},
        {"tile_set_empty", {-1}, -524288},
        {"tile_get_empty", {268435456}, 1},
        {"tile_get_empty", {3}, 0},
    };
    for (const TileCase& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(TilemapNum(a));
        EXPECT_EQ(Call(c.builtin, args), c.expected) << c.builtin << " " << c.args[0];
    }
    EXPECT_EQ(Raised("tile_get_index", {}), "tilemap_tile_get_index() - wrong number of arguments");
    EXPECT_EQ(Raised("tile_set_flip", {TilemapNum(0)}), "tile_set_flip() - wrong number of arguments");
}

TEST_F(TilemapBuiltins, CellsKeepAllBitsAndTheIndexCheckGoesThroughTheMasks)
{
    const double t = Make(4, 3);
    ASSERT_GE(t, 0);
    EXPECT_EQ(Call("tilemap_get_width", {TilemapNum(t)}), 4);
    EXPECT_EQ(Call("tilemap_get_height", {TilemapNum(t)}), 3);
    EXPECT_EQ(Call("tilemap_set", {TilemapNum(t), TilemapNum(5), TilemapNum(1), TilemapNum(2)}), 1);
    EXPECT_EQ(Call("tilemap_get", {TilemapNum(t), TilemapNum(1), TilemapNum(2)}), 5);
    // Bit 31 is stored and read back unsigned.
    EXPECT_EQ(Call("tilemap_set", {TilemapNum(t), TilemapNum(-2147483645.0), TilemapNum(0), TilemapNum(0)}), 1);
    EXPECT_EQ(Call("tilemap_get", {TilemapNum(t), TilemapNum(0), TilemapNum(0)}), 2147483651.0);
    // Outside the map: -1 for reads, false for writes, no message.
    EXPECT_EQ(Call("tilemap_get", {TilemapNum(t), TilemapNum(4), TilemapNum(0)}), -1);
    EXPECT_EQ(Call("tilemap_set", {TilemapNum(t), TilemapNum(1), TilemapNum(0), TilemapNum(3)}), 0);
    EXPECT_EQ(Raised("tilemap_set", {TilemapNum(t), TilemapNum(9), TilemapNum(0), TilemapNum(0)}),
              "tilemap_set() - tile index outside tile set size\n");
    // With the tile mask at 0 any index passes and is stored unmasked.
    Call("tilemap_set_mask", {TilemapNum(t), TilemapNum(0)});
    EXPECT_EQ(Call("tilemap_get_mask", {TilemapNum(t)}), 0);
    EXPECT_EQ(Call("tilemap_set", {TilemapNum(t), TilemapNum(100), TilemapNum(3), TilemapNum(2)}), 1);
    EXPECT_EQ(Call("tilemap_get", {TilemapNum(t), TilemapNum(3), TilemapNum(2)}), 100);
    Call("tilemap_clear", {TilemapNum(t), TilemapNum(7)});
    EXPECT_EQ(Call("tilemap_get", {TilemapNum(t), TilemapNum(2), TilemapNum(1)}), 7);
    EXPECT_EQ(Raised("tilemap_set", {TilemapNum(t), TilemapNum(1), TilemapNum(0)}),
              "tilemap_set() - wrong number of arguments\n");
    EXPECT_EQ(Raised("tilemap_get", {TilemapNum(9999), TilemapNum(0), TilemapNum(0)}),
              "tilemap_get() - couldn't find specified tilemap\n");
}

TEST_F(TilemapBuiltins, PixelAddressingAddsTheLayerOffsetAndExcludesTheFarEdges)
{
    const double t = Make(4, 3); // origin (15, 20), 64 x 48 pixels
    struct Case {
        float x, y;
        double column, row;
    } cases[] = {
        {15, 20, 0, 0}, {78.9f, 67.9f, 3, 2}, {31, 36, 1, 1}, {79, 20, -1, -1}, {14.9f, 20, -1, -1}, {15, 68, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call("tilemap_get_cell_x_at_pixel", {TilemapNum(t), TilemapNum(c.x), TilemapNum(c.y)}), c.column)
            << c.x << "," << c.y;
        EXPECT_EQ(Call("tilemap_get_cell_y_at_pixel", {TilemapNum(t), TilemapNum(c.x), TilemapNum(c.y)}), c.row)
            << c.x << "," << c.y;
    }
    EXPECT_EQ(Call("tilemap_set_at_pixel", {TilemapNum(t), TilemapNum(3), TilemapNum(31), TilemapNum(36)}), 1);
    EXPECT_EQ(Call("tilemap_get", {TilemapNum(t), TilemapNum(1), TilemapNum(1)}), 3);
    EXPECT_EQ(Call("tilemap_get_at_pixel", {TilemapNum(t), TilemapNum(31), TilemapNum(36)}), 3);
    EXPECT_EQ(Call("tilemap_set_at_pixel", {TilemapNum(t), TilemapNum(3), TilemapNum(79), TilemapNum(36)}), 0);
    EXPECT_EQ(Raised("tilemap_set_at_pixel", {TilemapNum(t), TilemapNum(8), TilemapNum(31), TilemapNum(36)}),
              "tilemap_set_at_pixel() - tile index outside tile set count\n");
    Call("tilemap_tileset", {TilemapNum(t), TilemapNum(4)});
    EXPECT_EQ(Raised("tilemap_get_at_pixel", {TilemapNum(t), TilemapNum(31), TilemapNum(36)}),
              "tilemap_get_at_pixel() - could not find tileset for this map");
    EXPECT_EQ(Raised("tilemap_get_tile_width", {TilemapNum(t)}),
              "tilemap_get_tile_width() - could not find tileset for this map");
}

TEST_F(TilemapBuiltins, SizesZeroNegativeAndResizeKeepSharedCells)
{
    const double empty = Make(0, 5);
    ASSERT_GE(empty, 0);
    EXPECT_EQ(Call("tilemap_get_width", {TilemapNum(empty)}), 0);
    EXPECT_EQ(Raised("tilemap_set", {TilemapNum(empty), TilemapNum(1), TilemapNum(0), TilemapNum(0)}),
              "tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    EXPECT_EQ(Raised("tilemap_get", {TilemapNum(empty), TilemapNum(0), TilemapNum(0)}),
              "tilemap_get() - tilemap element corrupted");
    Call("tilemap_set_width", {TilemapNum(empty), TilemapNum(0)});
    EXPECT_EQ(Call("tilemap_get_width", {TilemapNum(empty)}), 1);
    EXPECT_EQ(Call("tilemap_set", {TilemapNum(empty), TilemapNum(1), TilemapNum(0), TilemapNum(4)}), 1);

    // A negative size makes nothing.
    const int32_t before = layer->elementCount;
    EXPECT_NE(Raised("layer_tilemap_create",
                     {TilemapStr("L"), TilemapNum(0), TilemapNum(0), TilemapNum(0), TilemapNum(-3), TilemapNum(4)}),
              "");
    EXPECT_EQ(layer->elementCount, before);

    const double t = Make(3, 2);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            Call("tilemap_set", {TilemapNum(t), TilemapNum(1 + x + 3 * y), TilemapNum(x), TilemapNum(y)});
    Call("tilemap_set_width", {TilemapNum(t), TilemapNum(2)});
    Call("tilemap_set_height", {TilemapNum(t), TilemapNum(3)});
    EXPECT_EQ(Call("tilemap_get_width", {TilemapNum(t)}), 2);
    const double expected[3][2] = {{1, 2}, {4, 5}, {0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(Call("tilemap_get", {TilemapNum(t), TilemapNum(x), TilemapNum(y)}), expected[y][x]);
    // Registered with one argument, yet it needs two.
    EXPECT_EQ(Raised("tilemap_set_width", {TilemapNum(t)}), "tilemap_set_width() - wrong number of arguments");
}

TEST_F(TilemapBuiltins, DestroyRemovesOnlyTilemapsAndExistsAnswersAtOnce)
{
    const double t = Make(2, 2);
    auto* sprite = Layer_NewSpriteElement();
    const int32_t spriteId = Layer_AddElement(g_room, layer, sprite, true);
    Call("layer_tilemap_destroy", {TilemapNum(spriteId)});
    Layer_RemoveQueuedElements(g_room);
    EXPECT_NE(Layer_FindElementById(g_room, spriteId, nullptr), nullptr);

    EXPECT_EQ(Call("layer_tilemap_exists", {TilemapStr("L"), TilemapNum(t)}), 1);
    Call("layer_tilemap_destroy", {TilemapNum(t)});
    EXPECT_EQ(Call("layer_tilemap_exists", {TilemapStr("L"), TilemapNum(t)}), 0);
    EXPECT_EQ(Call("tilemap_get_width", {TilemapNum(t)}), -1);
    Layer_RemoveQueuedElements(g_room);
    EXPECT_EQ(Layer_FindElementById(g_room, int32_t(t), nullptr), nullptr);
}

TEST_F(TilemapBuiltins, GetIdPrefersTheElementNamedLikeTheLayerElseTheLastTilemap)
{
    // New elements go to the front of a room layer's list.
    CLayer* ground = Layer_Create(g_room, 10, "Ground", LAYER_KIND_ROOM);
    EXPECT_EQ(Call("layer_tilemap_get_id", {TilemapStr("Ground")}), -1); // no tilemap, no message
    const int32_t last = Tilemap_Create(g_room, ground, 0, 0, 0, 1, 1);
    Tilemap_Create(g_room, ground, 0, 0, 0, 1, 1);
    auto* sprite = Layer_NewSpriteElement();
    sprite->name = "ground";
    Layer_AddElement(g_room, ground, sprite, true);
    // The first element named like the layer is a sprite: the last tilemap wins.
    EXPECT_EQ(Call("layer_tilemap_get_id", {TilemapStr("Ground")}), last);

    CLayer* top = Layer_Create(g_room, 20, "Top", LAYER_KIND_ROOM);
    Tilemap_Create(g_room, top, 0, 0, 0, 1, 1);
    const int32_t named = Tilemap_Create(g_room, top, 0, 0, 0, 1, 1);
    Layer_FindElementById(g_room, named, nullptr)->name = "TOP";
    EXPECT_EQ(Call("layer_tilemap_get_id", {TilemapStr("Top")}), named);
    EXPECT_EQ(Raised("layer_tilemap_get_id", {TilemapStr("Nowhere")}),
              "layer_tilemap_get_id() - specified tilemap not found\n");
}

TEST_F(TilemapBuiltins, GlobalMaskAndCollisionMask)
{
    EXPECT_EQ(Call("tilemap_get_global_mask", {TilemapNum(1), TilemapNum(2)}), 2147483647);
    Call("tilemap_set_global_mask", {TilemapNum(255)});
    EXPECT_EQ(Call("tilemap_get_global_mask", {}), 255);

    const double t = Make(2, 2);
    EXPECT_EQ(Call("layer_tilemap_get_colmask", {TilemapNum(t)}), 0); // the tile set's sprite
    EXPECT_EQ(Raised("layer_tilemap_set_colmask", {TilemapNum(t), TilemapNum(1)}),
              "layer_tilemap_set_colmask size mismatch, expecting 32 by 16 and received 8 by 8\n");
    EXPECT_EQ(Call("layer_tilemap_set_colmask", {TilemapNum(t), TilemapNum(2)}), 0);
    EXPECT_EQ(Call("layer_tilemap_get_colmask", {TilemapNum(t)}), 2);
}

TEST_F(TilemapBuiltins, AnimationFramesWrapAtTheTileSetsFrameCount)
{
    const double t = Make(1, 1);
    CBackground* tileset = Background_Data(0);
    CLayerTilemapElement* e = Tilemap_Find(g_room, int32_t(t));
    Tilemap_AdvanceFrame(e, 30); // no frames: nothing moves
    EXPECT_EQ(Call("tilemap_get_frame", {TilemapNum(t)}), 0);
    tileset->framesPerTile = 3;
    tileset->frameLength = 100000; // ten frames a second
    for (int k = 0; k < 7; ++k) Tilemap_AdvanceFrame(e, 30);
    EXPECT_NEAR(Call("tilemap_get_frame", {TilemapNum(t)}), 7.0 / 3.0, 1e-4);
    for (int k = 0; k < 3; ++k) Tilemap_AdvanceFrame(e, 30);
    EXPECT_NEAR(Call("tilemap_get_frame", {TilemapNum(t)}), 1.0 / 3.0, 1e-4); // past 3, wrapped
    Tilemap_AdvanceFrame(e, 0);
    EXPECT_NEAR(Call("tilemap_get_frame", {TilemapNum(t)}), 1.0 / 3.0, 1e-4);
}

} // namespace

TEST_F(TilemapBuiltins, DrawTileAndDrawTilemapReportWhatTheyCannotDraw)
{
    // Tile set 0 has 8 tiles: index 8 is outside it whatever the other bits.
    EXPECT_EQ(Raised("draw_tile", {TilemapNum(0), TilemapNum(1), TilemapNum(0), TilemapNum(0)}),
              "draw_tile() - wrong number of arguments");
    EXPECT_EQ(Raised("draw_tile", {TilemapNum(5), TilemapNum(1), TilemapNum(0), TilemapNum(0), TilemapNum(0)}),
              "draw_tile() - couldn't find specified tilemap\n");
    EXPECT_EQ(
        Raised("draw_tile", {TilemapNum(0), TilemapNum(8 | 0x10000000), TilemapNum(0), TilemapNum(0), TilemapNum(0)}),
        "draw_tile() - tile index outside tile set count\n");
    EXPECT_EQ(Raised("draw_tile", {TilemapNum(0), TilemapNum(7), TilemapNum(0), TilemapNum(0), TilemapNum(0)}), "");
    EXPECT_EQ(Raised("draw_tilemap", {TilemapNum(12345), TilemapNum(0), TilemapNum(0)}),
              "draw_tilemap() - couldn't find specified tilemap\n");
    EXPECT_EQ(Raised("draw_tilemap", {TilemapNum(Make(2, 2)), TilemapNum(0), TilemapNum(0)}), "");
}
