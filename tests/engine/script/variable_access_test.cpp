// Element reads and writes, member lookup along prototypes, and the global
// block of a game save.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/buffer.h"
#include "instances/instance.h"
#include "script/array.h"
#include "script/calls.h"
#include "script/errors.h"
#include "script/method.h"
#include "script/object.h"
#include "script/string.h"
#include "script/value.h"
#include "script/variable_access.h"
#include "script/variable_names.h"
#include "support/script_runtime.h"

namespace {

RValue VariableAccessNum(double d) { return TestValue_Real(d); }

RValue Undefined()
{
    RValue v;
    RValue_InitUndefined(&v);
    return v;
}

class VariableAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_StartGlobalObject();
        if (g_VariableNames.memberSlotHint == 0) g_VariableNames.memberSlotHint = 8;
        a = Variable_FindSlotByName(nullptr, "access_a");
        b = Variable_FindSlotByName(nullptr, "access_b");
    }
    int32_t a = 0, b = 0;
};

TEST_F(VariableAccess, ElementWritesGrowAndReplaceNonArrays)
{
    RValue s;
    RValue_InitNewStruct(&s);
    DVObjectBase* object = s.obj;
    RValue one = VariableAccessNum(1), seven = VariableAccessNum(7);
    for (int i = 0; i < 3; ++i) object->SetVariable(a, i, &one);
    ASSERT_TRUE(object->SetVariable(a, 10, &seven));
    RValue* slot = object->FindOwnSlot(a);
    ASSERT_EQ(slot->Kind(), VALUE_ARRAY);
    EXPECT_EQ(slot->arr->length, 11);
    RValue r = Undefined();
    for (int i = 3; i < 10; ++i) {
        ASSERT_TRUE(object->GetVariable(a, i, &r, false, false));
        EXPECT_EQ(r.Kind(), VALUE_REAL);
        EXPECT_EQ(r.real, 0) << i;
    }

    // Writing an element of a string makes the variable an array.
    RValue text;
    RValue_InitStringCopy(&text, "words");
    object->SetVariable(b, ARRAY_INDEX_NONE, &text);
    ASSERT_TRUE(object->SetVariable(b, 2, &seven));
    slot = object->FindOwnSlot(b);
    ASSERT_EQ(slot->Kind(), VALUE_ARRAY);
    EXPECT_EQ(slot->arr->length, 3);
    EXPECT_EQ(slot->arr->ElementAt(2)->real, 7);
    RValue_FreeIfOwned(&text);

    // A negative index writes nothing and answers the length.
    g_ArrayIndexError.raised = false;
    EXPECT_EQ(Variable_WriteElement(object->FindOwnSlot(a), &seven, object, -2), 11);
    EXPECT_TRUE(g_ArrayIndexError.raised);
    EXPECT_EQ(g_ArrayIndexError.index, -2);
    EXPECT_EQ(g_ArrayIndexError.length, 11);
    EXPECT_EQ(object->FindOwnSlot(a)->arr->length, 11);

    // Out of range reads give the number 0 and false, with the index and length.
    g_ArrayIndexError.raised = false;
    EXPECT_FALSE(Variable_ReadElement(&r, object->FindOwnSlot(a), object, 11, false, false));
    EXPECT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_TRUE(g_ArrayIndexError.raised);
    EXPECT_EQ(g_ArrayIndexError.index, 11);
    EXPECT_EQ(g_ArrayIndexError.length, 11);
    g_ArrayIndexError.raised = false;
}

TEST_F(VariableAccess, CreateModeReadGivesAnElementReference)
{
    RValue s;
    RValue_InitNewStruct(&s);
    RValue r = Undefined();
    ASSERT_TRUE(s.obj->GetVariable(a, 4, &r, true, true));
    ASSERT_EQ(r.Kind(), VALUE_PTR);
    RValue* slot = s.obj->FindOwnSlot(a);
    ASSERT_EQ(slot->Kind(), VALUE_ARRAY);
    EXPECT_EQ(slot->arr->length, 5);
    EXPECT_EQ(r.ptr, slot->arr->ElementAt(4));
    EXPECT_EQ(static_cast<RValue*>(r.ptr)->Kind(), VALUE_ARRAY); // ready for the next level
    EXPECT_EQ(g_VariableElementHolder, GCArrayThing::Of(slot->arr));
}

TEST_F(VariableAccess, MembersAlongThePrototypeChain)
{
    RValue parent, child;
    RValue_InitNewStruct(&parent);
    RValue_InitNewStruct(&child);
    child.obj->prototype = parent.obj;
    RValue five = VariableAccessNum(5), six = VariableAccessNum(6);
    parent.obj->SetVariable(a, ARRAY_INDEX_NONE, &five);
    RValue r = Undefined();
    ASSERT_TRUE(child.obj->GetVariable(a, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(r.real, 5);
    EXPECT_EQ(child.obj->FindOwnSlot(a), nullptr);
    // A write makes an own member and leaves the prototype's alone.
    child.obj->SetVariable(a, ARRAY_INDEX_NONE, &six);
    EXPECT_EQ(child.obj->FindOwnSlot(a)->real, 6);
    EXPECT_EQ(parent.obj->FindOwnSlot(a)->real, 5);
    // A member nobody has reads unset and false.
    EXPECT_FALSE(child.obj->GetVariable(b, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(r.Kind(), VALUE_UNSET);
}

TEST_F(VariableAccess, NooneAndMissingTargets)
{
    RValue r = VariableAccessNum(3), v = VariableAccessNum(1);
    EXPECT_TRUE(Variable_GetFromInstances(TARGET_NOONE, a, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    EXPECT_FALSE(Variable_SetOnInstances(TARGET_NOONE, a, ARRAY_INDEX_NONE, &v));
    EXPECT_FALSE(Variable_TrySetOnInstances(-7, a, ARRAY_INDEX_NONE, &v));
    RoomInstanceList = nullptr;
    EXPECT_FALSE(Variable_GetFromInstances(TARGET_ALL, a, ARRAY_INDEX_NONE, &r, false, false));
    // A missing or destroyed instance id reads nothing and reports nothing.
    EXPECT_TRUE(Variable_GetFromInstances(199999, a, ARRAY_INDEX_NONE, &r, false, false));
    RValue word;
    RValue_InitStringCopy(&word, "not a number");
    EXPECT_THROW(Variable_GetFromValue(&word, a, ARRAY_INDEX_NONE, &r, false, false), DVKRSException);
    RValue_FreeIfOwned(&word);
}

TEST_F(VariableAccess, GlobalsKeepTheirFlagsAndStartUnset)
{
    const int32_t c = Variable_FindSlotByName(nullptr, "access_never_set");
    RValue r = VariableAccessNum(1);
    ASSERT_TRUE(Variable_GetGlobal(c, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(r.Kind(), VALUE_UNSET);
    ASSERT_NE(g_GlobalObject->FindOwnSlot(c), nullptr);
    RValue v = VariableAccessNum(2);
    ASSERT_TRUE(Variable_SetGlobal(c, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(g_GlobalObject->FindOwnSlot(c)->flags, MEMBER_ATTR_NORMAL);
    g_GlobalObject->FindOwnSlot(c)->flags = 1;
    ASSERT_TRUE(Variable_SetGlobal(c, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(g_GlobalObject->FindOwnSlot(c)->flags, 1u);
}

TEST_F(VariableAccess, DescribesTheHolderOfAVariable)
{
    CObjectDef def("obj_door", 3);
    CInstance door(100900, &def);
    RValue s, m;
    RValue_InitNewStruct(&s);
    Method_InitEmpty(&m);
    struct Case {
        DVObjectBase* self;
        const char* className;
        const char* expected;
    } cases[] = {
        {&door, nullptr, "obj_door"},           {s.obj, "krs_Script_Vec2", "Vec2"},
        {s.obj, "___struct___12", "struct"},    {s.obj, "Thing", "Thing"},
        {m.obj, nullptr, "function"},           {s.obj, nullptr, "<unknown_object>"},
        {nullptr, nullptr, "<unknown_object>"},
    };
    for (const Case& c : cases) {
        if (c.self == s.obj) s.obj->className = c.className;
        g_VariableNotFound = false;
        EXPECT_STREQ(Variable_DescribeOwner(AsSelf(c.self), nullptr, TARGET_SELF, a), c.expected);
        EXPECT_EQ(g_VariableNotFound, std::strcmp(c.expected, "<unknown_object>") == 0) << c.expected;
    }
    // Instance kind -8 names self unless the id is a declared global.
    EXPECT_STREQ(Variable_DescribeOwner(AsSelf(&door), nullptr, -8, a), "obj_door");
}

// ---- The global block of a save ----------------------------------------------

class GlobalSave : public VariableAccess {
protected:
    void SetUp() override
    {
        VariableAccess::SetUp();
        g_VariableNames.declaredVariableCount = 42;
        Variable_Global_Init();
        g_VariableNames.declaredGlobalFlags[3] = 1;
    }
    RValue Global(int32_t id)
    {
        RValue r = Undefined();
        Variable_GetGlobal(id, ARRAY_INDEX_NONE, &r, false, false);
        return r;
    }
    void Save(IBuffer& buffer)
    {
        Variable_Global_Serialise(&buffer);
        buffer.Seek(0, 0);
    }
};

TEST_F(GlobalSave, RoundTripsValuesAndFlags)
{
    RValue number = VariableAccessNum(12.5), text, list, pointer;
    RValue_InitStringCopy(&text, "hello");
    RValue* items[] = {&number, &text};
    Array_FromValues(&list, g_GlobalObject, 2, items);
    pointer.ptr = &number;
    pointer.flags = 0;
    pointer.kind = VALUE_PTR;
    Variable_SetGlobal(a, ARRAY_INDEX_NONE, &text);
    Variable_SetGlobal(b, ARRAY_INDEX_NONE, &list);
    const int32_t p = Variable_FindSlotByName(nullptr, "access_pointer");
    Variable_SetGlobal(p, ARRAY_INDEX_NONE, &pointer);
    IBuffer buffer(64, BUFFER_GROW, 1);
    Save(buffer);

    RValue zero = VariableAccessNum(0);
    for (int32_t id : {a, b, p}) Variable_SetGlobal(id, ARRAY_INDEX_NONE, &zero);
    g_VariableNames.declaredGlobalFlags[3] = 0;
    ASSERT_TRUE(Variable_Global_Deserialise(&buffer, false));

    RValue ra = Global(a), rb = Global(b);
    ASSERT_EQ(ra.Kind(), VALUE_STRING);
    EXPECT_STREQ(ra.str->text, "hello");
    ASSERT_EQ(rb.Kind(), VALUE_ARRAY);
    ASSERT_EQ(rb.arr->length, 2);
    EXPECT_EQ(rb.arr->ElementAt(0)->real, 12.5);
    EXPECT_NE(Global(p).Kind(), VALUE_PTR); // a pointer never comes back live
    EXPECT_TRUE(Variable_IsDeclaredGlobal(100003));
    EXPECT_FALSE(Variable_IsDeclaredGlobal(100004));
    for (RValue* v : {&ra, &rb, &text, &list}) RValue_FreeIfOwned(v);
}

TEST_F(GlobalSave, RefusesAnotherBuildsSave)
{
    RValue seven = VariableAccessNum(7);
    Variable_SetGlobal(a, ARRAY_INDEX_NONE, &seven);
    IBuffer buffer(64, BUFFER_GROW, 1);
    Save(buffer);
    RValue eight = VariableAccessNum(8);
    Variable_SetGlobal(a, ARRAY_INDEX_NONE, &eight);
    g_VariableNames.declaredVariableCount = 43;
    try {
        EXPECT_FALSE(Variable_Global_Deserialise(&buffer, false));
        FAIL() << "no error";
    } catch (const DVKRSException& e) {
        EXPECT_STREQ(e.Message(), "Save game format has changed");
    }
    EXPECT_EQ(Global(a).real, 8);
}

TEST_F(GlobalSave, RefusesCountsLargerThanTheBuffer)
{
    IBuffer buffer(64, BUFFER_GROW, 1);
    for (int32_t n : {42, 1000000}) {
        RValue v = VariableAccessNum(n);
        buffer.Write(BUFFER_S32, &v);
    }
    buffer.Seek(0, 0);
    const uint8_t before = g_VariableNames.declaredGlobalFlags[3];
    EXPECT_THROW(Variable_Global_Deserialise(&buffer, false), DVKRSException);
    EXPECT_EQ(g_VariableNames.declaredGlobalFlags[3], before);
}

} // namespace
