#include "script/value.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(RValueLayout, IsSixteenBytesWithPayloadFlagsKind)
{
    RValue v;
    EXPECT_EQ(sizeof(RValue), 16u);
    EXPECT_EQ(reinterpret_cast<char*>(&v.flags) - reinterpret_cast<char*>(&v), 8);
    EXPECT_EQ(reinterpret_cast<char*>(&v.kind) - reinterpret_cast<char*>(&v), 12);
    RValue_InitInt32(&v, -2);
    int32_t low;
    std::memcpy(&low, &v, 4);
    EXPECT_EQ(low, -2);
}

TEST(RValueKinds, OwnedMaskSelectsStringArrayObjectOnly)
{
    for (uint32_t k = 0; k <= 15; ++k)
        EXPECT_EQ(RValue_KindIsOwned(k), k == VALUE_STRING || k == VALUE_ARRAY || k == VALUE_OBJECT) << k;
    EXPECT_FALSE(RValue_KindIsOwned(VALUE_UNSET));
    // The data-structure tags in the high byte do not change ownership.
    EXPECT_TRUE(RValue_KindIsOwned(VALUE_STRING | KIND_TAG_NESTED_MAP));
    RValue v{};
    v.kind = VALUE_ARRAY | KIND_TAG_NESTED_LIST;
    EXPECT_EQ(v.Kind(), VALUE_ARRAY);
}

TEST(RValueInit, InitialisersSetKindAndPayload)
{
    RValue v;
    EXPECT_EQ(RValue_InitUnset(&v)->kind, VALUE_UNSET);
    EXPECT_EQ(v.i64, 0);
    RValue_InitRealFromInt(&v, 7);
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ(v.real, 7.0);
    RValue::FromFloat(&v, 0.5f);
    EXPECT_EQ(v.real, 0.5);
    RValue_InitBool(&v, true);
    EXPECT_EQ(v.kind, VALUE_BOOL);
    EXPECT_EQ(v.real, 1.0);
    RValue_InitBool(&v, false);
    EXPECT_EQ(v.real, 0.0);
    RValue_InitInt64(&v, INT64_MIN);
    EXPECT_EQ(v.kind, VALUE_INT64);
    EXPECT_EQ(v.i64, INT64_MIN);
}

TEST(RValueInit, AssetRefPacksTypeCodeAndIndex)
{
    struct Case {
        uint32_t type, index;
        uint32_t code;
    } cases[] = {
        {1, 5, 0x1000001},  // sprite
        {14, 7, 0x4000001}, // instance
        {15, 3, 0x4000004}, // particle system instance
        {0, 0xFFFFFF, 0x1000000}, {13, 2, 0x100000d},
    };
    for (const Case& c : cases) {
        RValue v;
        v.flags = 0x55;
        RValue_InitAssetRef(&v, AssetId_Make(c.type, c.index));
        EXPECT_EQ(v.kind, VALUE_REF);
        EXPECT_EQ(v.flags, 0x55u); // left alone
        EXPECT_EQ(uint32_t(v.bits >> 32), c.code);
        EXPECT_EQ(uint32_t(v.bits), c.index);
    }
}

TEST(RefTypeTable, NamesAndCodesInOrder)
{
    EXPECT_STREQ(RefType_Table[0].name, "instance");
    EXPECT_STREQ(RefType_Table[17].name, "animcurve");
    EXPECT_STREQ(RefType_Table[18].name, "particle_system_resource");
    EXPECT_STREQ(RefType_Table[31].name, "tileset");
    EXPECT_STREQ(RefType_GetName(0x8000004), "surface");
    EXPECT_STREQ(RefType_GetName(0x2000020), "ds_priority");
    EXPECT_STREQ(RefType_GetName(0x1234), "unknown");
    EXPECT_EQ(RefType_FindByName("time_source"), 0x8000005);
    EXPECT_EQ(RefType_FindByName("Sprite"), -1); // exact, case-sensitive
    EXPECT_EQ(RefType_FindByName(""), -1);
    EXPECT_EQ(RefType_FindByName(nullptr), -1);
    for (const RefTypeEntry& e : RefType_Table) EXPECT_EQ(RefType_FindByName(e.name), e.code);
}
