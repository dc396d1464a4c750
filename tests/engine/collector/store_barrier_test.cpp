// Builtins that store a value into an existing array or struct must run the
// write barrier with that container: a young struct stored into an old one is
// then found through the remembered set and survives young collections.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/script/builtin_call.h"
#include "script/array_builtins.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/object.h"
#include "script/struct_builtins.h"
#include "script/variable_names.h"
#include "support/script_runtime.h"

namespace {

DVObjectBase* StoreBarrierNewStruct()
{
    return DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
}

TestOwned ObjectValue(DVObjectBase* object)
{
    TestOwned o;
    RValue_InitObject(&o.v, object);
    return o;
}

// The struct the callback of array_map_ext answers with.
RValue g_mapAnswer;
void AnswerYoung(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_FreeIfOwned(&result);
    RValue_CopyConstruct(&result, &g_mapAnswer);
}

// One storing builtin: its table, its arguments around the old container and
// the young struct, and where the struct lands.
struct StoreCase {
    const char* builtin;
    void (*table)();
    bool intoStruct; // the old container is a struct (else an array of two numbers)
    std::function<std::vector<TestOwned>(const TestOwned& container, const TestOwned& young)> args;
    std::vector<int32_t> path; // element indexes down to the struct (arrays)
};

std::vector<StoreCase> Cases()
{
    auto three = [](const TestOwned& c, const TestOwned& y) { return std::vector<TestOwned>{c, TestNum(1), y}; };
    auto named = [](const TestOwned& c, const TestOwned& y) { return std::vector<TestOwned>{c, TestStr("kept"), y}; };
    return {
        {"array_push",
         ArrayBuiltins_Register,
         false,
         [](const TestOwned& c, const TestOwned& y) {
             return std::vector<TestOwned>{c, y};
         },
         {2}},
        {"array_insert", ArrayBuiltins_Register, false, three, {1}},
        {"array_copy",
         ArrayBuiltins_Register,
         false,
         [](const TestOwned& c, const TestOwned& y) {
             return std::vector<TestOwned>{c, TestNum(0), TestArrayOf({y}), TestNum(0), TestNum(1)};
         },
         {0}},
        {"array_set", ArrayBuiltins_Register, false, three, {1}},
        {"array_set_pre", ArrayBuiltins_Register, false, three, {1}},
        {"array_set_post", ArrayBuiltins_Register, false, three, {1}},
        {"array_set_2D",
         ArrayBuiltins_Register,
         false,
         [](const TestOwned& c, const TestOwned& y) {
             return std::vector<TestOwned>{c, TestNum(0), TestNum(0), y};
         },
         {0, 0}},
        {"array_map_ext",
         ArrayBuiltins_Register,
         false,
         [](const TestOwned& c, const TestOwned&) {
             return std::vector<TestOwned>{c, TestMethodOf(AnswerYoung)};
         },
         {1}},
        {"struct_set", Struct_AddFunctions, true, named, {}},
        {"variable_struct_set", Struct_AddFunctions, true, named, {}},
        {"variable_struct_set_pre", Struct_AddFunctions, true, named, {}},
        {"variable_struct_set_post", Struct_AddFunctions, true, named, {}},
    };
}

// Where the case put the struct, or null.
const RValue* Stored(DVObjectBase* container, const StoreCase& c)
{
    if (c.intoStruct) return DVObjectBase_FindMemberByName(container, "kept");
    const RValue* at = nullptr;
    RValueArray* array = &static_cast<GCArrayThing*>(container)->array;
    for (int32_t index : c.path) {
        if (!array || index >= array->length) return nullptr;
        at = array->ElementAt(index);
        array = at->Kind() == VALUE_ARRAY ? at->arr : nullptr;
    }
    return at;
}

class StoreBarrier : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ScriptTest_StartGlobalObject(); }
    void SetUp() override
    {
        GC_SetThreadMode(false);
        GC_SetTargetFrameTime(1000000000);
        RValue_InitUndefined(&g_mapAnswer);
    }
    void TearDown() override
    {
        RValue_Free(&g_mapAnswer);
        RValue_InitUndefined(&g_mapAnswer);
        RValue undefined;
        RValue_InitUndefined(&undefined);
        g_GlobalObject->AddValueByName("store_barrier_holder", &undefined);
        GC_CollectAll();
        GC_CollectAll();
    }
};

// Old container, young struct stored by the builtin, three young collections,
// then the struct is read back through the container.
void CheckStoreSurvives(const StoreCase& c)
{
    // The old container: made while loading, reached from the global object.
    GC_SetLoadingGameData(true);
    TestOwned container;
    if (c.intoStruct)
        RValue_InitObject(&container.v, StoreBarrierNewStruct());
    else
        container = TestNums({5, 6});
    GC_SetLoadingGameData(false);
    DVObjectBase* old = c.intoStruct ? container.v.obj : container.v.arr->wrapper;
    ASSERT_EQ(old->generation, 4);
    g_GlobalObject->AddValueByName("store_barrier_holder", &container.v);
    GC_RequestCollection();
    GC_Step(-1);

    DVObjectBase* young = StoreBarrierNewStruct();
    young->AddRealByName("tag", 42);
    ASSERT_EQ(young->generation, 0);
    {
        TestOwned youngValue = ObjectValue(young);
        RValue_Free(&g_mapAnswer);
        RValue_CopyConstruct(&g_mapAnswer, &youngValue.v);
        TestCallBuiltin(c.table, c.builtin, c.args(container, youngValue));
        RValue_Free(&g_mapAnswer);
        RValue_InitUndefined(&g_mapAnswer);
    }
    for (int g : {0, 1, 2}) {
        GC_Step(g);
        ASSERT_GE(young->tableIndex, 0) << "freed by the collection of generation " << g;
    }
    const RValue* stored = Stored(old, c);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->Kind(), VALUE_OBJECT);
    EXPECT_EQ(stored->obj, young);
    const RValue* tag = DVObjectBase_FindMemberByName(young, "tag");
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->real, 42);
}

TEST_F(StoreBarrier, YoungStructStoredByABuiltinIntoAnOldContainerSurvivesYoungCollections)
{
    for (const StoreCase& c : Cases()) {
        SCOPED_TRACE(c.builtin);
        CheckStoreSurvives(c);
    }
}

} // namespace
