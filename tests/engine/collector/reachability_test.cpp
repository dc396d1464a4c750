// What methods and arrays keep alive, seen through full collections.
#include <gtest/gtest.h>

#include "platform/threads.h"
#include "script/array.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/object.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "support/script_runtime.h"

namespace {

DVObjectBase* ReachabilityNewStruct()
{
    return DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
}
bool ReachabilityFreed(const DVObjectBase* object) { return object->tableIndex < 0; }

void ReachabilityFullCollection()
{
    GC_RequestCollection();
    GC_Step(-1);
}

RValue* Dummy(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

class Reachability : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_StartGlobalObject();
        GC_SetThreadMode(false);
        GC_SetTargetFrameTime(1000000000);
        holder = ReachabilityNewStruct();
        g_GlobalObject->AddObjectByName("reach_holder", holder);
    }

    void TearDown() override
    {
        RValue undefined;
        RValue_InitUndefined(&undefined);
        g_GlobalObject->AddValueByName("reach_holder", &undefined);
        GC_CollectAll();
    }

    DVObjectBase* holder = nullptr;
};

TEST_F(Reachability, ABoundMethodKeepsItsSelfAliveAndAnUnboundOneDoesNot)
{
    for (bool bind : {true, false}) {
        DVObjectBase* self = ReachabilityNewStruct();
        RValue method;
        Method_Create(&method, Dummy, bind ? self : nullptr);
        holder->AddValueByName("method", &method);
        ReachabilityFullCollection();
        EXPECT_FALSE(ReachabilityFreed(method.obj)) << bind;
        EXPECT_EQ(ReachabilityFreed(self), !bind) << bind;
    }
}

TEST_F(Reachability, ArraysKeepTheirElementsAndDieWithTheirLastHolder)
{
    DVObjectBase* element = ReachabilityNewStruct();
    RValue array;
    RValue_InitUndefined(&array);
    RValue_InitObject(Array_SlotForWrite(&array, 3), element);
    GCArrayThing* wrapper = array.arr->wrapper;
    holder->AddValueByName("array", &array);
    ReachabilityFullCollection();
    EXPECT_FALSE(ReachabilityFreed(wrapper));
    EXPECT_FALSE(ReachabilityFreed(element));

    RValue undefined;
    RValue_InitUndefined(&undefined);
    holder->AddValueByName("array", &undefined);
    ReachabilityFullCollection();
    EXPECT_TRUE(ReachabilityFreed(element));
}

} // namespace
