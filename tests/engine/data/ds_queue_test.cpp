// Queues, stacks and priority queues, their builtins and what the collector sees of them.
#include <gtest/gtest.h>

#include <string>

#include "data/ds_grid_builtins.h"
#include "data/ds_queue.h"
#include "data/ds_queue_builtins.h"
#include "engine/data/ds_fixture.h"
#include "script/gc.h"
#include "script/object.h"
#include "script/string.h"
#include "support/builtin_call.h"

namespace {

class DsQueues : public DsTest {
protected:
    static RValue Call(const char* name, std::vector<RValue> args)
    {
        return TestBuiltins_CallTakingStrings(DsQueue_AddFunctions, name, std::move(args));
    }
    template <typename T> static T* At(int32_t type, const RValue& handle)
    {
        return static_cast<T*>(DS_GetTable(type)->At(RefPayload_Index(handle.bits)));
    }
    static CDS_Queue* Queue(const RValue& h) { return At<CDS_Queue>(DS_TYPE_QUEUE, h); }
    static CDS_Stack* Stack(const RValue& h) { return At<CDS_Stack>(DS_TYPE_STACK, h); }
    static CDS_Priority* Priority(const RValue& h) { return At<CDS_Priority>(DS_TYPE_PRIORITY, h); }
    static std::string Text(const RValue& v) { return RValue_StringText(&v); }
    static RValue Str(const char* text) { return TestValue_String(text); }
};

TEST_F(DsQueues, QueueCompactsPastSixteenDeadSlots)
{
    RValue q = Call("ds_queue_create", {});
    EXPECT_EQ(RefPayload_Type(q.bits), REFTYPE_DS_QUEUE);
    for (int i = 1; i <= 40; ++i) Call("ds_queue_enqueue", {q, Num(i)});
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(Call("ds_queue_dequeue", {q}).real, double(i));
    EXPECT_EQ(Queue(q)->head, 20) << "no compaction while head <= tail / 2";
    EXPECT_EQ(Call("ds_queue_dequeue", {q}).real, 21.0);
    EXPECT_EQ(Queue(q)->head, 0);
    EXPECT_EQ(Queue(q)->tail, 19);
    EXPECT_EQ(Call("ds_queue_size", {q}).real, 19.0);
    EXPECT_EQ(Call("ds_queue_head", {q}).real, 22.0);
    EXPECT_EQ(Call("ds_queue_tail", {q}).real, 40.0);
    for (int i = 19; i < Queue(q)->capacity; ++i) EXPECT_EQ(Queue(q)->items[i].Kind(), VALUE_REAL) << i;
}

TEST_F(DsQueues, QueueEnqueuesManyAndReallocatesAfterClear)
{
    RValue q = Call("ds_queue_create", {});
    Call("ds_queue_enqueue", {q});
    EXPECT_EQ(Call("ds_queue_empty", {q}).real, 1.0) << "only the queue argument adds nothing";
    EXPECT_EQ(Call("ds_queue_head", {q}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_queue_tail", {q}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_queue_dequeue", {q}).Kind(), VALUE_UNDEFINED);
    Call("ds_queue_enqueue", {q, Num(7)});
    EXPECT_EQ(Call("ds_queue_tail", {q}).real, 7.0);
    EXPECT_EQ(Call("ds_queue_head", {q}).real, 7.0);
    Call("ds_queue_enqueue", {q, Num(1), Str("two"), Num(3)});
    EXPECT_EQ(Call("ds_queue_dequeue", {q}).real, 7.0);
    EXPECT_EQ(Call("ds_queue_dequeue", {q}).real, 1.0);
    RValue two = Call("ds_queue_dequeue", {q});
    EXPECT_EQ(Text(two), "two");
    RValue_Free(&two);
    EXPECT_EQ(Call("ds_queue_tail", {q}).real, 3.0);
    Call("ds_queue_clear", {q});
    EXPECT_EQ(Queue(q)->capacity, 0);
    Call("ds_queue_enqueue", {q, Num(5)});
    EXPECT_EQ(Queue(q)->capacity, 16);
    EXPECT_EQ(Call("ds_queue_size", {q}).real, 1.0);
}

TEST_F(DsQueues, StackGrowsBySixteenAndPopsLastFirst)
{
    RValue s = Call("ds_stack_create", {});
    EXPECT_EQ(RefPayload_Type(s.bits), REFTYPE_DS_STACK);
    EXPECT_EQ(Call("ds_stack_pop", {s}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_stack_top", {s}).Kind(), VALUE_UNDEFINED);
    Call("ds_stack_push", {s, Num(1), Num(2), Num(3)});
    EXPECT_EQ(Call("ds_stack_top", {s}).real, 3.0);
    EXPECT_EQ(Call("ds_stack_pop", {s}).real, 3.0);
    EXPECT_EQ(Call("ds_stack_size", {s}).real, 2.0);
    Call("ds_stack_clear", {s});
    EXPECT_EQ(Stack(s)->items, nullptr);
    for (int i = 0; i < 16; ++i) Call("ds_stack_push", {s, Num(i)});
    EXPECT_EQ(Stack(s)->capacity, 16);
    Call("ds_stack_push", {s, Num(16)});
    EXPECT_EQ(Stack(s)->capacity, 32);
    for (int i = 16; i >= 0; --i) EXPECT_EQ(Call("ds_stack_pop", {s}).real, double(i));
    EXPECT_EQ(Call("ds_stack_empty", {s}).real, 1.0);
    Call("ds_stack_push", {s, Str("again")});
    EXPECT_EQ(Stack(s)->capacity, 32) << "popped slots are reused";
    RValue top = Call("ds_stack_top", {s});
    EXPECT_EQ(Text(top), "again");
    RValue_Free(&top);
}

TEST_F(DsQueues, PriorityTiesKeepTheLowestIndex)
{
    RValue p = Call("ds_priority_create", {});
    EXPECT_EQ(RefPayload_Type(p.bits), REFTYPE_DS_PRIORITY);
    RValue a = Str("a"), b = Str("b"), c = Str("c");
    Call("ds_priority_add", {p, a, Num(5)});
    Call("ds_priority_add", {p, b, Num(5)});
    Call("ds_priority_add", {p, c, Num(1)});
    RValue max = Call("ds_priority_find_max", {p});
    EXPECT_EQ(Text(max), "a");
    RValue_Free(&max);
    RValue deleted = Call("ds_priority_delete_max", {p});
    EXPECT_EQ(Text(deleted), "a");
    RValue_Free(&deleted);
    EXPECT_EQ(Text(Priority(p)->values[0]), "c") << "the last entry fills the hole";
    EXPECT_EQ(Text(Priority(p)->values[1]), "b");
    max = Call("ds_priority_find_max", {p});
    EXPECT_EQ(Text(max), "b");
    RValue_Free(&max);
    RValue min = Call("ds_priority_find_min", {p});
    EXPECT_EQ(Text(min), "c");
    RValue_Free(&min);
    EXPECT_EQ(Priority(p)->values[2].Kind(), VALUE_REAL);
}

TEST_F(DsQueues, PriorityFindChangeAndDeleteByValue)
{
    RValue p = Call("ds_priority_create", {});
    EXPECT_EQ(Call("ds_priority_delete_min", {p}).real, 0.0);
    EXPECT_EQ(Call("ds_priority_delete_max", {p}).Kind(), VALUE_REAL);
    EXPECT_EQ(Call("ds_priority_find_max", {p}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_priority_find_min", {p}).Kind(), VALUE_UNDEFINED);
    Call("ds_priority_add", {p, Num(10), Num(1)});
    Call("ds_priority_add", {p, Num(10), Num(2)});
    Call("ds_priority_add", {p, Num(20), Num(3)});
    Call("ds_priority_change_priority", {p, Num(10), Num(9)});
    EXPECT_EQ(Priority(p)->priorities[0].real, 9.0);
    EXPECT_EQ(Priority(p)->priorities[1].real, 2.0) << "only the first occurrence changes";
    EXPECT_EQ(Call("ds_priority_find_priority", {p, Num(20)}).real, 3.0);
    EXPECT_EQ(Call("ds_priority_find_priority", {p, Num(30)}).Kind(), VALUE_UNDEFINED);
    Call("ds_priority_change_priority", {p, Num(30), Num(1)});
    Call("ds_priority_delete_value", {p, Num(30)});
    EXPECT_EQ(Call("ds_priority_size", {p}).real, 3.0);
    Call("ds_priority_delete_value", {p, Num(10)});
    EXPECT_EQ(Call("ds_priority_size", {p}).real, 2.0);
    EXPECT_EQ(Priority(p)->values[0].real, 20.0);
    EXPECT_EQ(Call("ds_priority_delete_min", {p}).real, 10.0);
    EXPECT_EQ(Call("ds_priority_empty", {p}).real, 0.0);
}

TEST_F(DsQueues, PriorityPrecisionMakesCloseValuesTie)
{
    DS_SetPrecision(0.5);
    RValue p = Call("ds_priority_create", {});
    Call("ds_priority_add", {p, Num(100), Num(1)});
    Call("ds_priority_add", {p, Num(200), Num(1.3)});
    EXPECT_EQ(Call("ds_priority_find_max", {p}).real, 100.0);
    EXPECT_EQ(Call("ds_priority_find_min", {p}).real, 100.0);
}

TEST_F(DsQueues, CopiesAreDeepAndSelfCopyKeepsEverything)
{
    RValue q1 = Call("ds_queue_create", {}), q2 = Call("ds_queue_create", {});
    Call("ds_queue_enqueue", {q1, Str("x"), Num(2)});
    Call("ds_queue_copy", {q2, q1});
    Call("ds_queue_copy", {q1, q1});
    Call("ds_queue_clear", {q1});
    RValue x = Call("ds_queue_dequeue", {q2});
    EXPECT_EQ(Text(x), "x");
    RValue_Free(&x);
    EXPECT_EQ(Call("ds_queue_head", {q2}).real, 2.0);

    RValue s1 = Call("ds_stack_create", {}), s2 = Call("ds_stack_create", {});
    Call("ds_stack_push", {s1, Num(1), Str("y")});
    Call("ds_stack_copy", {s1, s1});
    RValue top = Call("ds_stack_top", {s1});
    EXPECT_EQ(Text(top), "y");
    RValue_Free(&top);
    Call("ds_stack_copy", {s2, s1});
    Call("ds_stack_destroy", {s1});
    EXPECT_EQ(Call("ds_stack_size", {s2}).real, 2.0);
    RValue y = Call("ds_stack_pop", {s2});
    EXPECT_EQ(Text(y), "y");
    RValue_Free(&y);

    RValue p1 = Call("ds_priority_create", {}), p2 = Call("ds_priority_create", {});
    Call("ds_priority_add", {p1, Str("v"), Num(4)});
    Call("ds_priority_copy", {p1, p1});
    Call("ds_priority_copy", {p2, p1});
    Call("ds_priority_clear", {p1});
    EXPECT_EQ(Call("ds_priority_size", {p1}).real, 0.0);
    RValue v = Call("ds_priority_delete_max", {p2});
    EXPECT_EQ(Text(v), "v");
    RValue_Free(&v);
}

TEST_F(DsQueues, BadHandlesRaiseAndDestroyFreesTheSlot)
{
    for (const char* kind : {"queue", "stack", "priority"}) {
        const std::string create = std::string("ds_") + kind + "_create";
        const std::string destroy = std::string("ds_") + kind + "_destroy";
        const std::string size = std::string("ds_") + kind + "_size";
        RValue h = Call(create.c_str(), {});
        EXPECT_EQ(RefPayload_Index(h.bits), 0u) << kind;
        Call(destroy.c_str(), {h});
        EXPECT_NE(ScriptTest_RaisedBy([&] { Call(destroy.c_str(), {h}); }), "") << kind;
        EXPECT_NE(ScriptTest_RaisedBy([&] { Call(size.c_str(), {h}); }), "") << kind;
        RValue again = Call(create.c_str(), {});
        EXPECT_EQ(RefPayload_Index(again.bits), 0u) << kind << ": the freed slot is taken first";
    }
}

class DsQueueCollector : public DsQueues {
protected:
    void SetUp() override
    {
        DsQueues::SetUp();
        ScriptTest_StartGlobalObject();
        GC_SetThreadMode(false);
        GC_SetTargetFrameTime(1000000000);
    }
    void TearDown() override
    {
        DsQueues::TearDown();
        GC_CollectAll();
    }
    static void FullCollection()
    {
        GC_RequestCollection();
        GC_Step(-1);
    }
    static RValue NewStruct(DVObjectBase** object)
    {
        *object = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
        RValue v;
        RValue_InitObject(&v, *object);
        return v;
    }
    static bool Freed(const DVObjectBase* object) { return object->tableIndex < 0; }
};

TEST_F(DsQueueCollector, StructsStayAliveWhileHeldAndGoOnceTakenOut)
{
    struct Case {
        const char* create;
        const char* put;
        const char* take;
        bool withPriority;
    };
    for (const Case& c : {Case{"ds_queue_create", "ds_queue_enqueue", "ds_queue_dequeue", false},
                          Case{"ds_stack_create", "ds_stack_push", "ds_stack_pop", false},
                          Case{"ds_priority_create", "ds_priority_add", "ds_priority_delete_max", true}}) {
        RValue h = Call(c.create, {});
        DVObjectBase* object = nullptr;
        RValue value = NewStruct(&object);
        if (c.withPriority)
            Call(c.put, {h, value, Num(1)});
        else
            Call(c.put, {h, value});
        FullCollection();
        EXPECT_FALSE(Freed(object)) << c.create;
        RValue taken = Call(c.take, {h});
        EXPECT_EQ(taken.Kind(), VALUE_OBJECT) << c.take;
        FullCollection();
        EXPECT_TRUE(Freed(object)) << c.take << ": the structure keeps no reference";
    }
}

TEST_F(DsQueueCollector, AGridKeepsItsStructsAliveUntilTheCellIsCleared)
{
    const auto GridCall = [](const char* name, std::vector<RValue> args) {
        return TestBuiltins_CallTakingStrings(DsGrid_AddFunctions, name, std::move(args));
    };
    RValue h = GridCall("ds_grid_create", {Num(2), Num(2)});
    DVObjectBase* object = nullptr;
    RValue value = NewStruct(&object);
    GridCall("ds_grid_set", {h, Num(1), Num(1), value});
    FullCollection();
    EXPECT_FALSE(Freed(object)) << "a struct held only by a grid cell";
    GridCall("ds_grid_clear", {h, Num(0)});
    FullCollection();
    EXPECT_TRUE(Freed(object));
}

} // namespace
