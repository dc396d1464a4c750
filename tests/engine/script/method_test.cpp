#include "script/method.h"

#include <gtest/gtest.h>

#include "error_capture.h"
#include "instances/instance.h"
#include "script/extensions.h"
#include "script/calls.h"
#include "script/object.h"
#include "script/string.h"
#include "script/value.h"

namespace {

DVObjectBase* MethodNewStruct() { return DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT); }

// Reads a weak reference's "ref" the way a property read does.
RValue ReadRef(CWeakRef* weak, int64_t index = -2147483648LL)
{
    RValue result, arg;
    RValue_InitUndefined(&result);
    RValue_InitInt64(&arg, index);
    WeakRef_GetRef(result, reinterpret_cast<CInstance*>(static_cast<DVObjectBase*>(weak)), nullptr, 1, &arg);
    return result;
}

TEST(WeakRef, IsAStructWithAnAccessorMember)
{
    auto* weak = new CWeakRef();
    EXPECT_EQ(weak->kind, OBJECT_KIND_WEAKREF);
    EXPECT_STREQ(weak->className, "WeakRef");
    EXPECT_TRUE(weak->AcceptsMembers());
    RValue* ref = DVObjectBase_FindMemberByName(weak, "ref");
    ASSERT_NE(ref, nullptr);
    ASSERT_EQ(ref->Kind(), VALUE_OBJECT);
    EXPECT_EQ(ref->obj->kind, OBJECT_KIND_PROPERTY);
}

TEST(WeakRef, ReadsTheTargetUntilItIsFreed)
{
    DVObjectBase* target = MethodNewStruct();
    auto* weak = new CWeakRef();
    weak->SetTarget(target);
    RValue live = ReadRef(weak);
    ASSERT_EQ(live.Kind(), VALUE_OBJECT);
    EXPECT_EQ(live.obj, target);

    target->ClearWeakRefs(); // what the collector does to an object it frees
    EXPECT_EQ(ReadRef(weak).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(weak->target, nullptr);
}

TEST(WeakRef, IndexingRefIsAnError)
{
    auto* weak = new CWeakRef();
    EXPECT_EQ(RaisedBy([&] { ReadRef(weak, 0); }), "trying to index a property which is not an array");
}

TEST(WeakRef, FreeingTheTargetClearsEveryReferenceAndFreedReferencesDetach)
{
    DVObjectBase* target = MethodNewStruct();
    CWeakRef* refs[3];
    for (CWeakRef*& r : refs) {
        r = new CWeakRef();
        r->SetTarget(target);
    }
    ASSERT_EQ(target->weakRefCount, 3u);

    refs[0]->ClearWeakRefs(); // a weak reference freed first leaves its target's array
    ASSERT_EQ(target->weakRefCount, 2u);
    for (uint32_t i = 0; i < target->weakRefCount; ++i) EXPECT_NE(target->weakRefs[i], refs[0]);

    target->ClearWeakRefs();
    EXPECT_EQ(target->weakRefCount, 0u);
    for (CWeakRef* r : refs) EXPECT_EQ(r->target, nullptr);
}

RValue* RecordSelf(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** argv)
{
    RValue_InitObject(result, AsObject(self));
    return result;
}

TEST(Method, NewMethodIsUnboundWithTheSharedPrototype)
{
    RValue m;
    Method_Create(&m, RecordSelf, nullptr);
    ASSERT_EQ(m.Kind(), VALUE_OBJECT);
    auto* method = static_cast<CScriptRef*>(m.obj);
    EXPECT_EQ(method->kind, OBJECT_KIND_METHOD);
    EXPECT_EQ(method->compiledFunction, RecordSelf);
    EXPECT_FALSE(method->IsBound());
    EXPECT_EQ(method->boundSelf.Kind(), VALUE_UNSET);
    EXPECT_EQ(method->extraValue.Kind(), VALUE_UNSET);
    EXPECT_EQ(method->extensionIndex, -1);
    ASSERT_NE(method->prototype, nullptr);
    EXPECT_EQ(method->prototype, Method_GetPrototype());
    EXPECT_STREQ(method->prototype->className, "[[Method]]");
    EXPECT_EQ(method->prototype->kind, OBJECT_KIND_NATIVE_PROTOTYPE);
    EXPECT_EQ(method->prototype->prototype, nullptr);
    // Its one member, "toString", is a hidden function object around the method text.
    // (Found by walking the map: other tests reset the name registry it was made under.)
    ASSERT_NE(method->prototype->members, nullptr);
    ASSERT_EQ(method->prototype->members->count, 1);
    method->prototype->members->ForEach([](uint32_t, RValue* toString) {
        EXPECT_EQ(toString->flags, MEMBER_ATTR_HIDDEN);
        ASSERT_EQ(toString->Kind(), VALUE_OBJECT);
        EXPECT_EQ(static_cast<CScriptRef*>(toString->obj)->builtinNative, Method_ToStringNative);
    });
}

TEST(Method, BoundSelfIsTheSelfOfTheCall)
{
    DVObjectBase* bound = MethodNewStruct();
    DVObjectBase* caller = MethodNewStruct();
    RValue m;
    ASSERT_EQ(Method_CreateInto(&m, RecordSelf, bound), &m);
    EXPECT_EQ(static_cast<CScriptRef*>(m.obj)->BoundSelf(), bound);

    RValue result;
    RValue_InitUndefined(&result);
    Method_CallValue(AsSelf(caller), AsSelf(caller), &result, 0, &m, nullptr);
    ASSERT_EQ(result.Kind(), VALUE_OBJECT);
    EXPECT_EQ(result.obj, bound);
}

TEST(Method, CallableTest)
{
    RValue method, plain, text, number, other;
    Method_Create(&method, RecordSelf, nullptr);
    RValue_InitObject(&plain, MethodNewStruct());
    RValue_InitUndefined(&text);
    EXPECT_TRUE(Method_IsCallable(&method));
    EXPECT_FALSE(Method_IsCallable(&plain));
    EXPECT_FALSE(Method_IsCallable(&text));

    struct Case {
        double id;
        bool callable;
    };
    // Builtins below the count, scripts that exist, extension ids above 500000.
    const Case cases[] = {{-1, false}, {double(g_BuiltinCount), false}, {100000, false}, {500000, false}};
    for (const Case& c : cases) {
        RValue_InitReal(&number, c.id);
        EXPECT_EQ(Method_IsCallable(&number), c.callable) << c.id;
    }
    // Extension functions: 500000 + index, from 500001 on.
    static const ExtensionFunction extensions[] = {{"ext_a", 0, 0}, {"ext_b", 2, 0}};
    Extension_SetFunctionTable(extensions, 2);
    for (const Case& c : {Case{500000, false}, Case{500001, true}, Case{500002, false}}) {
        RValue_InitInt64(&number, int64_t(c.id));
        EXPECT_EQ(Method_IsCallable(&number), c.callable) << c.id;
    }
    Extension_SetFunctionTable(nullptr, 0);
    if (g_BuiltinCount > 0) {
        RValue_InitInt32(&number, 0);
        EXPECT_TRUE(Method_IsCallable(&number));
        RValue_InitRef(&other, REFTYPE_SPRITE, 0);
        EXPECT_FALSE(Method_IsCallable(&other));
    }
}

TEST(RootContainer, KeepsObjectsAndShrinksWhenUnderAQuarterFull)
{
    auto* container = new GCObjectContainer();
    EXPECT_EQ(container->kind, OBJECT_KIND_CONTAINER);
    EXPECT_EQ(container->objects.capacity, 8);
    DVObjectBase* objects[40];
    for (DVObjectBase*& o : objects) {
        o = MethodNewStruct();
        container->Add(o);
    }
    const int32_t grown = container->objects.capacity;
    EXPECT_GE(grown, 64);
    for (int i = 0; i < 40; ++i) {
        container->Remove(objects[i]);
        const CHashMap<DVObjectBase*, DVObjectBase*>& set = container->objects;
        EXPECT_TRUE(set.count * 4 >= set.capacity || set.capacity == 8) << i;
    }
    EXPECT_EQ(container->objects.count, 0);
    EXPECT_EQ(container->objects.capacity, 8);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(container->Contains(objects[i]));
}

TEST(RootContainer, AddingBeforeItExistsDoesNothing)
{
    GCObjectContainer* saved = g_RootContainer;
    g_RootContainer = nullptr;
    GC_AddToRootContainer(MethodNewStruct());
    DVObjectBase* global = MethodNewStruct();
    GCObjectContainer* root = GC_CreateRootContainer(global);
    RValue* member = DVObjectBase_FindMemberByName(global, "@@ObjectContainer@@");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->obj, root);
    DVObjectBase* kept = MethodNewStruct();
    GC_AddToRootContainer(kept);
    EXPECT_TRUE(root->Contains(kept));
    DVObject_Unregister(kept);
    EXPECT_FALSE(root->Contains(kept));
    g_RootContainer = saved;
}

} // namespace
