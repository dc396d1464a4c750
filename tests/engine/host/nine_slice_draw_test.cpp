// Nine-slice frames drawn from a running game: a tools-written data file whose
// sprite entries carry the nine-slice block, started with Runner_StartUp; the
// draw builtins are called as script calls them and every vertex that reaches
// the vertex batch is recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fresh_runner.h"
#include "graphics/image_decoders.h"
#include "graphics/nine_slice.h"
#include "graphics/sprites.h"
#include "host/frame.h"
#include "render/vertex_batch.h"
#include "script/array.h"
#include "script/errors.h"
#include "script/method.h"
#include "script/variable_access.h"
#include "script/variable_names.h"
#include "running_game.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

struct NsBatch {
    int32_t kind;
    std::vector<BatchVertex24> vertices;
};
std::vector<NsBatch> g_nsBatches;

void NsRecord(int32_t kind, GRTexture*, uint32_t formatId, const uint8_t* vertices, int32_t count)
{
    if (formatId != kFormatTextured) return;
    NsBatch b{kind, std::vector<BatchVertex24>(size_t(count))};
    std::memcpy(b.vertices.data(), vertices, size_t(count) * sizeof(BatchVertex24));
    g_nsBatches.push_back(std::move(b));
}

// The batches one builtin call draws.
std::vector<NsBatch> NsDrawn(const char* name, const std::vector<double>& arguments)
{
    VertexBuilder_Flush();
    g_nsBatches.clear();
    VertexBuilder_SetSink(NsRecord);
    RunningCall(name, arguments);
    VertexBuilder_Flush();
    VertexBuilder_SetSink(nullptr);
    return g_nsBatches;
}

struct NsBox {
    float left, top, right, bottom;
};
NsBox NsExtent(const std::vector<BatchVertex24>& v)
{
    NsBox b{v[0].x, v[0].y, v[0].x, v[0].y};
    for (const BatchVertex24& p : v)
        b.left = std::min(b.left, p.x), b.top = std::min(b.top, p.y), b.right = std::max(b.right, p.x),
        b.bottom = std::max(b.bottom, p.y);
    return b;
}

// The signs of the triangles' areas: +1, -1, or 0 when every triangle is empty.
int NsWinding(const std::vector<BatchVertex24>& v)
{
    int sign = 0;
    for (size_t k = 0; k + 2 < v.size(); k += 3) {
        const float a = (v[k + 1].x - v[k].x) * (v[k + 2].y - v[k].y) - (v[k + 1].y - v[k].y) * (v[k + 2].x - v[k].x);
        if (a == 0) continue;
        const int s = a > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return 0;
        sign = s;
    }
    return sign;
}

class NineSliceDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
        ImageDecoders_Install();
        g_nsBatches.clear();
    }
    void TearDown() override
    {
        VertexBuilder_SetSink(nullptr);
        if (started) {
            Runner_EndGame();
            Runner_StopInput();
            Runner_Shutdown();
        }
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }
    // Sprite 0: 32 x 32, borders 4, 6, 8, 2, all stretch. Sprite 1: the same
    // borders on an image trimmed to (4, 2) 24 x 28, origin (16, 16). Sprite
    // 2: borders of 16 that fill the frame.
    ::testing::AssertionResult Start(std::vector<RoomLayerDesc> layers = {})
    {
        RunningGame game;
        game.pageWidth = game.pageHeight = 32;
        game.pageImage.assign(32 * 32 * 4, 255);
        TexturePageDesc whole;
        whole.sourceWidth = whole.sourceHeight = 32;
        whole.targetWidth = whole.targetHeight = whole.boundingWidth = whole.boundingHeight = 32;
        TexturePageDesc trimmed = whole;
        trimmed.sourceWidth = trimmed.targetWidth = 24;
        trimmed.sourceHeight = trimmed.targetHeight = 28;
        trimmed.targetX = 4, trimmed.targetY = 2;
        game.pages = {whole, trimmed};
        SpriteDesc s;
        s.name = "spr_panel";
        s.width = s.height = 32;
        s.bboxRight = s.bboxBottom = 31;
        s.version = 3;
        s.hasNineSlice = true;
        s.nineSliceEnabled = true;
        s.nineSliceLeft = 4, s.nineSliceTop = 6, s.nineSliceRight = 8, s.nineSliceBottom = 2;
        s.frames = {{RunningGame::kRunningPageMarker, 0}};
        SpriteDesc t = s;
        t.name = "spr_trimmed";
        t.xOrigin = t.yOrigin = 16;
        t.frames = {{RunningGame::kRunningPageMarker, 1}};
        SpriteDesc f = s;
        f.name = "spr_full";
        f.nineSliceLeft = f.nineSliceTop = f.nineSliceRight = f.nineSliceBottom = 16;
        // Sprite 3: sprite 0's borders with the top edge repeated and the
        // other edges and the centre hidden.
        SpriteDesc r = s;
        r.name = "spr_tiled";
        const int32_t modes[5] = {4, 1, 4, 4, 4};
        std::copy(modes, modes + 5, r.nineSliceModes);
        // Sprite 4: a 1 x 1 centre repeated, the rest stretched.
        SpriteDesc dense = s;
        dense.name = "spr_dense";
        dense.nineSliceLeft = dense.nineSliceTop = 15, dense.nineSliceRight = dense.nineSliceBottom = 16;
        dense.nineSliceModes[NINESLICE_CENTRE] = NINESLICE_REPEAT;
        game.sprites = {s, t, f, r, dense};
        game.objects = {RunningObject("obj_idle", {})};
        game.rooms = {RunningRoom("rm_panel", {{0, 0, 0, 100001}})};
        game.rooms[0].layers = std::move(layers);
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        started = true;
        if (g_Runner.running) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << out.Text();
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

TEST_F(NineSliceDrawing, StretchedFramesKeepTheirBordersAtPixelSize)
{
    ASSERT_TRUE(Start());
    // 100 x 50 at (10, 20): columns 0, 4, 92, 100 and rows 0, 6, 48, 50.
    auto drawn = NsDrawn("draw_sprite_ext", {0, 0, 10, 20, 100.0 / 32, 50.0 / 32, 0, 0xFFFFFF, 0.5});
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].kind, kPrimitiveTriangleList);
    const std::vector<BatchVertex24>& v = drawn[0].vertices;
    ASSERT_EQ(v.size(), 54u);
    const float xs[4] = {10, 14, 102, 110}, ys[4] = {20, 26, 68, 70};
    const float us[4] = {0, 4 / 32.0f, 24 / 32.0f, 1}, vs[4] = {0, 6 / 32.0f, 30 / 32.0f, 1};
    // Quad (i, j) is (i, j), (i+1, j), (i, j+1) and (i, j+1), (i+1, j), (i+1, j+1).
    const int corner[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 6; ++k) {
                const BatchVertex24& p = v[size_t((j * 3 + i) * 6 + k)];
                const int ci = i + corner[k][0], rj = j + corner[k][1];
                EXPECT_FLOAT_EQ(p.x, xs[ci]) << i << "," << j << "," << k;
                EXPECT_FLOAT_EQ(p.y, ys[rj]) << i << "," << j << "," << k;
                EXPECT_FLOAT_EQ(p.u, us[ci]);
                EXPECT_FLOAT_EQ(p.v, vs[rj]);
                EXPECT_EQ(p.colour, 0x7FFFFFFFu); // alpha 0.5 truncates to 127
            }
    const int winding = NsWinding(v);
    EXPECT_NE(winding, 0);

    // Mirrored by one negative scale: the same winding, columns to the left.
    drawn = NsDrawn("draw_sprite_ext", {0, 0, 10, 20, -100.0 / 32, 50.0 / 32, 0, 0xFFFFFF, 1});
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].vertices.size(), 54u);
    EXPECT_EQ(NsWinding(drawn[0].vertices), winding);
    NsBox b = NsExtent(drawn[0].vertices);
    EXPECT_FLOAT_EQ(b.left, -90);
    EXPECT_FLOAT_EQ(b.right, 10);
    EXPECT_FLOAT_EQ(b.top, 20);
    EXPECT_FLOAT_EQ(b.bottom, 70);
    EXPECT_FLOAT_EQ(drawn[0].vertices[1].x, 6); // (1, 0) of the reversed first triangle: the left border 4 px wide
    // Both negative: turned half round, the winding unchanged.
    drawn = NsDrawn("draw_sprite_ext", {0, 0, 10, 20, -100.0 / 32, -50.0 / 32, 0, 0xFFFFFF, 1});
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(NsWinding(drawn[0].vertices), winding);
    b = NsExtent(drawn[0].vertices);
    EXPECT_FLOAT_EQ(b.left, -90);
    EXPECT_FLOAT_EQ(b.top, -30);
}

TEST_F(NineSliceDrawing, SmallSizesTrimmedImagesAndFullBorders)
{
    ASSERT_TRUE(Start());
    struct Case {
        const char* what;
        const char* builtin;
        std::vector<double> args;
        NsBox extent;
    };
    const Case cases[] = {
        // Narrower than the left border and lower than the top one: both cut, no centre.
        {"below the borders", "draw_sprite_stretched", {0, 0, 50, 60, 3, 4}, {50, 60, 53, 64}},
        // Trimmed (4, 2) 24 x 28 at natural size: boundaries clamp to the image;
        // the origin (16, 16) moves it up and left.
        {"trimmed", "draw_sprite", {1, 0, 100, 100}, {88, 86, 112, 114}},
        // Mirrored trimmed frame: the origin keeps the draw size's sign.
        {"trimmed mirrored", "draw_sprite_ext", {1, 0, 100, 100, -1, 1, 0, 0xFFFFFF, 1}, {88, 86, 112, 114}},
        // Stretched draws ignore the origin.
        {"trimmed stretched", "draw_sprite_stretched", {1, 0, 0, 0, 32, 32}, {4, 2, 28, 30}},
        // Borders that fill the frame: the borders at pixel size and an empty centre.
        {"full borders", "draw_sprite_stretched", {2, 0, 0, 0, 64, 64}, {0, 0, 32, 32}},
    };
    for (const Case& c : cases) {
        const auto drawn = NsDrawn(c.builtin, c.args);
        ASSERT_EQ(drawn.size(), 1u) << c.what;
        ASSERT_EQ(drawn[0].vertices.size(), 54u) << c.what;
        for (const BatchVertex24& p : drawn[0].vertices)
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.u) && std::isfinite(p.v)) << c.what;
        const NsBox b = NsExtent(drawn[0].vertices);
        EXPECT_FLOAT_EQ(b.left, c.extent.left) << c.what;
        EXPECT_FLOAT_EQ(b.top, c.extent.top) << c.what;
        EXPECT_FLOAT_EQ(b.right, c.extent.right) << c.what;
        EXPECT_FLOAT_EQ(b.bottom, c.extent.bottom) << c.what;
    }
}

TEST_F(NineSliceDrawing, TurnedFramesTurnAboutThePosition)
{
    ASSERT_TRUE(Start());
    // 90 degrees: (px, py) -> (py, -px) about (50, 50), after the origin (16, 16).
    const auto drawn = NsDrawn("draw_sprite_ext", {1, 0, 50, 50, 1, 1, 90, 0xFFFFFF, 1});
    ASSERT_EQ(drawn.size(), 1u);
    const std::vector<BatchVertex24>& v = drawn[0].vertices;
    ASSERT_EQ(v.size(), 54u);
    // The first grid point (4, 2) trimmed, less the origin: (-12, -14) -> (-14, 12).
    EXPECT_NEAR(v[0].x, 36, 1e-4);
    EXPECT_NEAR(v[0].y, 62, 1e-4);
    // The part, general, corner and tiled draws refuse an enabled nine-slice.
    for (const auto& [name, args] : std::vector<std::pair<const char*, std::vector<double>>>{
             {"draw_sprite_part", {1, 0, 0, 0, 8, 8, 0, 0}},
             {"draw_sprite_tiled", {1, 0, 0, 0}},
         }) {
        std::string message;
        try {
            RunningCall(name, args);
        } catch (const DVKRSException& e) {
            message = e.Message();
        }
        EXPECT_NE(message.find("can't be used to draw sprites that have nine-slice drawing enabled"), std::string::npos)
            << name;
    }
    // With the setting off the sprite draws as one quad again.
    RunningCall("sprite_set_nineslice", {1, -1});
    const auto plain = NsDrawn("draw_sprite_ext", {1, 0, 50, 50, 1, 1, 90, 0xFFFFFF, 1});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_LT(plain[0].vertices.size(), 54u);
}

// The top edge's tiles of sprite 3 drawn 62 wide at (0, 0): the quads after
// the top-left corner, as x from, x to, u from, u to (in texels).
std::vector<std::vector<float>> NsTopTiles(const std::vector<BatchVertex24>& v)
{
    std::vector<std::vector<float>> tiles;
    for (size_t k = 6; k + 6 <= v.size(); k += 6) {
        if (v[k].y != 0 || v[k + 5].y != 6 || v[k].x < 4 || v[k + 5].x > 54) continue; // corners
        tiles.push_back({v[k].x, v[k + 5].x, v[k].u * 32, v[k + 5].u * 32});
    }
    return tiles;
}

// The sprite's nine-slice tile modes set as script sets them (struct.tilemode = [...]),
// then one mode by index (struct.tilemode[index] = value) when index >= 0.
void NsSetModes(double sprite, std::vector<double> modes, int32_t index = -1, double value = 0)
{
    RValue arg, result;
    RValue_InitReal(&arg, sprite);
    RValue_InitUndefined(&result);
    const int32_t id = Function_FindBuiltin("sprite_get_nineslice");
    ASSERT_GE(id, 0);
    g_BuiltinTable[id].function(result, nullptr, nullptr, 1, &arg);
    ASSERT_EQ(result.Kind(), VALUE_OBJECT);
    RValue array;
    RValue_InitUndefined(&array);
    for (size_t i = 0; i < modes.size(); ++i) RValue_InitReal(Array_SlotForWrite(&array, int32_t(i)), modes[i]);
    Variable_SetOnValue(&result, Variable_FindSlotByName(result.obj, "tilemode"), ARRAY_INDEX_NONE, &array);
    RValue_Free(&array);
    if (index >= 0) {
        RValue one;
        RValue_InitReal(&one, value);
        Variable_SetOnValue(&result, Variable_FindSlotByName(result.obj, "tilemode"), index, &one);
    }
    RValue_Free(&result);
}

TEST_F(NineSliceDrawing, TiledEdgesRepeatMirrorAndRebuildOnChange)
{
    ASSERT_TRUE(Start());
    // 62 wide: the top edge's 20-pixel source fills 50 pixels as 20 + 20 + 10,
    // the last tile's texture cut in proportion; four corners, nothing else.
    const std::vector<double> args = {3, 0, 0, 0, 62.0 / 32, 1, 0, 0xFFFFFF, 1};
    auto drawn = NsDrawn("draw_sprite_ext", args);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].vertices.size(), size_t(4 * 6 + 3 * 6));
    using Tiles = std::vector<std::vector<float>>;
    EXPECT_EQ(NsTopTiles(drawn[0].vertices), (Tiles{{4, 24, 4, 24}, {24, 44, 4, 24}, {44, 54, 4, 14}}));
    const int winding = NsWinding(drawn[0].vertices);
    EXPECT_EQ(winding, NsWinding(NsDrawn("draw_sprite", {0, 0, 0, 0})[0].vertices));
    // Mirrored: the tiles to the left, the winding kept.
    drawn = NsDrawn("draw_sprite_ext", {3, 0, 0, 0, -62.0 / 32, 1, 0, 0xFFFFFF, 1});
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].vertices.size(), size_t(4 * 6 + 3 * 6));
    EXPECT_EQ(NsWinding(drawn[0].vertices), winding);
    EXPECT_FLOAT_EQ(NsExtent(drawn[0].vertices).left, -62);

    // Mirror: the second tile shows the source flipped; the change rebuilds the
    // mesh for the same size.
    NsSetModes(3, {4, 2, 4, 4, 4});
    drawn = NsDrawn("draw_sprite_ext", args);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(NsTopTiles(drawn[0].vertices), (Tiles{{4, 24, 4, 24}, {24, 44, 24, 4}, {44, 54, 4, 14}}));

    // Blank: one copy at the region's start. A mode outside 0..4 draws as blank.
    for (double mode : {3.0, 9.0}) {
        NsSetModes(3, {4, 1, 4, 4, 4}, 1, mode);
        drawn = NsDrawn("draw_sprite_ext", args);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(NsTopTiles(drawn[0].vertices), (Tiles{{4, 24, 4, 24}})) << mode;
    }

    // Moved and turned: the mesh is placed at the position and turned about it.
    NsSetModes(3, {4, 1, 4, 4, 4});
    drawn = NsDrawn("draw_sprite_ext", {3, 0, 100, 50, 62.0 / 32, 1, 0, 0xFFFFFF, 1});
    ASSERT_EQ(drawn.size(), 1u);
    const NsBox b = NsExtent(drawn[0].vertices);
    EXPECT_FLOAT_EQ(b.left, 100);
    EXPECT_FLOAT_EQ(b.right, 162);
    drawn = NsDrawn("draw_sprite_ext", {3, 0, 100, 50, 62.0 / 32, 1, 90, 0xFFFFFF, 1});
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(drawn[0].vertices[6].x, 100, 1e-3); // the first top tile's (4, 0) -> (0, -4)
    EXPECT_NEAR(drawn[0].vertices[6].y, 46, 1e-3);

    // The same struct serving the trimmed sprite at the same size: rebuilt for
    // it, so the corners and tiles outside its image are gone.
    RValue arg, shared;
    RValue_InitReal(&arg, 3);
    RValue_InitUndefined(&shared);
    g_BuiltinTable[Function_FindBuiltin("sprite_get_nineslice")].function(shared, nullptr, nullptr, 1, &arg);
    RValue setArgs[2], ignored;
    RValue_InitReal(&setArgs[0], 1);
    setArgs[1] = shared;
    RValue_InitUndefined(&ignored);
    g_BuiltinTable[Function_FindBuiltin("sprite_set_nineslice")].function(ignored, nullptr, nullptr, 2, setArgs);
    RValue_Free(&ignored);
    RValue_Free(&shared);
    EXPECT_EQ(NsDrawn("draw_sprite_stretched", {3, 0, 0, 0, 62, 32})[0].vertices.size(), size_t(7 * 6));
    drawn = NsDrawn("draw_sprite_stretched", {1, 0, 0, 0, 62, 32});
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].vertices.size(), size_t(4 * 6)); // only the top-right corner lies in the image
    EXPECT_FLOAT_EQ(drawn[0].vertices[0].u, 0);         // the first tile starts at the image's left edge
}

TEST_F(NineSliceDrawing, LargeMeshesGoOutInBoundedBatches)
{
    ASSERT_TRUE(Start());
    // A 100 x 100 centre of 1-pixel tiles: 10,000 quads and the eight others.
    const auto drawn = NsDrawn("draw_sprite_stretched", {4, 0, 0, 0, 131, 131});
    ASSERT_GT(drawn.size(), 1u);
    size_t total = 0;
    for (const NsBatch& b : drawn) {
        EXPECT_EQ(b.kind, kPrimitiveTriangleList);
        EXPECT_LE(b.vertices.size(), size_t(VertexBuilder_GetMaxVertices()));
        EXPECT_EQ(b.vertices.size() % 3, 0u);
        total += b.vertices.size();
    }
    EXPECT_EQ(total, size_t((10000 + 8) * 6));
    const NsBox b = NsExtent(drawn.back().vertices);
    EXPECT_LE(b.right, 131);
    EXPECT_LE(b.bottom, 131);
}

// A room background showing a nine-slice sprite reports it on the console every
// frame and draws the frame plainly (one quad, the whole picture), not refused
// as a tiled nine-slice draw; the sprite keeps its nine-slice on.
TEST_F(NineSliceDrawing, ABackgroundReportsANineSliceSpriteAndDrawsItPlainly)
{
    RoomLayerDesc background;
    background.name = "Background";
    background.id = 1;
    background.type = 1;
    background.depth = 100;
    background.background = {RoomWord::U(1), RoomWord::U(0),           RoomWord::I(0), RoomWord::U(0), RoomWord::U(0),
                             RoomWord::U(0), RoomWord::U(0xFFFFFFFFu), RoomWord::F(0), RoomWord::F(0), RoomWord::I(0)};
    RoomLayerDesc instances;
    instances.name = "Instances";
    instances.id = 2;
    instances.type = 2;
    instances.instanceIds = {100001};
    ASSERT_TRUE(Start({background, instances}));
    const std::string message = "Background can't draw sprites that have nine-slice drawing enabled\n";
    auto reports = [&] {
        size_t n = 0;
        for (size_t at = out.Text().find(message); at != std::string::npos; at = out.Text().find(message, at + 1)) ++n;
        return n;
    };
    const size_t before = reports();
    g_nsBatches.clear();
    VertexBuilder_SetSink(NsRecord);
    Run_DoFrame();
    VertexBuilder_Flush();
    VertexBuilder_SetSink(nullptr);
    EXPECT_EQ(reports(), before + 1);
    const NsBatch* plain = nullptr;
    for (const NsBatch& b : g_nsBatches) {
        const NsBox e = NsExtent(b.vertices);
        if (e.left == 0 && e.top == 0 && e.right == 32 && e.bottom == 32) plain = &b;
    }
    ASSERT_NE(plain, nullptr) << "the background's quad";
    EXPECT_EQ(plain->vertices.size(), 6u) << "a plain quad, not the 54 vertices of a nine-slice";
    for (const BatchVertex24& v : plain->vertices) {
        EXPECT_EQ(v.u, v.x / 32) << "the whole picture";
        EXPECT_EQ(v.v, v.y / 32);
    }
    const CSprite* sprite = Sprite_Data(0);
    ASSERT_TRUE(sprite != nullptr && sprite->nineSlice != nullptr);
    EXPECT_TRUE(sprite->nineSlice->enabled);
    EXPECT_EQ(out.Text().find("This function can't be used"), std::string::npos) << out.Text();
}

} // namespace
