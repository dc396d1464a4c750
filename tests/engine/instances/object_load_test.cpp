// The OBJT chunk read through the game-data loader: entry fields by format
// version, events with and without code, inheritance, collision events
// expanded to descendants, the internal object, and refused chunks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata_writer.h"
#include "gamedata_writer_objects.h"
#include "host/command_line.h"
#include "host/gamedata.h"
#include "host/game_header.h"
#include "script/code.h"
#include "instances/event_code.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "script/object_table.h"

namespace {

std::vector<std::string> g_objectLoadLog;
void ObjectLoadRecord(LoaderConsole, const char* text) { g_objectLoadLog.push_back(text); }
void ObjectLoadNoBuiltins() {}

class ObjectLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameData_Free();
        GameHeader_Reset();
        g_RunnerOptions = RunnerOptions{};
        g_objectLoadLog.clear();
        GameData_SetLogSink(ObjectLoadRecord);
        GameData_SetBuiltinRegistration(ObjectLoadNoBuiltins);
    }
    void TearDown() override
    {
        GameData_SetBuiltinRegistration(nullptr);
        GameData_SetLogSink(nullptr);
        GameData_Free();
        ObjectTable_Free();
    }

    // A file of header, code and objects, run through both loader passes.
    bool Load(const std::vector<ObjectDesc>& objects, uint8_t version = 17, bool withCode = true)
    {
        GameDataWriter w;
        HeaderDesc header;
        header.version = version;
        WriteHeader(w, header);
        WriteOptions(w, OptionsDesc{});
        if (withCode) WriteCode(w, {{"a", {0x1D000000}, 0, 0}, {"b", {0x1D000000}, 0, 0}}, version >= 15);
        WriteObjects(w, objects, version);
        file = w.Build();
        Code_Load(file.data(), uint32_t(file.size()));
        return GameData_ProcessChunks(file.data(), uint32_t(file.size()));
    }
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : g_objectLoadLog)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<uint8_t> file;
};

ObjectDesc Named(const char* name, int32_t parent = -1, std::vector<ObjectEventDesc> events = {})
{
    ObjectDesc d;
    d.name = name;
    d.parent = parent;
    d.events = std::move(events);
    return d;
}

TEST_F(ObjectLoad, EntryFieldsFlagsPhysicsAndTheInternalObject)
{
    ObjectDesc a = Named("obj_a");
    a.spriteWord = 0x80000007u; // bit 31 is a flag when bits 28-30 are clear
    a.visible = false;
    a.solid = true;
    a.persistent = true;
    a.managed = true;
    a.depth = -25;
    a.mask = 3;
    a.usesPhysics = true;
    a.friction = 0.75f;
    a.kinematic = true;
    a.points = {{1, 2}, {3, 4}};
    ObjectDesc gap;
    gap.present = false;
    ObjectDesc unnamed = Named("");
    ASSERT_TRUE(Load({a, gap, unnamed}));

    const CObjectDef* d = Object_FindByIndex(0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->name, "obj_a");
    EXPECT_EQ(d->spriteIndex, 7);
    EXPECT_EQ(d->flags, OBJECTDEF_SOLID | OBJECTDEF_PERSISTENT | OBJECTDEF_ROLLBACK_MANAGED |
                            OBJECTDEF_COLLISION_TRACKED | OBJECTDEF_COLLISIONS_EXPANDED);
    EXPECT_EQ(d->depth, -25);
    EXPECT_EQ(d->maskIndex, 3);
    EXPECT_TRUE(d->usesPhysics);
    EXPECT_TRUE(d->kinematic);
    EXPECT_FLOAT_EQ(d->friction, 0.75f);
    ASSERT_EQ(d->pointCount, 2);
    EXPECT_EQ(d->physicsPoints[1].y, 4.0f);

    EXPECT_FALSE(Object_Exists(1)); // offset 0
    EXPECT_STREQ(Object_GetName(1), "<undefined>");
    EXPECT_EQ(Object_FindByIndex(2)->name, nullptr);
    EXPECT_STREQ(Object_GetName(-1), "<undefined>");

    EXPECT_STREQ(Object_GetName(3), "__DVInternalObject__3");
    EXPECT_EQ(Object_InternalIndex(), 3);
    EXPECT_EQ(Object_Count(), 4);
    std::vector<int32_t> ids;
    Object_ListIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));
}

TEST_F(ObjectLoad, OldFormatsReadTheEventTableWhereTheirLayoutPutsIt)
{
    for (uint8_t version : {uint8_t(5), uint8_t(8)}) {
        ObjectDesc a = Named("obj_old", -1, {{EVENT_STEP, EVENT_STEP_END, 1}});
        a.usesPhysics = true;
        a.points = {{5, 6}};
        ASSERT_TRUE(Load({a}, version)) << int(version);
        const CObjectDef* d = Object_FindByIndex(0);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->usesPhysics, version >= 6) << int(version);
        EXPECT_FLOAT_EQ(d->friction, 0.2f);
        EXPECT_TRUE(d->awake);
        ASSERT_NE(d->FindEvent(EVENT_STEP, EVENT_STEP_END), nullptr) << int(version);
        ASSERT_NE(d->FindEvent(EVENT_STEP, EVENT_STEP_END)->code, nullptr) << int(version);
        GameData_Free();
        ObjectTable_Free();
    }
}

TEST_F(ObjectLoad, EventsWithoutCodeAndFilesWithoutCode)
{
    ASSERT_TRUE(Load({Named("obj", -1, {{EVENT_CREATE, 0, -1}, {EVENT_ALARM, 4, 0}})}));
    const CObjectDef* d = Object_FindByIndex(0);
    EXPECT_TRUE(d->HasEvent(EVENT_CREATE, 0));
    EXPECT_EQ(d->FindEvent(EVENT_CREATE, 0)->code, nullptr);
    EXPECT_NE(d->FindEvent(EVENT_ALARM, 4)->code, nullptr);
    EXPECT_FALSE(d->HasEvent(EVENT_ALARM, 5));
    GameData_Free();
    ASSERT_TRUE(Load({Named("obj", -1, {{EVENT_ALARM, 4, 0}})}, 17, false));
    EXPECT_EQ(Object_FindByIndex(0)->FindEvent(EVENT_ALARM, 4)->code, nullptr);
}

TEST_F(ObjectLoad, ChildrenInheritEventsThatTheyLackAndKeepTheirOwn)
{
    ASSERT_TRUE(Load({Named("base", -1, {{EVENT_STEP, 0, 0}, {EVENT_CREATE, 0, 1}}),
                      Named("mid", 0, {{EVENT_CREATE, 0, 0}}), Named("leaf", 1), Named("orphan", 40)}));
    const CObjectDef* base = Object_FindByIndex(0);
    const CObjectDef* mid = Object_FindByIndex(1);
    const CObjectDef* leaf = Object_FindByIndex(2);
    EXPECT_EQ(leaf->FindEvent(EVENT_STEP, 0), base->FindEvent(EVENT_STEP, 0));
    EXPECT_EQ(leaf->FindEvent(EVENT_STEP, 0)->objectIndex, 0);
    EXPECT_EQ(leaf->FindEvent(EVENT_CREATE, 0), mid->FindEvent(EVENT_CREATE, 0)); // the nearer ancestor's
    EXPECT_EQ(mid->FindEvent(EVENT_CREATE, 0)->objectIndex, 1);
    EXPECT_EQ(leaf->parent, mid);
    EXPECT_TRUE(leaf->IsDescendantOf(0));
    EXPECT_FALSE(leaf->IsDescendantOf(2));
    EXPECT_EQ(Object_FindByIndex(3)->parent, nullptr);      // a parent index naming no object
    EXPECT_TRUE(Object_FindByIndex(3)->IsDescendantOf(40)); // the index itself is compared first
    EXPECT_FALSE(Object_FindByIndex(3)->IsDescendantOf(41));
}

TEST_F(ObjectLoad, CollisionEventsReachTheOtherObjectsDescendantsUnlessMoreSpecific)
{
    // 0 A: collides with P (1) and, on its own terms, with C2 (3).
    // P has children C1 (2) and C2 (3); C1 has child D (4); C2 has child E (5).
    // 6 is a child of A with no events of its own.
    ASSERT_TRUE(Load({Named("A", -1, {{EVENT_COLLISION, 1, 0}, {EVENT_COLLISION, 3, 1}}), Named("P"), Named("C1", 1),
                      Named("C2", 1), Named("D", 2), Named("E", 3), Named("AChild", 0)}));
    const CObjectDef* a = Object_FindByIndex(0);
    CEvent* withP = a->FindEvent(EVENT_COLLISION, 1);
    CEvent* withC2 = a->FindEvent(EVENT_COLLISION, 3);
    ASSERT_NE(withP, withC2);
    EXPECT_EQ(a->FindEvent(EVENT_COLLISION, 2), withP);
    EXPECT_EQ(a->FindEvent(EVENT_COLLISION, 4), withP);
    EXPECT_EQ(a->FindEvent(EVENT_COLLISION, 5), withC2); // E is reached through C2's own event only
    const CObjectDef* child = Object_FindByIndex(6);
    for (int32_t other : {1, 2, 3, 4, 5})
        EXPECT_EQ(child->FindEvent(EVENT_COLLISION, other), a->FindEvent(EVENT_COLLISION, other)) << other;
    for (int32_t index = 0; index <= 6; ++index)
        EXPECT_TRUE(Object_FindByIndex(index)->flags & OBJECTDEF_COLLISIONS_EXPANDED) << index;
}

TEST_F(ObjectLoad, ParentChainThatLoopsIsRefusedNamingTheObject)
{
    EXPECT_FALSE(Load({Named("first", 2), Named("second", 0), Named("third", 1), Named("outside", 0)}));
    EXPECT_TRUE(Logged("Error: game data chunk OBJT: object"));
    EXPECT_TRUE(Logged("its parent chain loops back to it"));
    EXPECT_TRUE(Logged("(first)") || Logged("(second)") || Logged("(third)"));
    // The walks still end: no definition is its own ancestor any more.
    for (int32_t index = 0; index <= 3; ++index) EXPECT_FALSE(Object_FindByIndex(index)->IsDescendantOf(index));

    GameData_Free();
    EXPECT_FALSE(Load({Named("self", 0)}));
    EXPECT_TRUE(Logged("object 0 (self): its parent chain loops back to it"));
}

TEST_F(ObjectLoad, EntriesOutsideTheFileRefuseTheChunk)
{
    GameDataWriter w;
    WriteHeader(w, HeaderDesc{});
    w.Chunk("OBJT").U32(2).U32(8).U32(0x7FFFFFF0u);
    file = w.Build();
    Code_Load(file.data(), uint32_t(file.size()));
    EXPECT_FALSE(GameData_ProcessChunks(file.data(), uint32_t(file.size())));
    EXPECT_TRUE(Logged("Error: game data chunk OBJT: "));
}

TEST_F(ObjectLoad, TimelineMomentsHoldEventRecordsThatLoadTheirFirstAction)
{
    GameDataWriter w;
    WriteHeader(w, HeaderDesc{});
    WriteCode(w, {{"a", {0x1D000000}, 0, 0}}, true);
    ChunkWriter& tmln = WriteTimelines(w, {{true, "tl_door", {{0, 0}, {30, -1}}}});
    file = w.Build();
    Code_Load(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(GameData_ProcessChunks(file.data(), uint32_t(file.size())));
    // The chunk: count, entry offset; the entry: name, moment count, {time, record offset} pairs.
    const uint8_t* payload = file.data() + w.Offset(tmln.At(0));
    ASSERT_EQ(LoadU32(payload), 1u);
    const uint8_t* entry = file.data() + LoadU32(payload + 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + LoadU32(entry)), "tl_door");
    ASSERT_EQ(LoadU32(entry + 4), 2u);
    EXPECT_EQ(LoadU32(entry + 16), 30u);
    CEvent withCode, without;
    withCode.Load(LoadU32(entry + 12));
    without.Load(LoadU32(entry + 20));
    ASSERT_NE(withCode.code, nullptr);
    EXPECT_EQ(withCode.code->index, 0);
    EXPECT_EQ(without.code, nullptr);
    EXPECT_FALSE(GameData_Refused());
    without.Load(uint32_t(file.size()) - 2); // a record cut by the end of the file
    EXPECT_TRUE(GameData_Refused());
    delete withCode.code;
}

TEST(EventMap, KeepsEveryKeyThroughGrowthAndReplacesRepeatedKeys)
{
    EventMap map;
    std::vector<CEvent> records(300);
    for (int32_t k = 0; k < 300; ++k) map.Insert(EventKey(k % 15, k), &records[size_t(k)]);
    EXPECT_EQ(map.Count(), 300);
    EXPECT_GE(map.Buckets() * 6, 300 * 10);
    for (int32_t k = 0; k < 300; ++k) {
        const EventMap::Entry* e = map.Find(EventKey(k % 15, k));
        ASSERT_NE(e, nullptr) << k;
        EXPECT_EQ(e->value, &records[size_t(k)]);
    }
    EXPECT_EQ(map.Find(EventKey(3, 1000)), nullptr);
    CEvent other;
    map.Insert(EventKey(4, 4), &other);
    EXPECT_EQ(map.Count(), 300);
    EXPECT_EQ(map.Find(EventKey(4, 4))->value, &other);
    EXPECT_EQ(map.Find(EventKey(EVENT_OTHER, -1)), nullptr); // negative subtypes are 32-bit keys
}

} // namespace
