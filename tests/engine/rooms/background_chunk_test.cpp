// Tile sets written by the game-data writer and read back through the loader:
// the record's fields, its image size from its page entry, the tile id table
// read in place, a record without tile-set fields, empty slots and names, and
// a table whose counts do not fit the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata_writer.h"
#include "gamedata_writer_backgrounds.h"
#include "gamedata_writer_sprites.h"
#include "graphics/graphics_assets.h"
#include "host/command_line.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "rooms/backgrounds.h"
#include "script/code.h"

namespace {

std::vector<std::string> g_bgLog;
void BgRecord(LoaderConsole, const char* text) { g_bgLog.push_back(text); }
void BgNoBuiltins() {}

class BackgroundChunk : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameData_Free();
        GameHeader_Reset();
        g_RunnerOptions = RunnerOptions{};
        g_bgLog.clear();
        GameData_SetLogSink(BgRecord);
        GameData_SetBuiltinRegistration(BgNoBuiltins);
    }
    void TearDown() override
    {
        GameData_SetBuiltinRegistration(nullptr);
        GameData_SetLogSink(nullptr);
        GameData_Free();
        Background_Clear();
    }

    // One page entry (40 x 10 stored, a 40 x 14 full frame), then the tile sets,
    // each naming the entry when `onPage` is set.
    bool Load(std::vector<BackgroundDesc> sets)
    {
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        WriteOptions(w, OptionsDesc{});
        TexturePageDesc e;
        e.sourceWidth = e.targetWidth = e.boundingWidth = 40;
        e.sourceHeight = e.targetHeight = 10;
        e.boundingHeight = 14;
        const std::vector<FilePlace> pages = WriteTexturePages(w, {e});
        for (BackgroundDesc& s : sets)
            if (s.pageEntry.chunk == -2) s.pageEntry = pages[0];
        WriteBackgrounds(w, sets);
        file = w.Build();
        Code_Load(file.data(), uint32_t(file.size()));
        return GameData_ProcessChunks(file.data(), uint32_t(file.size()));
    }
    std::string Log() const
    {
        std::string all;
        for (const std::string& line : g_bgLog) all += line;
        return all;
    }

    std::vector<uint8_t> file;
};

BackgroundDesc Animated()
{
    BackgroundDesc b;
    b.name = "ts_walls";
    b.transparent = true, b.smooth = true, b.preload = false;
    b.pageEntry = {-2, 0};
    b.tileWidth = 8, b.tileHeight = 6;
    b.separatorX = 2, b.separatorY = 3;
    b.borderX = 1, b.borderY = 2;
    b.columns = 4;
    b.framesPerTile = 2;
    b.tileCount = 3;
    b.spriteIndex = 5;
    b.frameLengthUs = int64_t(1) << 33; // past 32 bits
    b.tileIds = {0, 0, 1, 2, 2, 0};
    return b;
}

TEST_F(BackgroundChunk, RecordsTheirNamesAndTheTileTableReadInPlace)
{
    BackgroundDesc plain;
    plain.name = "bg_plain";
    plain.pageEntry = {-2, 0};
    plain.version = 1;
    BackgroundDesc gap;
    gap.present = false;
    ASSERT_TRUE(Load({Animated(), gap, plain})) << Log();

    const CBackground* a = Background_Data(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetWidth(), 40);
    EXPECT_EQ(a->GetHeight(), 14); // the full frame, not the stored part
    EXPECT_TRUE(a->transparent && a->smooth && !a->preload);
    EXPECT_EQ(a->tileWidth, 8);
    EXPECT_EQ(a->tileHeight, 6);
    EXPECT_EQ(a->separatorX, 2);
    EXPECT_EQ(a->separatorY, 3);
    EXPECT_EQ(a->borderX, 1);
    EXPECT_EQ(a->borderY, 2);
    EXPECT_EQ(a->columns, 4);
    EXPECT_EQ(a->framesPerTile, 2);
    EXPECT_EQ(a->tileCount, 3);
    EXPECT_EQ(a->spriteIndex, 5);
    EXPECT_EQ(a->frameLength, int64_t(1) << 33);
    // The table lies in the file image.
    EXPECT_GE(a->fileTileIds, file.data());
    EXPECT_LT(a->fileTileIds, file.data() + file.size());
    const uint32_t shown[3][2] = {{0, 0}, {1, 2}, {2, 0}};
    for (uint32_t t = 0; t < 3; ++t)
        for (int32_t f = 0; f < 2; ++f) EXPECT_EQ(a->TileId(t, f), shown[t][f]) << t << "," << f;
    EXPECT_EQ(a->TileId(3, 0), 0u); // past the table
    ASSERT_NE(a->pageEntry, nullptr);
    EXPECT_EQ(a->GetTexturePageEntry(), reinterpret_cast<intptr_t>(a->pageEntry));

    // Version 1: the image and flags, no tiles.
    const CBackground* p = Background_Data(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetWidth(), 40);
    EXPECT_EQ(p->tileCount, 0);
    EXPECT_EQ(p->TileId(0, 0), 0u);

    EXPECT_FALSE(Background_Exists(1));
    EXPECT_EQ(Background_Data(1), nullptr);
    EXPECT_STREQ(Background_GetName(0), "ts_walls");
    EXPECT_STREQ(Background_GetName(1), "<undefined>");
    EXPECT_STREQ(Background_GetName(7), "<undefined>");
    EXPECT_EQ(Background_FindByName("bg_plain"), 2);
    EXPECT_EQ(Background_FindByName("ts_none"), -1);
    std::vector<int32_t> ids;
    Background_ListIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(Background_GetLoadedCount(), 3);

    // A slot replaced at run time gets its loaded record back.
    Background_SetData(0, new CBackground());
    EXPECT_NE(Background_Data(0), a);
    Background_Restore(0);
    EXPECT_EQ(Background_Data(0), a);
}

TEST_F(BackgroundChunk, TileCountsThatDoNotFitTheFileRefuseIt)
{
    const struct {
        int32_t tiles, frames;
    } cases[] = {{1000, 2}, {-1, 2}, {0x40000000, 4}};
    for (const auto& c : cases) {
        SetUp();
        BackgroundDesc b = Animated();
        b.writtenTileCount = c.tiles;
        b.framesPerTile = c.frames;
        EXPECT_FALSE(Load({b})) << c.tiles;
        EXPECT_NE(Log().find("Error: game data chunk BGND: background 0:"), std::string::npos) << Log();
        EXPECT_EQ(Background_Data(0), nullptr);
        TearDown();
    }
}

} // namespace
