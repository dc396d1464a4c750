// The ROOM chunk read through the game-data loader: entry fields, views,
// placed instances with their code, the creation order, holes in the table,
// and entries whose counts or offsets do not fit the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata_writer.h"
#include "gamedata_writer_rooms.h"
#include "host/chunk_reader.h"
#include "host/command_line.h"
#include "host/gamedata.h"
#include "host/game_header.h"
#include "rooms/room.h"
#include "script/code.h"

namespace {

std::vector<std::string> g_log;
void Record(LoaderConsole, const char* text) { g_log.push_back(text); }
void NoBuiltins() {}

class RoomChunk : public ::testing::Test {
protected:
    void SetUp() override
    {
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
        RoomTable_Free();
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
    EXPECT_FALSE(r->views[2].visible); // views past the list keep their defaults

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
        g_log.clear();
        RoomDesc hall = Hall();
        EXPECT_FALSE(Load({hall}, c.patch));
        bool logged = false;
        for (const std::string& line : g_log) logged |= line.find(c.message) != std::string::npos;
        EXPECT_TRUE(logged);
        EXPECT_EQ(Room_GetCount(), 0); // nothing half-read is kept
    }
}

} // namespace
