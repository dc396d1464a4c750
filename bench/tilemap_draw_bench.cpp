// A 256 x 256 tilemap of 16-pixel tiles drawn into a 1280 x 720 draw rectangle
// on the recording device (logging off): the fast path (vertices straight into
// the batch, rows and columns culled), the fast path with sprite culling off
// (every cell), and the general path (each tile through the tile set's own
// draw, every cell) as the baseline. Cells: random tiles with random mirror,
// flip and rotate bits, one in eight empty.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "graphics/graphics_assets.h"
#include "graphics/texture_table.h"
#include "platform/gpu.h"
#include "render/display.h"
#include "render/gpu_device.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "rooms/backgrounds.h"
#include "rooms/draw_events.h"
#include "rooms/layers.h"
#include "rooms/tile_draw.h"
#include "rooms/tilemaps.h"

namespace {

constexpr int32_t kMapSize = 256, kTile = 16, kBorder = 2, kColumns = 16, kTiles = 256;
constexpr int32_t kPage = (kTile + 2 * kBorder) * kColumns; // 320 x 320

struct TilemapBench {
    int32_t texture = -1;
    TexturePageEntry trimmed{};
    CLayerTilemapElement map;
    std::vector<uint32_t> cells;

    TilemapBench()
    {
        Gpu_Recording().Reset();
        Gpu_Recording().SetLogging(false);
        Gpu_SetBackend(&Gpu_Recording());
        GR_D3D_CreateDevice();
        VertexBuilder_CreateDeviceObjects();
        std::vector<uint8_t> pixels(size_t(kPage) * size_t(kPage) * 4, 0xFF);
        texture = GR_Texture_CreateFromRaw(kPage, kPage, pixels.data(), uint32_t(pixels.size()), 6, 0);
        // The same picture as a page entry trimmed by one column: drawn tile by tile.
        trimmed.sourceWidth = trimmed.targetWidth = kPage - 1;
        trimmed.sourceHeight = trimmed.targetHeight = trimmed.boundingHeight = kPage;
        trimmed.boundingWidth = kPage;
        trimmed.texture = int16_t(texture);
        std::mt19937 random(7);
        cells.resize(size_t(kMapSize) * size_t(kMapSize));
        for (uint32_t& c : cells) {
            const uint32_t index = random() % kTiles;
            c = random() % 8 == 0 ? 0 : (index == 0 ? 1 : index) | ((random() % 8) << 28);
        }
        map.tileset_index = 0;
        map.width = map.height = kMapSize;
        map.cells = cells.data();
        Room_SetDrawRectangle(DrawRect{0, 0, 1280, 720});
    }
    ~TilemapBench()
    {
        map.cells = nullptr;
        Background_Clear();
        GR_D3D_Shutdown();
        Gpu_SetBackend(nullptr);
    }
    void UseTileSet(bool viaTrimmedEntry)
    {
        auto* ts = new CBackground();
        ts->tileWidth = ts->tileHeight = kTile;
        ts->borderX = ts->borderY = kBorder;
        ts->columns = kColumns;
        ts->framesPerTile = 1;
        ts->tileCount = kTiles;
        for (uint32_t t = 0; t < uint32_t(kTiles); ++t) ts->tileIds.push_back(t);
        if (viaTrimmedEntry)
            ts->pageEntry = &trimmed;
        else
            ts->textureIndex = texture;
        Background_SetData(0, ts);
    }
    void Run(benchmark::State& state)
    {
        const DrawRect rect{0, 0, 1280, 720};
        VertexBuilder_ResetCounters();
        for (auto _ : state) {
            Layer_DrawTilemap(rect, nullptr, &map, 0, 0, 0);
            VertexBuilder_Flush();
            VertexBuilder_EndFrame();
        }
        state.counters["draws/frame"] = double(VertexBuilder_BatchCount()) / double(state.iterations());
    }
};

void BM_TilemapFastCulled(benchmark::State& state)
{
    TilemapBench b;
    b.UseTileSet(false);
    if (!Tileset_UsesFastPath(Background_Data(0))) return state.SkipWithError("no fast path");
    b.Run(state);
    // The textures own their index: a table entry made here goes with the device.
    Background_Data(0)->textureIndex = -1;
}
BENCHMARK(BM_TilemapFastCulled)->Unit(benchmark::kMicrosecond);

void BM_TilemapFastEveryCell(benchmark::State& state)
{
    TilemapBench b;
    b.UseTileSet(false);
    if (!Tileset_UsesFastPath(Background_Data(0))) return state.SkipWithError("no fast path");
    GR_Projection.spriteCulling = false;
    b.Run(state);
    GR_Projection.spriteCulling = true;
    Background_Data(0)->textureIndex = -1;
}
BENCHMARK(BM_TilemapFastEveryCell)->Unit(benchmark::kMicrosecond);

void BM_TilemapGeneralBaseline(benchmark::State& state)
{
    TilemapBench b;
    b.UseTileSet(true);
    if (Tileset_UsesFastPath(Background_Data(0))) return state.SkipWithError("fast path taken");
    b.Run(state);
    Background_Data(0)->pageEntry = nullptr;
}
BENCHMARK(BM_TilemapGeneralBaseline)->Unit(benchmark::kMicrosecond);

} // namespace
