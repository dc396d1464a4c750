// Sprites, texture-page entries and texture pages written by the game-data
// writer and read back through the loader: the sprites' fields, frames and
// masks, the pages made from their encoded images with entries pointing into
// them, the fallback that stands in for a page not in memory, and the damaged
// sprite entries that refuse the chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/texture_fixture.h"
#include "gamedata_writer.h"
#include "gamedata_writer_sprites.h"
#include "graphics/graphics_assets.h"
#include "graphics/image_decoders.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "host/command_line.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "script/code.h"

namespace {

std::vector<std::string> g_log;
void Record(LoaderConsole, const char* text) { g_log.push_back(text); }
void NoBuiltins() {}

using Bytes = std::vector<uint8_t>;

// A frame place naming page entry k of the file being written; {-1, 0} writes no frame.
constexpr int kPageMarker = -2;

// A 4 x 2 page whose pixel i is {i * 30, 255 - i * 30, i, 255}.
Bytes PagePixels()
{
    Bytes px;
    for (uint8_t i = 0; i < 8; ++i) px.insert(px.end(), {uint8_t(i * 30), uint8_t(255 - i * 30), i, 255});
    return px;
}

// Where the writer put things, as file offsets.
struct Layout {
    std::vector<uint32_t> pages;   // page entries
    std::vector<uint32_t> sprites; // sprite entries (0 for absent ones)
};

class SpriteChunk : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        ImageDecoders_Install();
        Texture_SetGlobalScale(1);
        GameData_Free();
        GameHeader_Reset();
        g_RunnerOptions = RunnerOptions{};
        g_log.clear();
        GameData_SetLogSink(Record);
        GameData_SetBuiltinRegistration(NoBuiltins);
    }
    void TearDown() override
    {
        GameData_SetBuiltinRegistration(nullptr);
        GameData_SetLogSink(nullptr);
        GameData_Free();
        TextureTest::TearDown();
    }

    // Header, options, two page entries on the PNG page 0, page 1 without an
    // image (and, when asked, a named fallback image showing page 0), then the sprites.
    bool Load(std::vector<SpriteDesc> sprites, void (*patch)(Bytes&, const Layout&) = nullptr,
              bool withFallback = false)
    {
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        WriteOptions(w, OptionsDesc{});
        TexturePageDesc a;
        a.sourceWidth = a.targetWidth = a.boundingWidth = 2;
        a.sourceHeight = a.targetHeight = a.boundingHeight = 2;
        TexturePageDesc b = a;
        b.sourceX = 2;
        TexturePageDesc orphan = a;
        orphan.texture = 5; // no such page
        const std::vector<FilePlace> pages = WriteTexturePages(w, {a, b, orphan});
        TextureDesc page0;
        page0.image = pageImage.empty() ? EncodePNG(4, 2, PagePixels()) : pageImage;
        TextureDesc page1;
        page1.width = 32, page1.height = 16, page1.groupPage = 3;
        WriteTextures(w, {page0, page1});
        if (withFallback) {
            ChunkWriter& embi = w.Chunk("EMBI");
            embi.U32(1).U32(2).String("pt_shape_disk").U32(0).String("__fallbacktexture__").Ref(pages[0]);
        }
        for (SpriteDesc& s : sprites)
            for (FilePlace& f : s.frames)
                if (f.chunk == kPageMarker) f = pages.at(f.offset); // page entries by number
        std::vector<FilePlace> entries;
        WriteSprites(w, sprites, &entries);
        file = w.Build();
        for (const FilePlace& p : pages) layout.pages.push_back(w.Offset(p));
        for (const FilePlace& e : entries) layout.sprites.push_back(e.chunk < 0 ? 0 : w.Offset(e));
        if (patch != nullptr) patch(file, layout);
        Code_Load(file.data(), uint32_t(file.size()));
        return GameData_ProcessChunks(file.data(), uint32_t(file.size()));
    }

    std::string Log() const
    {
        std::string all;
        for (const std::string& line : g_log) all += line;
        return all;
    }

    Bytes file;
    Layout layout;
    Bytes pageImage; // page 0's encoded image in place of the PNG when set
};

FilePlace Page(uint32_t k) { return {kPageMarker, k}; }

// spr_a: two frames, a manual 10 x 4 box at (2, 1) and a mask per frame.
SpriteDesc SpriteA()
{
    SpriteDesc s;
    s.name = "spr_a";
    s.width = 12, s.height = 6;
    s.bboxLeft = 2, s.bboxTop = 1, s.bboxRight = 11, s.bboxBottom = 4;
    s.smooth = true, s.preload = false;
    s.bboxMode = 2, s.collisionKind = 1;
    s.xOrigin = 3, s.yOrigin = 2;
    s.version = 3;
    s.playbackSpeed = 15, s.playbackSpeedType = 1;
    s.frames = {Page(0), Page(1)};
    Bytes first(8, 0), second(8, 0);
    first[0] = 0x80;  // column 0 of row 0
    first[7] = 0x40;  // column 9 of row 3: bit 6 of the row's second byte
    second[2] = 0x01; // column 7 of row 1
    s.masks = {first, second};
    return s;
}

size_t Index(const Bytes& file, const uint8_t* p) { return size_t(p - file.data()); }

} // namespace

TEST_F(SpriteChunk, SpritesComeBackWithTheirFieldsFramesAndMasks)
{
    SpriteDesc legacy;
    legacy.name = "spr_b";
    legacy.layout = 0; // frame count after the header
    legacy.width = legacy.height = 10;
    legacy.bboxRight = legacy.bboxBottom = 9;
    legacy.frames = {Page(0), Page(1), {-1, 0}}; // an entry offset of 0: no frame
    legacy.masks = {Bytes(20, 0xFF)};            // one mask for three frames
    SpriteDesc counted = legacy;
    counted.name = "spr_c";
    counted.layout = 1; // frame count in the header
    counted.frames = {Page(1)};
    counted.masks.clear();
    counted.playbackSpeed = 99; // not written: legacy entries play at 30 per second
    SpriteDesc absent;
    absent.present = false;
    ASSERT_TRUE(Load({SpriteA(), absent, legacy, counted})) << Log();

    EXPECT_EQ(g_SpriteCount, 4);
    EXPECT_EQ(Sprite_Count(), 3);
    EXPECT_EQ(Sprite_DataFileCount(), 4);
    EXPECT_EQ(Sprite_Data(1), nullptr);
    EXPECT_FALSE(Sprite_IsValid(1));
    EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
    EXPECT_STREQ(Sprite_GetName(4), "<undefined>");
    EXPECT_EQ(Sprite_Find("spr_b"), 2);
    EXPECT_EQ(Sprite_Find("spr_none"), -1);
    std::vector<int32_t> ids;
    Sprite_CollectIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 3}));

    const CSprite* a = Sprite_Data(0);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "spr_a");
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(a->width * 100 + a->height, 1206);
    EXPECT_EQ(a->bboxLeft, 2.0f);
    EXPECT_EQ(a->bboxTop, 1.0f);
    EXPECT_EQ(a->bboxRight, 11.0f);
    EXPECT_EQ(a->bboxBottom, 4.0f);
    EXPECT_TRUE(a->transparent && a->smooth && !a->preload && a->fromDataFile && !a->ownsFrameEntries);
    EXPECT_EQ(a->bboxMode, BBOX_MANUAL);
    EXPECT_EQ(a->collisionKind, COLLISION_PRECISE);
    EXPECT_EQ(a->xOrigin * 10 + a->yOrigin, 32);
    EXPECT_EQ(a->kind, SPRITE_KIND_BITMAP);
    EXPECT_EQ(a->playbackSpeed, 15.0f);
    EXPECT_EQ(a->playbackSpeedType, 1);
    EXPECT_EQ(a->boundingRadius, 10); // corner (12, 6) from (3, 2): ceil(9.85)

    // Frames are the page entries in place, their texture renumbered to the page's texture index.
    ASSERT_EQ(a->frameCount, 2);
    ASSERT_EQ(a->frames.size(), 2u);
    EXPECT_EQ(Index(file, reinterpret_cast<const uint8_t*>(a->frames[0])), layout.pages[0]);
    EXPECT_EQ(Index(file, reinterpret_cast<const uint8_t*>(a->frames[1])), layout.pages[1]);
    EXPECT_EQ(a->frames[1]->sourceX, 2);
    EXPECT_EQ(a->frames[1]->texture, g_GameData.textureIds[0]);
    EXPECT_EQ(a->GetTexturePageEntry(5), reinterpret_cast<intptr_t>(a->frames[1])); // 5 wraps to 1
    EXPECT_EQ(a->GetTexturePageEntry(-1), reinterpret_cast<intptr_t>(a->frames[1]));

    // Masks cover the box: two bytes a row, four rows, one per frame; frame 3 takes the second.
    EXPECT_EQ(a->fileMaskCount, 2);
    EXPECT_TRUE(a->separateMasks);
    EXPECT_EQ(a->GetCollisionMask(0), a->fileMasks);
    EXPECT_EQ(a->GetCollisionMask(3), a->fileMasks + 8);
    EXPECT_TRUE(a->MaskPointAt(0, 2, 1));   // column 0, row 0
    EXPECT_TRUE(a->MaskPointAt(0, 11, 4));  // column 9, row 3
    EXPECT_FALSE(a->MaskPointAt(0, 10, 4)); // column 8, row 3
    EXPECT_FALSE(a->MaskPointAt(0, 1, 1));  // left of the box
    EXPECT_TRUE(a->MaskPointAt(1, 9, 2));   // frame 1: column 7, row 1
    EXPECT_FALSE(a->MaskPointAt(1, 2, 1));

    const CSprite* b = Sprite_Data(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->frameCount, 3);
    EXPECT_EQ(b->frames[2], nullptr);
    EXPECT_EQ(b->playbackSpeed, 30.0f);
    EXPECT_EQ(b->playbackSpeedType, 0);
    EXPECT_EQ(b->boundingRadius, 15); // 10 x 10 from (0, 0): ceil(14.14)
    EXPECT_FALSE(b->separateMasks);   // one mask for three frames: every frame gets the first
    EXPECT_EQ(b->GetCollisionMask(2), b->fileMasks);

    const CSprite* c = Sprite_Data(3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->frameCount, 1);
    EXPECT_EQ(c->playbackSpeed, 30.0f);
    EXPECT_EQ(c->fileMasks, nullptr);
    EXPECT_EQ(c->GetCollisionMask(0), nullptr);
}

TEST_F(SpriteChunk, ImageIndicesWrapIntoTheFrames)
{
    const struct {
        float index, count, expected;
    } cases[] = {{-1, 4, 3}, {5.5f, 4, 1.5f}, {7, 0, 7}, {2, 4, 2}, {-8, 4, 0}};
    for (const auto& c : cases) EXPECT_EQ(Sprite_WrapImageIndex(c.index, c.count), c.expected) << c.index;
}

TEST_F(SpriteChunk, APageIsDecodedFromItsImageAndItsEntriesPointIntoIt)
{
    ASSERT_TRUE(Load({SpriteA()})) << Log();
    ASSERT_EQ(g_GameData.textureIds.size(), 2u);
    const int32_t page = g_GameData.textureIds[0];
    TextureTableEntry* e = GR_Texture_Get(page);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->texture, nullptr);
    EXPECT_FALSE(e->substitute);
    EXPECT_EQ(e->sourceIndex, 0);
    EXPECT_EQ(e->width * 10 + e->height, 42);
    EXPECT_FLOAT_EQ(e->texelWidth, 0.25f);
    EXPECT_EQ(e->texture->textureIndex, page);
    GR_Texture_Ensure(e->texture, true, 0);
    EXPECT_EQ(GR_Texture_ReadPixels(e->texture, 0, 0, 4, 2), PagePixels());

    // The sprite's second frame is the right half of that page.
    const TexturePageEntry* frame = Sprite_Data(0)->frames[1];
    const TextureTableEntry* shown = GR_Texture_Get(frame->texture);
    ASSERT_EQ(shown, e);
    const Bytes right =
        GR_Texture_ReadPixels(shown->texture, frame->sourceX, frame->sourceY, frame->sourceWidth, frame->sourceHeight);
    const Bytes px = PagePixels();
    Bytes expected;
    for (size_t i : {2, 3, 6, 7}) expected.insert(expected.end(), px.begin() + 4 * i, px.begin() + 4 * i + 4);
    EXPECT_EQ(right, expected);

    // The entry naming a page the chunk does not have keeps its number.
    EXPECT_EQ(reinterpret_cast<const TexturePageEntry*>(file.data() + layout.pages[2])->texture, 5);
    EXPECT_NE(Log().find("what!!!!\n"), std::string::npos);

    // A page without an image: its chunk size, no texture, and nothing to stand in for it.
    const int32_t external = g_GameData.textureIds[1];
    const TextureTableEntry* x = GR_Texture_GetEntry(external);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->texture, nullptr);
    EXPECT_EQ(x->width * 100 + x->height, 3216);
    EXPECT_FLOAT_EQ(x->texelHeight, 1.0f / 16);
    EXPECT_EQ(x->groupPageIndex, 3);
    EXPECT_EQ(GR_Texture_Get(external), nullptr);
    EXPECT_TRUE(GR_Texture_Get(external, true) == x); // accepted absent
}

TEST_F(SpriteChunk, TheFallbackTextureStandsInForAPageNotInMemory)
{
    ASSERT_TRUE(Load({SpriteA()}, nullptr, true)) << Log();
    const int32_t page = g_GameData.textureIds[0], external = g_GameData.textureIds[1];
    ASSERT_NE(Texture_FallbackEntry(), nullptr);
    EXPECT_EQ(Texture_FallbackEntry()->texture, page);
    TextureTableEntry* x = GR_Texture_Get(external);
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(x->substitute);
    EXPECT_EQ(x->texture, GR_Texture_GetEntry(page)->texture);
    EXPECT_EQ(GR_Texture_GetGPU(external), nullptr); // a substitute is not the page's own texture
    // Unloading the page drops nothing it borrowed.
    GR_Texture_Unload(external);
    EXPECT_NE(GR_Texture_GetEntry(page)->texture, nullptr);
}

TEST_F(SpriteChunk, ARunTimeTextureSlotIsReusedAfterItsUnload)
{
    const Bytes px = PagePixels();
    const int32_t first = GR_Texture_CreateFromRaw(4, 2, px.data(), uint32_t(px.size()), kTexRGBA8, 0);
    ASSERT_GE(first, 0);
    EXPECT_EQ(GR_Texture_GetEntry(first)->sourceIndex, -1);
    GR_Texture_Unload(first);
    EXPECT_EQ(GR_Texture_GetEntry(first), nullptr);
    EXPECT_EQ(GR_Texture_AllocEntry(), first);
}

TEST_F(SpriteChunk, DamagedSpriteEntriesRefuseTheChunkNamingTheSprite)
{
    // Offsets inside spr_a's entry (version 3): the frame count, frames, then the mask count.
    constexpr uint32_t kFrameCount = 0x54, kFirstFrame = 0x58, kMaskCount = 0x60;
    const struct {
        const char* what;
        void (*patch)(Bytes&, const Layout&);
        const char* message;
    } cases[] = {
        {"no name", [](Bytes& f, const Layout& l) { StoreU32(&f[l.sprites[0]], 0); }, "has no name"},
        {"frame count past the file",
         [](Bytes& f, const Layout& l) { StoreU32(&f[l.sprites[0] + kFrameCount], 0x10000000); },
         "sprite 0 (spr_a): 268435456 frame offsets"},
        {"negative frame count",
         [](Bytes& f, const Layout& l) { StoreU32(&f[l.sprites[0] + kFrameCount], 0xFFFFFFF0); },
         "sprite 0 (spr_a): frame count -16"},
        {"frame outside the file",
         [](Bytes& f, const Layout& l) { StoreU32(&f[l.sprites[0] + kFirstFrame], uint32_t(f.size()) - 10); },
         "sprite 0 (spr_a): frame 0: page entry"},
        {"frame at an odd offset",
         [](Bytes& f, const Layout& l) { StoreU32(&f[l.sprites[0] + kFirstFrame], l.pages[0] + 1); },
         "sprite 0 (spr_a): frame 0: page entry"},
        {"masks past the file", [](Bytes& f, const Layout& l) { StoreU32(&f[l.sprites[0] + kMaskCount], 0x01000000); },
         "sprite 0 (spr_a): 16777216 masks of 8 bytes"},
        {"box without size for its masks",
         [](Bytes& f, const Layout& l) { StoreU32(&f[l.sprites[0] + 0x10], 0); }, // right 0 < left 2
         "sprite 0 (spr_a): bounding box (2, 1, 0, 4) gives its 2 masks no size"},
        {"width past any page", [](Bytes& f, const Layout& l) { StoreU32(&f[l.sprites[0] + 0x04], 0x7FFFFFFF); },
         "sprite 0 (spr_a): size 2147483647 x 6 lies outside a texture page"},
        {"negative height", [](Bytes& f, const Layout& l) { StoreU32(&f[l.sprites[0] + 0x08], 0xFFFFFFFF); },
         "sprite 0 (spr_a): size 12 x -1 lies outside a texture page"},
        {"box spanning every int",
         [](Bytes& f, const Layout& l) {
             StoreU32(&f[l.sprites[0] + 0x0C], 0x80000000); // left
             StoreU32(&f[l.sprites[0] + 0x10], 0x7FFFFFFF); // right
         },
         "sprite 0 (spr_a): 2 masks of 2147483648 bytes"},
        {"nine-slice block outside the file",
         [](Bytes& f, const Layout& l) { StoreU32(&f[l.sprites[0] + 0x50], 0xFFFFFF00); },
         "sprite 0 (spr_a): nine-slice block"},
        {"entry outside the file",
         [](Bytes& f, const Layout&) {
             // The chunk's first entry offset sits right after its count.
             const uint8_t tag[4] = {'S', 'P', 'R', 'T'};
             for (size_t at = 8; at + 12 <= f.size();) {
                 const uint32_t length = LoadU32(&f[at + 4]);
                 if (std::memcmp(&f[at], tag, 4) == 0) {
                     StoreU32(&f[at + 12], uint32_t(f.size()) - 8);
                     return;
                 }
                 at += 8 + length;
             }
         },
         "sprite 0: entry at"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        layout = Layout{};
        SpriteDesc second = SpriteA();
        second.name = "spr_ok";
        EXPECT_FALSE(Load({SpriteA(), second}, c.patch));
        EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
        EXPECT_EQ(Sprite_Count(), 0); // no half-read table
        EXPECT_EQ(Sprite_Find("spr_ok"), -1);
        GameData_Free();
    }
}

TEST_F(SpriteChunk, AnOriginFarOffTheFrameGivesTheLargestRadius)
{
    SpriteDesc far = SpriteA();
    far.xOrigin = INT32_MAX, far.yOrigin = INT32_MIN;
    ASSERT_TRUE(Load({far})) << Log();
    EXPECT_EQ(Sprite_Data(0)->boundingRadius, INT32_MAX);
    SpriteDesc near = SpriteA(); // 12 x 6 with origin (3, 2): the far corner is (9, 4) away
    GameData_Free();
    ASSERT_TRUE(Load({near})) << Log();
    EXPECT_EQ(Sprite_Data(0)->boundingRadius, 10);
}

// A GIF of a 1 x 1 frame (colour 0) on a screen of the given size.
Bytes TinyGifOnScreen(uint16_t w, uint16_t h)
{
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0x80, 0, 0};
    gif.insert(gif.end(), {1, 2, 3, 4, 5, 6});                // two colours
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0}); // the frame: at (0, 0), 1 x 1
    gif.insert(gif.end(), {2, 2, 0x44, 0x01, 0, 0x3B});       // codes clear, 0, end; the trailer
    return gif;
}

TEST_F(SpriteChunk, APageWhoseSizeItsDataCannotFillIsRefusedBeforeItIsDecoded)
{
    Bytes raw = {'R', 'A', 'W', ' ', 0, 0x10, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0};       // 4096 x 4096, no pixels
    Bytes qoi = {'f', 'i', 'o', 'q', 0x82, 0x2B, 0x00, 0x2E, 0, 0, 0, 0, 0x7F, 0xFF}; // 11138 x 11776, one run
    const struct {
        const char* what;
        Bytes image;
        const char* message; // on the console or in a message box
    } cases[] = {
        {"raw page of 4096 x 4096 with 16 bytes", raw, "too short for a 4096 x 4096 image"},
        {"qoi page of 11138 x 11776 in one run", qoi, "too short for 11138 x 11776"},
        {"gif screen of 11138 x 11776", TinyGifOnScreen(11138, 11776), "ReadGIF :: a GIF error occured"},
        {"gif screen 46593 wide", TinyGifOnScreen(46593, 2), "size 46593 x 2 in SetupD3DTexture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pageImage = c.image;
        RenderCapture::Console().clear();
        RenderCapture::Boxes().clear();
        ASSERT_TRUE(Load({SpriteA()})) << Log();
        TextureTableEntry* e = GR_Texture_GetEntry(g_GameData.textureIds[0]);
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->texture, nullptr);
        GR_Texture_Ensure(e->texture, true, 0);
        EXPECT_EQ(e->texture->flags & kTexResident, 0u);
        std::string shown = RenderCapture::Console();
        for (const std::string& box : RenderCapture::Boxes()) shown += box;
        EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
        GameData_Free();
    }
}

TEST_F(SpriteChunk, TextureValuesGiveTheirDrawnShareOfTheGpuTexture)
{
    ASSERT_TRUE(Load({SpriteA()})) << Log();
    const int32_t page = g_GameData.textureIds[0];
    GR_Texture_GetEntry(page)->width = 3; // drawn narrower than its GPU texture
    const TexturePageEntry* frame = Sprite_Data(0)->frames[0];
    const Bytes px = PagePixels();
    const int32_t gone = GR_Texture_CreateFromRaw(4, 2, px.data(), uint32_t(px.size()), kTexRGBA8, 0);
    GR_Texture_Unload(gone); // a small number that is no texture now
    const struct {
        const char* what;
        intptr_t value;
        float across, down;
    } cases[] = {
        {"none", -1, 1, 1},
        {"not a texture", gone, 1, 1},
        {"the page", page, 0.75f, 1},
        {"a page entry", reinterpret_cast<intptr_t>(frame), 0.75f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(GR_Texture_GetUVWidth(c.value), c.across);
        EXPECT_FLOAT_EQ(GR_Texture_GetUVHeight(c.value), c.down);
    }
}

TEST_F(SpriteChunk, ADeletedSpriteLeavesAnEmptySlotAndItsNameGoes)
{
    SpriteDesc b = SpriteA();
    b.name = "spr_b";
    SpriteDesc c = SpriteA();
    c.name = "spr_c";
    ASSERT_TRUE(Load({SpriteA(), b, c})) << Log();
    EXPECT_FALSE(Sprite_Delete(3));
    EXPECT_FALSE(Sprite_Delete(-1));
    ASSERT_TRUE(Sprite_Delete(1));
    EXPECT_FALSE(Sprite_Delete(1));
    EXPECT_EQ(g_SpriteCount, 3);
    EXPECT_EQ(Sprite_Data(1), nullptr);
    EXPECT_EQ(Sprite_Find("spr_b"), -1);
    EXPECT_EQ(Sprite_Find("spr_a"), 0);
    EXPECT_EQ(Sprite_Find("spr_c"), 2);
    EXPECT_STREQ(Sprite_GetName(2), "spr_c");
}
