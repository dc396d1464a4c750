// The ROOM chunk read through the game-data loader: entry fields, views,
// placed instances with their code, the creation order, holes in the table,
// and entries whose counts or offsets do not fit the file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gamedata_writer.h"
#include "gamedata_writer_rooms.h"
#include "script/chunk_reader.h"
#include "host/command_line.h"
#include "host/gamedata.h"
#include "host/game_header.h"
#include "instances/camera.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/room_layer_data.h"
#include "rooms/target_room.h"
#include "script/code.h"
#include "sequences/sequence_assets.h"
#include "script/memory.h"

namespace {

std::vector<std::string> g_roomChunkLog;
void RoomChunkRecord(LoaderConsole, const char* text) { g_roomChunkLog.push_back(text); }
void NoBuiltins() {}

class RoomChunk : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameData_Free();
        GameHeader_Reset();
        g_RunnerOptions = RunnerOptions{};
        g_roomChunkLog.clear();
        GameData_SetLogSink(RoomChunkRecord);
        GameData_SetBuiltinRegistration(NoBuiltins);
    }
    void TearDown() override
    {
        GameData_SetBuiltinRegistration(nullptr);
        GameData_SetLogSink(nullptr);
        GameData_Free();
        RoomTable_Free();
        g_CameraManager.FreeAll(); // the cameras made from the rooms' views
    }

    // Header, two code entries and the rooms; `patch` may change the laid-out file.
    bool Load(const std::vector<RoomDesc>& rooms, void (*patch)(std::vector<uint8_t>&, uint32_t firstEntry) = nullptr)
    {
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        WriteOptions(w, OptionsDesc{});
        WriteCode(w, {{"a", {0x1D000000}, 0, 0}, {"b", {0x1D000000}, 0, 0}}, true);
        ChunkWriter& c = WriteRooms(w, rooms);
        const FilePlace firstEntry = c.At(4 + 4 * uint32_t(rooms.size()));
        file = w.Build();
        if (patch != nullptr) patch(file, w.Offset(firstEntry));
        Code_Load(file.data(), uint32_t(file.size()));
        return GameData_ProcessChunks(file.data(), uint32_t(file.size()));
    }

    std::vector<uint8_t> file;
};

RoomDesc Hall()
{
    RoomDesc r;
    r.name = "rm_hall";
    r.caption = "The Hall";
    r.width = 1280, r.height = 720, r.speed = 60;
    r.persistent = true;
    r.creationCode = 1;
    r.flags = 1 | 4;
    r.physics = true;
    r.gravityX = -2.5f, r.gravityY = 9.8f, r.pixelsToMetres = 0.05f;
    RoomViewDesc v;
    v.visible = true;
    v.viewX = 10, v.viewWidth = 320, v.viewHeight = 180;
    v.portX = 5, v.portWidth = 640, v.portHeight = 360;
    v.borderH = 64, v.speedV = 4, v.followedObject = 3;
    r.views = {RoomViewDesc{}, v};
    RoomPlacedDesc a{12, 34, 2, 100010, 0};
    a.colour = 0x80FF0000u;
    a.xScale = 2, a.angle = 90, a.preCreationCode = 1;
    r.placed = {a, {50, 60, 0, 100011}};
    r.creationOrder = {100011, 100010};
    return r;
}

TEST_F(RoomChunk, GravityOutsideTheWholeNumbersIsClampedAndNaNReadsZero)
{
    RoomDesc far = Hall(), notANumber = Hall();
    far.name = "rm_far", notANumber.name = "rm_nan";
    far.gravityX = 1.6e29f, far.gravityY = -1.6e29f;
    notANumber.gravityX = std::nanf("");
    ASSERT_TRUE(Load({far, notANumber}));
    EXPECT_EQ(Room_Data(0)->gravityX, INT32_MAX);
    EXPECT_EQ(Room_Data(0)->gravityY, INT32_MIN);
    EXPECT_EQ(Room_Data(1)->gravityX, 0);
}

TEST_F(RoomChunk, EntriesBecomeDefinitionsWithTheirViewsPlacedInstancesAndOrder)
{
    RoomDesc hole;
    hole.present = false;
    RoomDesc old = Hall();
    old.name = "rm_old";
    old.version = 1; // no creation-order list: the placed order stands
    ASSERT_TRUE(Load({Hall(), hole, old}));

    ASSERT_EQ(Room_GetCount(), 3);
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_TRUE(Room_Exists(2));
    EXPECT_EQ(Room_FindByName("rm_old"), 2);
    const RoomDefinition* r = Room_Data(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, "rm_hall");
    EXPECT_EQ(r->caption, "The Hall");
    EXPECT_EQ(r->width, 1280);
    EXPECT_EQ(r->height, 720);
    EXPECT_EQ(r->speed, 60);
    EXPECT_TRUE(r->persistent);
    EXPECT_TRUE(r->viewsEnabled);
    EXPECT_FALSE(r->clearViewBackground);
    EXPECT_FALSE(r->clearDisplayBuffer);
    EXPECT_TRUE(r->physicsEnabled);
    EXPECT_EQ(r->gravityX, -2); // whole numbers, toward zero
    EXPECT_EQ(r->gravityY, 9);
    EXPECT_FLOAT_EQ(r->pixelsToMetres, 0.05f);
    ASSERT_NE(Code_GetByIndex(r->creationCode), nullptr);
    EXPECT_EQ(Code_GetByIndex(r->creationCode)->index, 1);

    const RoomDefinition::View& v = r->views[1];
    EXPECT_TRUE(v.visible);
    EXPECT_EQ(v.viewX, 10.0f);
    EXPECT_EQ(v.viewWidth, 320.0f);
    EXPECT_EQ(v.portX, 5);
    EXPECT_EQ(v.portHeight, 360);
    EXPECT_EQ(v.borderH, 64);
    EXPECT_EQ(v.speedV, 4);
    EXPECT_EQ(v.followedObject, 3);
    // Each stored view has a camera made from it.
    const CCamera* camera = g_CameraManager.GetCamera(v.cameraId);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->viewWidth, 320.0f);
    EXPECT_EQ(camera->target, 3);
    EXPECT_FALSE(r->views[2].visible); // views past the list keep their defaults
    EXPECT_EQ(r->views[2].cameraId, -1);

    ASSERT_EQ(r->placed.size(), 2u);
    const RoomDefinition::Placed& p = r->placed[0];
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.objectIndex, 2);
    EXPECT_EQ(p.id, 100010);
    EXPECT_EQ(p.colour, 0x80FF0000u);
    EXPECT_EQ(p.xScale, 2.0f);
    EXPECT_EQ(p.angle, 90.0f);
    EXPECT_EQ(Code_GetByIndex(p.creationCode)->index, 0);
    EXPECT_EQ(Code_GetByIndex(p.preCreationCode)->index, 1);
    EXPECT_EQ(Code_GetByIndex(r->placed[1].creationCode), nullptr);
    EXPECT_EQ(r->placedIds, (std::vector<int32_t>{100011, 100010}));
    EXPECT_EQ(Room_Data(2)->placedIds, (std::vector<int32_t>{100010, 100011}));
}

// Patches the u32 at a byte distance from the first room entry's start, or at a
// list the entry points to.
void NineViews(std::vector<uint8_t>& f, uint32_t entry)
{
    const uint32_t views = LoadU32(f.data() + entry + 0x2C);
    StoreU32(f.data() + views, 9);
}
void HugePlacedCount(std::vector<uint8_t>& f, uint32_t entry)
{
    const uint32_t placed = LoadU32(f.data() + entry + 0x30);
    StoreU32(f.data() + placed, 0x40000000u);
}
void PlacedEntryOutside(std::vector<uint8_t>& f, uint32_t entry)
{
    const uint32_t placed = LoadU32(f.data() + entry + 0x30);
    StoreU32(f.data() + placed + 4, uint32_t(f.size()) - 8);
}
void CreationOrderOutside(std::vector<uint8_t>& f, uint32_t entry) { StoreU32(f.data() + entry + 0x38, 0xFFFFFFF0u); }
void NameOutside(std::vector<uint8_t>& f, uint32_t entry) { StoreU32(f.data() + entry, 0x7FFFFFF0u); }

TEST_F(RoomChunk, CountsAndOffsetsOutsideTheFileRefuseTheChunk)
{
    using Patch = void (*)(std::vector<uint8_t>&, uint32_t);
    const struct {
        Patch patch;
        const char* message;
    } cases[] = {
        {NineViews, "9 views, at most 8"},
        {HugePlacedCount, "placed-instance list of 1073741824 entries"},
        {PlacedEntryOutside, "placed instance 0 at"},
        {CreationOrderOutside, "creation-order list at"},
        {NameOutside, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        GameData_Free();
        GameHeader_Reset();
        g_roomChunkLog.clear();
        RoomDesc hall = Hall();
        EXPECT_FALSE(Load({hall}, c.patch));
        bool logged = false;
        for (const std::string& line : g_roomChunkLog) logged |= line.find(c.message) != std::string::npos;
        EXPECT_TRUE(logged);
        EXPECT_EQ(Room_GetCount(), 0); // nothing half-read is kept
    }
}

TEST_F(RoomChunk, ARoomOfEightViewsReadsEveryView)
{
    RoomDesc hall = Hall();
    hall.views.resize(8);
    hall.views[7].visible = true;
    hall.views[7].portX = 77;
    ASSERT_TRUE(Load({hall}));
    ASSERT_EQ(Room_GetCount(), 1);
    EXPECT_TRUE(Room_Data(0)->views[7].visible);
    EXPECT_EQ(Room_Data(0)->views[7].portX, 77);
}

// ---- The layer list ----

RoomWord W(int32_t v) { return RoomWord::I(v); }
RoomWord Fl(float f) { return RoomWord::F(f); }

RoomRecord SpriteRecord(const char* name, int32_t sprite, float x)
{
    return {RoomWord::Text(name),     W(sprite), Fl(x), Fl(0), Fl(1), Fl(1),
            RoomWord::U(0x80FFFFFFu), Fl(1),     W(0),  Fl(2), Fl(0)};
}

RoomDesc LayeredRoom()
{
    RoomDesc r = Hall();
    r.version = 4;
    RoomLayerDesc assets;
    assets.name = "Assets";
    assets.id = 7;
    assets.type = 3;
    assets.depth = 100;
    assets.assets[1] = {SpriteRecord("a", 1, 10), SpriteRecord("b", 2, 20), SpriteRecord("c", 3, 30)};
    RoomLayerDesc instances;
    instances.name = "Instances";
    instances.id = 8;
    instances.type = 2;
    instances.depth = 0;
    instances.instanceIds = {100001, 100002};
    RoomLayerDesc tiles;
    tiles.name = "Tiles";
    tiles.id = 9;
    tiles.type = 4;
    tiles.depth = 200;
    tiles.tileset = 2, tiles.tilesWide = 3, tiles.tilesHigh = 2;
    tiles.tileStream = {0x83, 5, 0, 0, 0, 0x02, 7, 0, 0, 0, 8, 0, 0, 0};
    RoomLayerDesc noTiles = tiles;
    noTiles.name = "NoTiles";
    noTiles.id = 10;
    noTiles.tileset = -1;
    RoomLayerDesc effect;
    effect.name = "Glow";
    effect.id = 11;
    effect.type = 1;
    effect.depth = 300;
    effect.background = {W(1), W(0), W(4), W(1), W(0), W(0), RoomWord::U(0xFF0000FFu), Fl(0), Fl(0.5f), W(1)};
    effect.effectType = "_filter_glow";
    effect.properties = {{1, "C", "#FF0000FF"}, {2, "T", "noise.png"}, {0, "S", "0.5"}, {0, "S", "0.25"}};
    RoomLayerDesc effectLayer = effect;
    effectLayer.name = "FX";
    effectLayer.id = 12;
    effectLayer.type = 6;
    r.layers = {assets, instances, tiles, noTiles, effect, effectLayer};
    return r;
}

std::vector<int32_t> SpriteIndices(const CLayer* layer)
{
    std::vector<int32_t> out;
    for (const CLayerElement* e = layer->firstElement; e != nullptr; e = e->next)
        out.push_back(e->Kind() == LAYER_ELEMENT_SPRITE     ? static_cast<const CLayerSpriteElement*>(e)->sprite_index
                      : e->Kind() == LAYER_ELEMENT_INSTANCE ? static_cast<const CLayerInstanceElement*>(e)->inst_id
                                                            : -1);
    return out;
}

std::vector<int32_t> Ids(const CLayer* layer)
{
    std::vector<int32_t> out;
    for (const CLayerElement* e = layer->firstElement; e != nullptr; e = e->next) out.push_back(e->id);
    return out;
}

TEST_F(RoomChunk, LayerRecordsBuildTheDefinitionsLayersAndTheLiveCopyKeepsTheirIds)
{
    ASSERT_TRUE(Load({LayeredRoom()}));
    CRoom* def = Room_StoredLayers(0);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->layerCount, 6);
    // Layers by depth.
    std::vector<int32_t> order;
    for (const CLayer* l = def->firstLayer; l != nullptr; l = l->next) order.push_back(l->id);
    EXPECT_EQ(order, (std::vector<int32_t>{8, 7, 9, 10, 11, 12}));
    EXPECT_GE(Layer_GetMaxStoredId(), 12);

    CLayer* assets = Layer_FindById(def, 7);
    ASSERT_NE(assets, nullptr);
    EXPECT_STREQ(assets->name, "Assets");
    EXPECT_EQ(SpriteIndices(assets), (std::vector<int32_t>{3, 2, 1})); // stored A, B, C
    const auto* c = static_cast<const CLayerSpriteElement*>(assets->firstElement);
    EXPECT_STREQ(c->name, "c");
    EXPECT_EQ(c->x, 30.0f);
    EXPECT_EQ(c->image_blend, 0xFFFFFFu);
    EXPECT_NEAR(c->image_alpha, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(c->sequenceHead, 2.0f);
    EXPECT_EQ(SpriteIndices(Layer_FindById(def, 8)), (std::vector<int32_t>{100002, 100001})); // unbound
    EXPECT_EQ(static_cast<const CLayerInstanceElement*>(Layer_FindById(def, 8)->firstElement)->instance, nullptr);

    const CLayer* tiles = Layer_FindById(def, 9);
    ASSERT_EQ(tiles->elementCount, 1);
    const auto* map = static_cast<const CLayerTilemapElement*>(tiles->firstElement);
    EXPECT_EQ(map->tileset_index, 2);
    EXPECT_EQ(std::vector<uint32_t>(map->cells, map->cells + 6), (std::vector<uint32_t>{5, 5, 5, 5, 7, 8}));
    EXPECT_EQ(Layer_FindById(def, 10)->elementCount, 0); // tile set -1: no tilemap

    const CLayer* glow = Layer_FindById(def, 11);
    ASSERT_NE(glow->effectInfo, nullptr);
    EXPECT_EQ(glow->effectInfo->typeName, "_filter_glow");
    EXPECT_EQ(glow->effectInfo->singleLayerOnly, 1);
    ASSERT_EQ(glow->effectInfo->params.size(), 2u); // the .png text is skipped
    EXPECT_EQ(glow->effectInfo->params[0].name, "C");
    EXPECT_EQ(glow->effectInfo->params[0].floats, (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(glow->effectInfo->params[1].name, "S");
    EXPECT_EQ(glow->effectInfo->params[1].floats, (std::vector<float>{0.5f, 0.25f}));
    const auto* background = static_cast<const CLayerBackgroundElement*>(glow->firstElement);
    ASSERT_NE(background->settings, nullptr);
    EXPECT_EQ(background->settings->spriteIndex, 4);
    EXPECT_EQ(background->settings->blend, 0xFFu);
    EXPECT_EQ(background->settings->speedType, 1);
    EXPECT_EQ(Layer_FindById(def, 12)->effectInfo->singleLayerOnly, 0);

    // The live copy: elements back in stored order, with the definition's ids.
    CRoom live;
    live.CopyFromDefinition(Room_Data(0), false);
    CLayer* liveAssets = Layer_FindById(&live, 7);
    ASSERT_NE(liveAssets, nullptr);
    EXPECT_EQ(SpriteIndices(liveAssets), (std::vector<int32_t>{1, 2, 3}));
    std::vector<int32_t> defIds = Ids(assets);
    EXPECT_EQ(Ids(liveAssets), std::vector<int32_t>(defIds.rbegin(), defIds.rend()));
    EXPECT_EQ(Layer_FindElementById(&live, defIds[0], nullptr), liveAssets->lastElement);
    const auto* liveMap = static_cast<const CLayerTilemapElement*>(Layer_FindById(&live, 9)->firstElement);
    EXPECT_NE(liveMap->cells, map->cells); // owned
    EXPECT_EQ(liveMap->cells[5], 8u);
    EXPECT_EQ(Layer_FindById(&live, 11)->effectInfo->params.size(), 2u);
    Room_ClearLayers(&live);
}

TEST_F(RoomChunk, TheSequenceListMakesASequenceLayer)
{
    RoomDesc r = Hall();
    r.version = 4;
    r.sequences = {0, 5};
    SequenceManager::CreateSequence()->name = MemoryManager::StrDup("seq_a");
    ASSERT_TRUE(Load({r}));
    SequenceManager::Shutdown();
    CRoom* def = Room_StoredLayers(0);
    const CLayer* layer = Layer_FindByName(def, "Sequence");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->depth, 0);
    ASSERT_EQ(layer->elementCount, 1); // index 5 names no sequence
    EXPECT_EQ(static_cast<const CLayerSequenceElement*>(layer->firstElement)->sequence, 0);
}

void LayerOutside(std::vector<uint8_t>& f, uint32_t entry)
{
    const uint32_t list = LoadU32(f.data() + entry + 0x5C);
    StoreU32(f.data() + list + 4, uint32_t(f.size()) - 8);
}
void HugeTilemap(std::vector<uint8_t>& f, uint32_t entry)
{
    const uint32_t list = LoadU32(f.data() + entry + 0x5C);
    const uint32_t layer = LoadU32(f.data() + list + 4 + 4 * 2); // the "Tiles" layer
    StoreU32(f.data() + layer + 4 * 13, 0x10000);
    StoreU32(f.data() + layer + 4 * 14, 0x10000);
}
void SpriteListOutside(std::vector<uint8_t>& f, uint32_t entry)
{
    const uint32_t list = LoadU32(f.data() + entry + 0x5C);
    const uint32_t layer = LoadU32(f.data() + list + 4);
    const uint32_t sprites = LoadU32(f.data() + layer + 4 * 13);
    StoreU32(f.data() + sprites, 0x7FFFFFFF);
}

TEST_F(RoomChunk, LayerRecordsThatDoNotFitRefuseTheChunk)
{
    using Patch = void (*)(std::vector<uint8_t>&, uint32_t);
    const struct {
        Patch patch;
        const char* message;
    } cases[] = {
        {LayerOutside, "layer record at"},
        {HugeTilemap, "tilemap of 65536 x 65536 cells"},
        {SpriteListOutside, "sprite list of 2147483647 entries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        GameData_Free();
        GameHeader_Reset();
        g_roomChunkLog.clear();
        EXPECT_FALSE(Load({LayeredRoom()}, c.patch));
        bool logged = false;
        for (const std::string& line : g_roomChunkLog) logged |= line.find(c.message) != std::string::npos;
        EXPECT_TRUE(logged);
        EXPECT_EQ(Room_GetCount(), 0);
    }
}

} // namespace
