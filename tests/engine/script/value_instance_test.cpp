#include <gtest/gtest.h>

#include "instances/instance.h"
#include "script/errors.h"
#include "script/string.h"
#include "script/value.h"

namespace {

TEST(RValueToInstance, NamesObjectsAndInstancesByKind)
{
    auto* instance = new CInstance(100901, nullptr);
    Instance_Register(instance);
    DVObjectBase* object = instance;

    RValue v;
    RValue_InitObject(&v, object);
    EXPECT_EQ(RValue_ToInstance(&v), object);
    RValue_InitReal(&v, 100901.7);
    EXPECT_EQ(RValue_ToInstance(&v), object);
    RValue_InitInt64(&v, 100901 + (int64_t(1) << 32)); // cut to the low 32 bits
    EXPECT_EQ(RValue_ToInstance(&v), object);
    RValue_InitAssetRef(&v, AssetId_Make(ASSETID_TYPE_INSTANCE, 100901));
    EXPECT_EQ(RValue_ToInstance(&v), object);

    // Kinds that name no instance, and tagged kind words.
    RValue_InitRef(&v, REFTYPE_SPRITE, 100901);
    EXPECT_EQ(RValue_ToInstance(&v), nullptr);
    RValue_InitStringCopy(&v, "100901");
    EXPECT_EQ(RValue_ToInstance(&v), nullptr);
    RValue_FreeIfOwned(&v);
    RValue_InitObject(&v, object);
    v.kind |= KIND_TAG_NESTED_MAP;
    EXPECT_EQ(RValue_ToInstance(&v), nullptr);
    RValue_InitUndefined(&v);
    EXPECT_EQ(RValue_ToInstance(&v), nullptr);

    // A number that names nothing is reported by the lookup.
    RValue_InitInt32(&v, 100902);
    EXPECT_THROW(RValue_ToInstance(&v), DVKRSException);
    Instance_Unregister(instance);
    delete instance;
}

} // namespace
