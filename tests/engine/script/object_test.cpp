#include "script/object.h"

#include <gtest/gtest.h>

#include "script/errors.h"
#include "script/gc.h"
#include "script/hashmap.h"
#include "script/string.h"
#include "script/value.h"
#include "script/variable_names.h"

namespace {

constexpr int32_t kA = 100001;
constexpr int32_t kB = 100002;

struct ObjectTest : ::testing::Test {
    void TearDown() override { DVObjectBase_DeleteRecycled(-1); }
};

TEST_F(ObjectTest, MissingMemberIsCreatedUnsetOnTheObjectItself)
{
    DVObjectBase* proto = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    DVObjectBase* obj = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    obj->prototype = proto;
    RValue* slot = obj->GetOrCreateSlot(kA);
    EXPECT_EQ(slot->Kind(), VALUE_UNSET);
    EXPECT_EQ(obj->FindOwnSlot(kA), slot);
    EXPECT_EQ(proto->FindOwnSlot(kA), nullptr);
    EXPECT_EQ(obj->GetOrCreateSlot(kA), slot);

    DVObjectBase* args = DVObjectBase_AllocStruct(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT);
    EXPECT_EQ(args->GetOrCreateSlot(kA)->Kind(), VALUE_UNDEFINED);
    delete obj;
    delete proto;
    delete args;
}

TEST_F(ObjectTest, PrototypeMemberIsSharedUntilAnOwnSlotIsMade)
{
    DVObjectBase* root = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    DVObjectBase* mid = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    DVObjectBase* obj = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    mid->prototype = root;
    obj->prototype = mid;
    RValue* inherited = root->AddReal(kA, 4.0);
    EXPECT_EQ(obj->GetOrCreateSlot(kA), inherited);
    EXPECT_EQ(obj->members->count, 0); // the lookup made the map, not a member
    RValue* own = obj->GetOrCreateOwnSlot(kA);
    EXPECT_NE(own, inherited);
    EXPECT_EQ(obj->GetOrCreateSlot(kA), own);
    EXPECT_EQ(inherited->real, 4.0);
    delete obj;
    delete mid;
    delete root;
}

int g_getterCalls = 0;
int g_setterCalls = 0;
double g_setterValue = 0;
int64_t g_setterIndex = 0;
DVObjectBase* g_getterSelf = nullptr;

void Getter(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    ++g_getterCalls;
    g_getterSelf = reinterpret_cast<DVObjectBase*>(self);
    ASSERT_EQ(argc, 1);
    EXPECT_EQ(args[0].Kind(), VALUE_INT64);
    RValue_InitReal(&result, 42.0);
}

void Setter(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ++g_setterCalls;
    EXPECT_EQ(argc, 1);
    g_setterValue = args[0].real;
    g_setterIndex = args[1].i64;
}

TEST_F(ObjectTest, AccessorReadsThroughGetterAndScratchWritesDoNotReachIt)
{
    g_getterCalls = 0;
    DVObjectBase* obj = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    DVObjectBase* prop = Property_Create(nullptr, Getter, Setter);
    EXPECT_EQ(prop->kind, OBJECT_KIND_PROPERTY);
    EXPECT_STREQ(prop->className, "Property");
    obj->AddObject(kA, prop);

    RValue* read = obj->GetOrCreateSlot(kA);
    EXPECT_EQ(g_getterCalls, 1);
    EXPECT_EQ(g_getterSelf, obj); // no store: the reading object is self
    ASSERT_EQ(read->Kind(), VALUE_REAL);
    EXPECT_EQ(read->real, 42.0);
    RValue_InitReal(read, 7.0);
    EXPECT_EQ(obj->GetOrCreateSlot(kA)->real, 42.0);
    EXPECT_EQ(obj->FindOwnSlot(kA)->obj, prop);

    RValue v;
    RValue_InitReal(&v, 9.5);
    Property_SetValue(obj->FindOwnSlot(kA), &v, obj, 3);
    EXPECT_EQ(g_setterCalls, 1);
    EXPECT_EQ(g_setterValue, 9.5);
    EXPECT_EQ(g_setterIndex, 3);
    delete obj;
    delete prop;
}

TEST_F(ObjectTest, AccessorFailuresReadNothing)
{
    g_getterCalls = 0;
    g_ErrorProbe = true;
    DVObjectBase* nativeProto = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_NATIVE_PROTOTYPE);
    DVObjectBase* prop = Property_Create(nullptr, Getter, nullptr);
    DVObjectBase* noGetter = Property_Create(nullptr, nullptr, nullptr);
    RValue pv, ng, result;
    RValue_InitObject(&pv, prop);
    RValue_InitObject(&ng, noGetter);
    RValue_InitUndefined(&result);

    g_ErrorRecorded = false;
    Property_GetValue(&result, &pv, nativeProto, int32_t(0x80000000u));
    EXPECT_EQ(g_getterCalls, 0);
    EXPECT_FALSE(g_ErrorRecorded);
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);

    Property_GetValue(&result, &pv, nullptr, 0); // no store and no self
    EXPECT_TRUE(g_ErrorRecorded);
    g_ErrorRecorded = false;
    Property_GetValue(&result, &ng, nativeProto, 0);
    EXPECT_TRUE(g_ErrorRecorded);
    EXPECT_EQ(g_getterCalls, 0);
    g_ErrorProbe = false;
    g_ErrorRecorded = false;
    delete nativeProto;
    delete prop;
    delete noGetter;
}

TEST_F(ObjectTest, AddFunctionsStoreTheirKindsAndRespectTheMemberFlag)
{
    DVObjectBase* obj = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    DVObjectBase* other = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    EXPECT_EQ(obj->AddBool(kA, 256)->real, 0.0);
    EXPECT_EQ(obj->AddBool(kA, 257)->Kind(), VALUE_BOOL);
    EXPECT_EQ(obj->FindOwnSlot(kA)->real, 1.0);
    EXPECT_EQ(obj->AddInt(kB, 5, MEMBER_ATTR_HIDDEN)->flags, MEMBER_ATTR_HIDDEN);
    EXPECT_EQ(obj->FindOwnSlot(kB)->Kind(), VALUE_REAL);
    EXPECT_EQ(obj->AddInt64(kB, 1LL << 40)->i64, 1LL << 40);
    EXPECT_EQ(obj->AddRef(kB, 0x0100000100000003ull)->Kind(), VALUE_REF);
    EXPECT_STREQ(obj->AddString(kB, "hi")->str->Text(), "hi");

    other->flags = 0;
    EXPECT_EQ(other->AddObject(kA, obj), nullptr);
    EXPECT_EQ(other->AddString(kA, "x"), nullptr);
    EXPECT_EQ(other->members, nullptr);
    delete obj;
    delete other;
}

TEST_F(ObjectTest, MembersShareStringsAndReleaseThemWithTheObject)
{
    DVObjectBase* obj = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    RValue s;
    RValue_InitStringCopy(&s, "shared");
    RValueString* holder = s.str;
    obj->AddValue(kA, &s);
    obj->AddValue(kB, &s);
    EXPECT_EQ(holder->refCount, 3);
    obj->AddValue(kA, obj->FindOwnSlot(kA)); // onto itself
    EXPECT_EQ(holder->refCount, 3);
    obj->AddReal(kB, 1.0);
    EXPECT_EQ(holder->refCount, 2);
    delete obj;
    EXPECT_EQ(holder->refCount, 1);
    RValue_Free(&s);
}

TEST_F(ObjectTest, RecycledStructComesBackClean)
{
    GetOwnPropertyHook hook = [](DVObjectBase*, RValue*, const char*) {};
    DVObjectBase* proto = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    DVObjectBase* obj = DVObjectBase_AllocStruct(4, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    obj->prototype = proto;
    obj->className = "Thing";
    obj->getOwnPropertyHook = hook;
    obj->flags |= OBJFLAG_CONSTRUCTOR | OBJFLAG_DISPOSED;
    obj->AddString(kA, "gone");
    CVarHashMap* map = obj->members;

    DVObjectBase_Recycle(obj, true);
    EXPECT_EQ(DVObjectBase_RecycledCount(OBJECT_KIND_STRUCT), 1);
    DVObjectBase* again = DVObjectBase_AllocStruct(9, VALUE_UNDEFINED, OBJECT_KIND_STRUCT);
    ASSERT_EQ(again, obj);
    EXPECT_EQ(DVObjectBase_RecycledCount(OBJECT_KIND_STRUCT), 0);
    EXPECT_EQ(again->members, map); // a small map is kept, empty
    EXPECT_EQ(again->members->count, 0);
    EXPECT_EQ(again->prototype, nullptr);
    EXPECT_EQ(again->className, nullptr);
    EXPECT_EQ(again->flags, OBJFLAG_ACCEPTS_MEMBERS);
    EXPECT_EQ(again->getOwnPropertyHook, hook);
    EXPECT_EQ(again->sizeHint, 9u);
    EXPECT_EQ(again->largestSizeHint, 9u);
    EXPECT_EQ(again->creationStamp, GC_GetCurrentCycle());
    EXPECT_EQ(again->GetOrCreateSlot(kA)->Kind(), VALUE_UNDEFINED);

    // A grown map is not kept.
    for (int32_t i = 0; i < 20; ++i) again->AddReal(kA + i, i);
    DVObjectBase_Recycle(again, true);
    EXPECT_EQ(DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT)->members, nullptr);
    delete again;
    delete proto;
}

} // namespace

namespace {

TEST_F(ObjectTest, DeferredFreeHandsStringsToTheMainThreadAndChainsOtherSlots)
{
    DVObjectBase* obj = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    RValue* text = obj->AddString(kA, "later");
    RValueString* holder = text->str;
    obj->AddReal(kB, 2.0);
    obj->AddReal(kB + 1, 3.0);
    GCReleaseList list;
    obj->FreeDeferred(false, &list);
    EXPECT_EQ(obj->members, nullptr);
    ASSERT_EQ(list.pendingCount, 1);
    EXPECT_EQ(list.pendingValues[0], text); // the whole slot, string untouched
    EXPECT_EQ(list.pendingIsSlot[0], 1);
    EXPECT_EQ(holder->refCount, 1);
    EXPECT_EQ(list.slotCount, 2);
    // The emptied map waits on the list for the main thread's pool.
    ASSERT_EQ(list.mapCount, 1);
    EXPECT_EQ(list.maps[0]->count, 0);
    MemberMap_TakeBack(list.maps, list.mapCount);
    RValue_Free(text);
    std::free(list.pendingValues);
    std::free(list.pendingIsSlot);
    std::free(list.maps);
    delete obj;
}

} // namespace

namespace {

TEST_F(ObjectTest, NativeClassSharesOnePrototypeOfAccessors)
{
    g_getterCalls = 0;
    static const NativeClassMember table[] = {{"nativeWidth", Getter, nullptr}};
    DVObjectBase* proto = nullptr;
    DVObjectBase* a = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    DVObjectBase* b = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    a->SetupNativeClass(&proto, "Thing", "ThingPrototype", table, 1);
    b->SetupNativeClass(&proto, "Thing", "ThingPrototype", table, 1);
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(a->prototype, proto);
    EXPECT_EQ(b->prototype, proto);
    EXPECT_EQ(proto->kind, OBJECT_KIND_NATIVE_PROTOTYPE);
    EXPECT_STREQ(proto->className, "ThingPrototype");
    EXPECT_STREQ(a->className, "Thing");

    RValue* member = DVObjectBase_FindMemberByName(proto, "nativeWidth");
    ASSERT_NE(member, nullptr);
    const int32_t id = Variable_FindSlot(proto, "nativeWidth");
    EXPECT_EQ(b->GetOrCreateSlot(id)->real, 42.0);
    EXPECT_EQ(g_getterSelf, b);
    EXPECT_EQ(b->FindOwnSlot(id), nullptr); // read through, nothing copied down

    // On the prototype itself the property yields nothing and calls no getter.
    g_getterCalls = 0;
    EXPECT_EQ(proto->GetOrCreateSlot(id)->Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(g_getterCalls, 0);
    EXPECT_TRUE(DVObjectBase_HasMember(proto, "nativeWidth"));
    EXPECT_FALSE(DVObjectBase_HasMember(a, "nativeWidth"));
    delete a;
    delete b;
}

} // namespace
