// The tile-set builtins called from a game's own code: a data file written by
// the tools with a tile set (four frames per tile, a quarter second each) on a
// texture page, a tilemap layer, and an object whose Create event asks the tile
// set and whose Draw event draws tiles and a tilemap. Started as the executable
// starts, on the gl backend over EGL; what reaches the vertex batch is read
// through its sink. Skipped, with the reason, where EGL cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bytecode_assembler.h"
#include "fresh_runner.h"
#include "gamedata_writer.h"
#include "gamedata_writer_backgrounds.h"
#include "gamedata_writer_objects.h"
#include "gamedata_writer_rooms.h"
#include "gamedata_writer_sprites.h"
#include "gamedata_writer_vari.h"
#include "graphics/image_decoders.h"
#include "host/frame.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "platform/gpu.h"
#include "graphics/graphics_assets.h"
#include "graphics/texture_table.h"
#include "render/surfaces.h"
#include "rooms/backgrounds.h"
#include "render/vertex_batch.h"
#include "script/array.h"
#include "script/object.h"
#include "script/string.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

using TileAsm = BytecodeAssembler;

constexpr int32_t kTsTile = 8, kTsBorder = 1, kTsTiles = 4, kTsFrames = 4;
constexpr int32_t kTsPageWidth = (kTsTile + 2 * kTsBorder) * kTsTiles, kTsPageHeight = kTsTile + 2 * kTsBorder;
constexpr int32_t kTsLayerId = 7;
constexpr float kTsLayerY = 100;
// Tile 1 animates 1, 2, 3, 1; tile 2 shows itself only; tile 3 shows itself then stops.
constexpr uint32_t kTsIds[kTsTiles * kTsFrames] = {0, 0, 0, 0, 1, 2, 3, 1, 2, 2, 2, 2, 3, 3, 0, 0};

// One code entry with the places that name a variable or a function.
struct TileScriptCode {
    TileAsm code;
    std::vector<std::pair<int32_t, std::string>> variables;
    std::vector<std::pair<int32_t, std::string>> functions;

    // name(arguments...): each a number, or the value of self.<variable> when a
    // name is given; the result goes to self.<into> or is dropped.
    TileScriptCode& Call(const char* name, std::vector<std::pair<double, const char*>> arguments,
                         const char* into = nullptr)
    {
        for (auto a = arguments.rbegin(); a != arguments.rend(); ++a) {
            if (a->second != nullptr) {
                variables.emplace_back(code.Here(), a->second);
                code.PushVar(INSTANCE_SELF, TileAsm::VarRef(0));
            } else {
                code.PushDouble(a->first).Conv(BT_DOUBLE, BT_VARIABLE);
            }
        }
        functions.emplace_back(code.Here() + 4, name);
        code.Call(0, int16_t(arguments.size()));
        if (into == nullptr) {
            code.PopZ(BT_VARIABLE);
        } else {
            variables.emplace_back(code.Here(), into);
            code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, TileAsm::VarRef(0));
        }
        return *this;
    }
};

std::vector<uint8_t> TileScriptGame()
{
    GameDataWriter w;
    HeaderDesc header;
    header.windowWidth = 320, header.windowHeight = 240;
    header.roomOrder = {0};
    header.lastInstanceId = 100001;
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});

    TileScriptCode create, draw;
    create.Call("tileset_get_info", {{0, nullptr}}, "info")
        .Call("tileset_get_info", {{1, nullptr}}, "missing_info")
        .Call("tileset_get_name", {{0, nullptr}}, "name")
        .Call("tileset_get_name", {{99, nullptr}}, "missing_name")
        .Call("layer_tilemap_get_id", {{kTsLayerId, nullptr}}, "tilemap");
    create.code.Exit();
    draw.Call("draw_tile", {{0, nullptr}, {1, nullptr}, {6, nullptr}, {10, nullptr}, {20, nullptr}})
        .Call("draw_tile", {{0, nullptr}, {double(0x10000000), nullptr}, {0, nullptr}, {30, nullptr}, {20, nullptr}})
        .Call("draw_tilemap", {{0, "tilemap"}, {200, nullptr}, {40, nullptr}});
    draw.code.Exit();
    TileScriptCode* codes[] = {&create, &draw};
    const std::vector<FilePlace> starts =
        WriteCode(w, {create.code.Entry("tiles_create"), draw.code.Entry("tiles_draw")}, true);
    CodeReferences refs;
    for (size_t k = 0; k < 2; ++k) refs.Add(starts[k], codes[k]->functions, codes[k]->variables);
    refs.Write(w);

    TexturePageDesc entry;
    entry.sourceWidth = entry.targetWidth = entry.boundingWidth = kTsPageWidth;
    entry.sourceHeight = entry.targetHeight = entry.boundingHeight = kTsPageHeight;
    const std::vector<FilePlace> entries = WriteTexturePages(w, {entry});
    TextureDesc page;
    page.width = kTsPageWidth, page.height = kTsPageHeight;
    page.image = EncodePNG(kTsPageWidth, kTsPageHeight,
                           std::vector<uint8_t>(size_t(kTsPageWidth) * size_t(kTsPageHeight) * 4, 0xFF));
    WriteTextures(w, {page});
    BackgroundDesc set;
    set.name = "ts_anim";
    set.pageEntry = entries[0];
    set.tileWidth = set.tileHeight = kTsTile;
    set.borderX = set.borderY = kTsBorder;
    set.columns = kTsTiles;
    set.framesPerTile = kTsFrames;
    set.tileCount = kTsTiles;
    set.frameLengthUs = 250000;
    set.tileIds.assign(std::begin(kTsIds), std::end(kTsIds));
    BackgroundDesc empty;
    empty.present = false;
    WriteBackgrounds(w, {set, empty});

    ObjectDesc thing;
    thing.name = "obj_tiles";
    thing.events = {{EVENT_CREATE, 0, 0}, {EVENT_DRAW, EVENT_DRAW_NORMAL, 1}};
    WriteObjects(w, {thing}, header.version);
    RoomDesc room;
    room.name = "rm_tiles";
    room.width = 320, room.height = 240;
    room.placed = {{0, 0, 0, 100001}};
    room.creationOrder = {100001};
    RoomLayerDesc instances;
    instances.name = "Instances";
    instances.id = 1;
    instances.type = 2;
    instances.instanceIds = {100001};
    RoomLayerDesc tiles;
    tiles.name = "Tiles";
    tiles.id = kTsLayerId;
    tiles.type = 4;
    tiles.depth = 10;
    tiles.y = kTsLayerY;
    tiles.tileset = 0;
    tiles.tilesWide = 2, tiles.tilesHigh = 1;
    // Tile 2, then index 0 with the mirror bit.
    tiles.tileStream = {2, 2, 0, 0, 0, 0, 0, 0, 0x10};
    room.layers = {instances, tiles};
    WriteRooms(w, {room});
    WriteIdList(w, "GLOB", {});
    return w.Build();
}

// A textured quad as the batch got it: its top-left corner and first u.
struct TsQuad {
    float x, y, u;
};
std::vector<TsQuad> g_tsQuads;
const GRTexture* g_tsPage = nullptr; // the tile set's page

void TsCollect(int32_t kind, GRTexture* texture, uint32_t formatId, const uint8_t* vertices, int32_t count)
{
    if (kind != kPrimitiveTriangleList || formatId != kFormatTextured || texture != g_tsPage) return;
    for (int32_t k = 0; k + 6 <= count; k += 6) {
        BatchVertex24 v[6];
        std::memcpy(v, vertices + size_t(k) * sizeof(BatchVertex24), sizeof v);
        float x = v[0].x, y = v[0].y, u = v[0].u;
        for (const BatchVertex24& c : v)
            if (c.x <= x && c.y <= y) x = c.x, y = c.y, u = std::min(u, c.u);
        g_tsQuads.push_back({x, y, u});
    }
}

// The u of the left edge of a tile id's picture.
float TsTileU(uint32_t id) { return float(id * (kTsTile + 2 * kTsBorder) + kTsBorder) / float(kTsPageWidth); }

const RValue* TsMember(const RValue* s, const char* name)
{
    return s != nullptr && s->Kind() == VALUE_OBJECT ? DVObjectBase_FindMemberByName(s->obj, name) : nullptr;
}

class TileScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (Gpu_GL() == nullptr || !Gpu_GLAvailable(&why)) GTEST_SKIP() << "EGL cannot start here: " << why;
        box.Enter(box.root);
        ImageDecoders_Install();
        Runner_ResetAsNewProcess();
        GR_Surface_Reset();
        AppSurface_Reset();
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/data.win", TileScriptGame()));
        Gpu_AllowGL(true);
        started = true;
    }
    void TearDown() override
    {
        VertexBuilder_SetSink(nullptr);
        g_tsQuads.clear();
        if (!started) return;
        Runner_EndGame();
        Runner_StopInput();
        Runner_Shutdown();
        Gpu_AllowGL(false);
        Gpu_SetBackend(nullptr);
        Runner_SetGameDataPath("");
        g_Runner.running = false;
        AppSurface_Reset();
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    bool started = false;
};

TEST_F(TileScript, BuiltinsReadTheTileSetAndDrawTilesFromScript)
{
    CapturedStdOut out;
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running) << out.Text();
    CInstance* self = Instance_FindById(100001);
    ASSERT_NE(self, nullptr);

    // tileset_get_info: the record as a struct; an empty slot leaves the result alone.
    const RValue* info = DVObjectBase_FindMemberByName(self, "info");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->Kind(), VALUE_OBJECT);
    const struct {
        const char* key;
        double value;
    } numbers[] = {{"width", kTsPageWidth},      {"height", kTsPageHeight},  {"tile_width", kTsTile},
                   {"tile_border_x", kTsBorder}, {"tile_columns", kTsTiles}, {"tile_count", kTsTiles},
                   {"frame_count", kTsFrames},   {"frame_length_ms", 250},   {"sprite_index", -1}};
    for (const auto& n : numbers) {
        const RValue* v = TsMember(info, n.key);
        ASSERT_NE(v, nullptr) << n.key;
        EXPECT_EQ(v->Kind(), VALUE_REAL) << n.key;
        EXPECT_DOUBLE_EQ(v->real, n.value) << n.key;
    }
    // Only tile 1 shows other pictures than its own: [1, 2, 3, 1].
    const RValue* frames = TsMember(info, "frames");
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(TsMember(frames, "2"), nullptr);
    EXPECT_EQ(TsMember(frames, "3"), nullptr);
    const RValue* animated = TsMember(frames, "1");
    ASSERT_NE(animated, nullptr);
    ASSERT_EQ(animated->Kind(), VALUE_ARRAY);
    std::vector<double> ids;
    for (int32_t k = 0; k < 8; ++k)
        if (const RValue* e = Array_ElementOrNull(const_cast<RValue*>(animated), k)) ids.push_back(e->real);
    EXPECT_EQ(ids, (std::vector<double>{1, 2, 3, 1}));
    const RValue* missing = DVObjectBase_FindMemberByName(self, "missing_info");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Kind(), VALUE_UNDEFINED);
    const RValue* name = DVObjectBase_FindMemberByName(self, "name");
    const RValue* missingName = DVObjectBase_FindMemberByName(self, "missing_name");
    ASSERT_TRUE(name != nullptr && missingName != nullptr);
    EXPECT_STREQ(RValue_StringText(name), "ts_anim");
    EXPECT_STREQ(RValue_StringText(missingName), "<undefined>");

    // One frame: the room draws its tilemap layer, the Draw event draws by script.
    const CBackground* set = Background_Data(0);
    ASSERT_TRUE(set != nullptr && set->pageEntry != nullptr);
    const TextureTableEntry* page = GR_Texture_Get(set->pageEntry->texture);
    ASSERT_TRUE(page != nullptr && page->texture != nullptr);
    g_tsPage = page->texture;
    VertexBuilder_SetSink(TsCollect);
    Run_DoFrame();
    VertexBuilder_SetSink(nullptr);
    auto find = [](float x, float y) {
        return std::find_if(g_tsQuads.begin(), g_tsQuads.end(), [&](const TsQuad& q) { return q.x == x && q.y == y; });
    };
    // draw_tile at frame 6 of 4 shows frame 2 of tile 1: picture 3.
    auto tile = find(10, 20);
    ASSERT_NE(tile, g_tsQuads.end());
    EXPECT_FLOAT_EQ(tile->u, TsTileU(3));
    // Index 0 with the mirror bit draws nothing, on the layer and by script.
    EXPECT_EQ(find(30, 20), g_tsQuads.end());
    EXPECT_EQ(find(208, 40), g_tsQuads.end());
    EXPECT_EQ(find(8, kTsLayerY), g_tsQuads.end());
    // draw_tilemap puts cell (0, 0) at the given place; the layer draws it at its offset.
    auto drawn = find(200, 40);
    ASSERT_NE(drawn, g_tsQuads.end());
    EXPECT_FLOAT_EQ(drawn->u, TsTileU(2));
    auto layered = find(0, kTsLayerY);
    ASSERT_NE(layered, g_tsQuads.end());
    EXPECT_FLOAT_EQ(layered->u, TsTileU(2));
    EXPECT_EQ(g_tsQuads.size(), 3u);
    EXPECT_EQ(out.Text().find("rror"), std::string::npos) << out.Text();
}

} // namespace
