// Time sources on the three roots driven frame by frame with given clock
// deltas: when they fire, their counters, the state operations and
// destruction (also from inside a callback), call_later and the builtins.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "instances/time_sources.h"
#include "instances/world.h"
#include "script/array.h"
#include "script/gc.h"
#include "script/method.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

struct Fired {
    int32_t frame;
    int32_t tag; // the callback's first argument
};
std::vector<Fired> g_fired;
int32_t g_timeSourceFrame = 0;
std::function<void(int32_t tag)> g_onFire;

void F_Record(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t tag = argc > 0 ? int32_t(args[0].real) : -1;
    g_fired.push_back({g_timeSourceFrame, tag});
    if (g_onFire) g_onFire(tag);
    RValue_InitUndefined(&result);
}

RValue TimeSourceNum(double d) { return TestValue_Real(d); }
RValue Handle(int32_t id)
{
    RValue r;
    RValue_InitRef(&r, REFTYPE_TIME_SOURCE, uint32_t(id));
    return r;
}
RValue Tag(int32_t tag)
{
    RValue a;
    Array_FromReals(&a, 1, double(tag));
    return a;
}

class TimeSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_StartGlobalObject();
        TimeSource_FreeAll();
        TimeSource_InitRoots();
        g_fired.clear();
        g_timeSourceFrame = 0;
        g_onFire = nullptr;
        Function_Add("ts_test_record", F_Record, -1, false);
        int32_t id = -1;
        Function_Find("ts_test_record", &id);
        record = TimeSourceNum(id);
    }
    void TearDown() override
    {
        g_onFire = nullptr;
        TimeSource_FreeAll();
        Function_FreeTable();
        Function_ClearNames();
    }
    // One frame: the real clock moved by `real` µs, the game's frame took `delta` µs.
    void Frame(int64_t real, int64_t delta)
    {
        ++g_timeSourceFrame;
        TimeSources_AdvanceRoots(real);
        TimeSource_Step(delta);
    }
    void Frames(int32_t n, int64_t micros)
    {
        for (int32_t k = 0; k < n; ++k) Frame(micros, micros);
    }
    RValue Call(const char* name, std::vector<RValue> args) { return TestBuiltins_Call(Time_AddFunctions, name, args); }
    double Get(const char* name, int32_t id)
    {
        RValue r = Call(name, {Handle(id)});
        const double d = r.Kind() == VALUE_REAL ? r.real : r.Kind() == VALUE_UNDEFINED ? -999 : -555;
        RValue_FreeIfOwned(&r);
        return d;
    }
    // A started user source under the parent, its first argument `tag`.
    int32_t Make(int32_t parent, double period, int32_t units, int64_t reps, int32_t expiry, int32_t tag)
    {
        RValue args = Tag(tag);
        RValue h = Call("time_source_create", {Handle(parent), TimeSourceNum(period), TimeSourceNum(units), record,
                                               args, TimeSourceNum(double(reps)), TimeSourceNum(expiry)});
        RValue_FreeIfOwned(&args);
        EXPECT_EQ(h.Kind(), VALUE_REF);
        const int32_t id = RefPayload_Index(h.bits);
        Call("time_source_start", {Handle(id)});
        return id;
    }
    std::vector<int32_t> FramesFired(int32_t tag) const
    {
        std::vector<int32_t> frames;
        for (const Fired& f : g_fired)
            if (f.tag == tag) frames.push_back(f.frame);
        return frames;
    }

    RValue record;
};

TEST_F(TimeSources, FireFramesOnEachRootUnitAndExpiry)
{
    struct Case {
        const char* name;
        int32_t parent; // -1: call_later
        double period;
        int32_t units;
        int64_t reps;
        int32_t expiry;
        int64_t micros; // per frame
        int32_t frames;
        std::vector<int32_t> expected;
    };
    const std::vector<Case> cases = {
        {"global seconds, three repetitions", 0, 1.0, 0, 3, 1, 250000, 20, {4, 8, 12}},
        {"game seconds, endless", 1, 0.5, 0, -1, 1, 250000, 6, {2, 4, 6}},
        {"frames, 2.5 counts as 2", 1, 2.5, 1, -1, 1, 1000, 6, {2, 4, 6}},
        {"frames, 0 counts as 1", 0, 0, 1, 3, 1, 1000, 5, {1, 2, 3}},
        {"frames ignore the frame's length", 0, 3, 1, 2, 1, 5000000, 7, {3, 6}},
        {"nearest expiry fires a frame early", 0, 1.0, 0, 2, 0, 300000, 8, {3, 7}},
        {"after expiry waits for the period", 0, 1.0, 0, 2, 1, 300000, 8, {4, 7}},
        {"call_later once", -1, 1, 1, 1, 1, 1000, 4, {1}},
        {"call_later seconds", -1, 0.5, 0, 1, 1, 200000, 5, {3}},
    };
    int32_t tag = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_fired.clear();
        g_timeSourceFrame = 0;
        ++tag;
        if (c.parent >= 0) {
            Make(c.parent, c.period, c.units, c.reps, c.expiry, tag);
        } else {
            // call_later has no argument list; its callback records tag -1.
            RValue h = Call("call_later", {TimeSourceNum(c.period), TimeSourceNum(c.units), record});
            EXPECT_EQ(h.Kind(), VALUE_REF);
        }
        Frames(c.frames, c.micros);
        EXPECT_EQ(FramesFired(c.parent >= 0 ? tag : -1), c.expected);
        TimeSource_DestroyTree(TIME_SOURCE_GLOBAL);
        TimeSource_DestroyTree(TIME_SOURCE_GAME);
        TimeSources_ResetThird();
    }
}

TEST_F(TimeSources, RootsRunOnTheirOwnClocks)
{
    const int32_t real = Make(TIME_SOURCE_GLOBAL, 1.0, 0, -1, 1, 1);
    const int32_t game = Make(TIME_SOURCE_GAME, 1.0, 0, -1, 1, 2);
    // Real time runs fast, the game's frame time slow.
    for (int k = 0; k < 4; ++k) Frame(500000, 100000);
    EXPECT_EQ(FramesFired(1), (std::vector<int32_t>{2, 4}));
    EXPECT_TRUE(FramesFired(2).empty());
    EXPECT_NEAR(Get("time_source_get_time_remaining", game), 0.6, 1e-9);

    // Pausing root 1 stops everything under it; root 0 goes on.
    Call("time_source_pause", {Handle(TIME_SOURCE_GAME)});
    EXPECT_EQ(Get("time_source_get_state", game), TIME_SOURCE_STATE_PAUSED);
    for (int k = 0; k < 10; ++k) Frame(500000, 500000);
    EXPECT_TRUE(FramesFired(2).empty());
    EXPECT_EQ(FramesFired(1).size(), 7u);
    Call("time_source_resume", {Handle(TIME_SOURCE_GAME)});
    Frame(0, 600000);
    EXPECT_EQ(FramesFired(2), (std::vector<int32_t>{15}));
    EXPECT_EQ(Get("time_source_get_parent", real), TIME_SOURCE_GLOBAL);
}

TEST_F(TimeSources, CountersAfterTheLastRepetitionAndStartingAgain)
{
    const int32_t id = Make(TIME_SOURCE_GLOBAL, 1.0, 0, 3, 1, 7);
    Frames(12, 250000);
    EXPECT_EQ(FramesFired(7).size(), 3u);
    EXPECT_EQ(Get("time_source_get_state", id), TIME_SOURCE_STATE_STOPPED);
    EXPECT_EQ(Get("time_source_get_reps_remaining", id), 0);
    EXPECT_EQ(Get("time_source_get_reps_completed", id), 3);
    EXPECT_EQ(Get("time_source_get_time_remaining", id), 0);
    EXPECT_EQ(Get("time_source_get_period", id), 1.0);
    EXPECT_EQ(Get("time_source_get_units", id), 0);

    Call("time_source_start", {Handle(id)});
    Frames(12, 250000);
    EXPECT_EQ(FramesFired(7), (std::vector<int32_t>{4, 8, 12, 16, 20, 24}));

    // Endless sources answer undefined for the remaining count.
    const int32_t endless = Make(TIME_SOURCE_GLOBAL, 1.0, 1, -1, 1, 8);
    EXPECT_EQ(Get("time_source_get_reps_remaining", endless), -999);
    // Roots have no period, no parent and no units.
    EXPECT_EQ(Get("time_source_get_period", TIME_SOURCE_GAME), -999);
    EXPECT_EQ(Get("time_source_get_state", TIME_SOURCE_GLOBAL), -999);
    EXPECT_EQ(Get("time_source_get_state", TIME_SOURCE_GAME), TIME_SOURCE_STATE_ACTIVE);
    EXPECT_EQ(Get("time_source_get_period", 999), -999);
}

TEST_F(TimeSources, OperationsFromInsideTheCallback)
{
    struct Case {
        const char* name;
        std::function<void(int32_t id)> action; // run on the second firing
        std::vector<int32_t> expected;          // frames it fired in, of 6
        bool exists;
    };
    const std::vector<Case> cases = {
        {"destroy", [this](int32_t id) { Call("time_source_destroy", {Handle(id)}); }, {1, 2}, false},
        {"destroy tree",
         [this](int32_t id) {
             Call("time_source_destroy", {Handle(id), TestValue_Bool(true)});
         },
         {1, 2},
         false},
        {"pause", [this](int32_t id) { Call("time_source_pause", {Handle(id)}); }, {1, 2}, true},
        {"stop", [this](int32_t id) { Call("time_source_stop", {Handle(id)}); }, {1, 2}, true},
        {"reset", [this](int32_t id) { Call("time_source_reset", {Handle(id)}); }, {1, 2}, true},
        {"reset then start",
         [this](int32_t id) {
             Call("time_source_reset", {Handle(id)});
             Call("time_source_start", {Handle(id)});
         },
         {1, 2, 3, 4, 5, 6},
         true},
        {"reconfigure to every 2 frames",
         [this](int32_t id) {
             RValue args = Tag(id);
             Call("time_source_reconfigure",
                  {Handle(id), TimeSourceNum(2), TimeSourceNum(1), record, args, TimeSourceNum(-1)});
             Call("time_source_start", {Handle(id)});
             RValue_FreeIfOwned(&args);
         },
         {1, 2, 4, 6},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_fired.clear();
        g_timeSourceFrame = 0;
        const int32_t id = Make(TIME_SOURCE_GAME, 1, 1, -1, 1, 0);
        // The source is tagged with its own id so the callback can name it.
        RValue args = Tag(id);
        Call("time_source_reconfigure",
             {Handle(id), TimeSourceNum(1), TimeSourceNum(1), record, args, TimeSourceNum(-1)});
        RValue_FreeIfOwned(&args);
        Call("time_source_start", {Handle(id)});
        int32_t firings = 0;
        g_onFire = [&](int32_t tag) {
            if (++firings == 2) c.action(tag);
        };
        Frames(6, 1000);
        g_onFire = nullptr;
        EXPECT_EQ(FramesFired(id), c.expected);
        EXPECT_EQ(TimeSource_Find(id) != nullptr, c.exists);
        EXPECT_EQ(TimeSource_Root(TIME_SOURCE_GAME)->children.size(), c.exists ? 1u : 0u);
        TimeSource_DestroyTree(TIME_SOURCE_GAME);
    }
}

TEST_F(TimeSources, DestroyingParentsAndSiblings)
{
    const int32_t parent = Make(TIME_SOURCE_GLOBAL, 1, 1, -1, 1, 1);
    const int32_t child = Make(parent, 1, 1, -1, 1, 2);
    const int32_t grandchild = Make(child, 2, 1, -1, 1, 3);

    RValue children = Call("time_source_get_children", {Handle(parent)});
    ASSERT_EQ(children.Kind(), VALUE_ARRAY);
    ASSERT_EQ(children.arr->length, 1);
    EXPECT_EQ(children.arr->ElementAt(0)->real, child);
    RValue_FreeIfOwned(&children);

    Call("time_source_destroy", {Handle(parent)}); // refused: it has children
    EXPECT_NE(TimeSource_Find(parent), nullptr);
    Frames(2, 1000);
    EXPECT_EQ(FramesFired(3), (std::vector<int32_t>{2}));

    // A sibling's callback deletes the subtree that the walk meets next.
    const int32_t sibling = Make(TIME_SOURCE_GLOBAL, 1, 1, -1, 1, 4);
    Call("time_source_destroy", {Handle(sibling)});
    const int32_t first = Make(TIME_SOURCE_GAME, 1, 1, 1, 1, 5);
    const int32_t second = Make(TIME_SOURCE_GAME, 1, 1, 1, 1, 6);
    g_onFire = [&](int32_t tag) {
        if (tag == 5) Call("time_source_destroy", {Handle(second)});
    };
    Frame(1000, 1000);
    EXPECT_EQ(FramesFired(5).size(), 1u);
    EXPECT_TRUE(FramesFired(6).empty());
    EXPECT_EQ(TimeSource_Find(second), nullptr);
    EXPECT_NE(TimeSource_Find(first), nullptr);

    Call("time_source_destroy", {Handle(parent), TestValue_Bool(true)});
    for (int32_t id : {parent, child, grandchild}) EXPECT_EQ(TimeSource_Find(id), nullptr);
    EXPECT_TRUE(TimeSource_Root(TIME_SOURCE_GLOBAL)->children.empty());

    // Destroying a root's tree keeps the root.
    Call("time_source_destroy", {Handle(TIME_SOURCE_GAME), TestValue_Bool(true)});
    EXPECT_NE(TimeSource_Find(TIME_SOURCE_GAME), nullptr);
    EXPECT_TRUE(TimeSource_Root(TIME_SOURCE_GAME)->children.empty());
    Call("time_source_destroy", {Handle(TIME_SOURCE_GAME)});
    EXPECT_NE(TimeSource_Find(TIME_SOURCE_GAME), nullptr);
    EXPECT_EQ(TimeSource_Count(), 0);
}

TEST_F(TimeSources, CallLaterLoopsUntilCancelled)
{
    RValue h = Call("call_later", {TimeSourceNum(1), TimeSourceNum(1), record, TestValue_Bool(true)});
    ASSERT_EQ(h.Kind(), VALUE_REF);
    const int32_t id = RefPayload_Index(h.bits);
    EXPECT_EQ(TimeSource_Find(id), nullptr); // not in the id map
    EXPECT_EQ(TimeSource_Count(), 1);
    Frames(3, 1000);
    EXPECT_EQ(g_fired.size(), 3u);
    Call("call_cancel", {h});
    Frames(3, 1000);
    EXPECT_EQ(g_fired.size(), 3u);

    // Cancelled from inside its own callback: it runs out that call and no more.
    RValue again = Call("call_later", {TimeSourceNum(1), TimeSourceNum(1), record, TestValue_Bool(true)});
    g_onFire = [&](int32_t) { Call("call_cancel", {again}); };
    Frames(3, 1000);
    EXPECT_EQ(g_fired.size(), 4u);
    EXPECT_TRUE(TimeSource_Root(TIME_SOURCE_CALL_LATER)->children.empty());

    // The game's end drops pending call_later timers only.
    g_onFire = nullptr;
    Call("call_later", {TimeSourceNum(5), TimeSourceNum(1), record});
    Make(TIME_SOURCE_GLOBAL, 5, 1, 1, 1, 9);
    TimeSources_ResetThird();
    EXPECT_TRUE(TimeSource_Root(TIME_SOURCE_CALL_LATER)->children.empty());
    EXPECT_EQ(TimeSource_Root(TIME_SOURCE_GLOBAL)->children.size(), 1u);
}

TEST_F(TimeSources, CallbackGetsItsOwnCopyOfTheArguments)
{
    RValue args = Tag(11);
    RValue h =
        Call("time_source_create", {Handle(TIME_SOURCE_GLOBAL), TimeSourceNum(1), TimeSourceNum(1), record, args});
    const int32_t id = RefPayload_Index(h.bits);
    RValue eleven = TimeSourceNum(99);
    Array_SetElementAt(&args, &eleven, nullptr, 0);
    Call("time_source_start", {h});
    Frame(1000, 1000);
    EXPECT_EQ(FramesFired(11), (std::vector<int32_t>{1}));
    EXPECT_EQ(Get("time_source_get_reps_remaining", id), 0); // one repetition by default
    RValue_FreeIfOwned(&args);
}

DVObjectBase* g_methodArgument = nullptr;
int32_t g_methodCalls = 0;
RValue* RecordMethod(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** argv)
{
    ++g_methodCalls;
    g_methodArgument = argc > 0 && argv[0]->Kind() == VALUE_OBJECT ? argv[0]->obj : nullptr;
    return result;
}

TEST_F(TimeSources, MethodCallbackAndArgumentsLiveAsLongAsTheSource)
{
    auto collect = [] {
        for (int k = 0; k < 2; ++k) {
            GC_RequestCollection();
            GC_Step(-1);
        }
    };
    // Weak references held by the global object see an object freed without touching its memory.
    auto watch = [](DVObjectBase* o, const char* name) {
        auto* ref = new CWeakRef();
        ref->SetTarget(o);
        g_GlobalObject->AddObjectByName(name, ref);
        return ref;
    };
    auto freed = [](const CWeakRef* ref) { return ref->target == nullptr; };
    RValue method;
    Method_Create(&method, RecordMethod, nullptr);
    DVObjectBase* object = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    CWeakRef* function = watch(method.obj, "time_source_watch_method");
    RValue value;
    RValue_InitObject(&value, object);
    RValue args;
    Array_FromReals(&args, 0);
    Array_AppendValue(&args, &value);
    CWeakRef* watched = watch(object, "time_source_watch_struct");
    RValue h =
        Call("time_source_create", {Handle(TIME_SOURCE_GLOBAL), TimeSourceNum(1), TimeSourceNum(1), method, args});
    // Nothing but the source refers to the method and the struct any more.
    collect();
    EXPECT_FALSE(freed(function));
    EXPECT_FALSE(freed(watched));

    g_methodCalls = 0;
    Call("time_source_start", {h});
    Frame(1000, 1000);
    EXPECT_EQ(g_methodCalls, 1);
    EXPECT_EQ(g_methodArgument, object);

    Call("time_source_destroy", {h});
    collect();
    EXPECT_TRUE(freed(function));
    EXPECT_TRUE(freed(watched));
}

TEST_F(TimeSources, BadConfigurationsRaiseAndStoreTheValues)
{
    struct Case {
        double period;
        int32_t units;
        int64_t reps;
        int32_t expiry;
        bool badCallback;
        bool badArguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {1, 2, 1, 1, false, false, "Illegal time source unit type: 2"},
        {1, 0, 0, 1, false, false, "Illegal time source repetition value: 0"},
        {1, 0, -2, 1, false, false, "Illegal time source repetition value: -2"},
        {1, 0, 1, 3, false, false, "Illegal time source expiry type: 3"},
        {1, 0, 1, 1, true, false, "Time source callback must be a method or function"},
        {1, 0, 0, 1, false, true, "Time source callback arguments must be an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        RValue callback = c.badCallback ? TestValue_String("nope") : record;
        RValue args = c.badArguments ? TimeSourceNum(3) : Tag(1);
        const std::string raised = ScriptTest_RaisedBy([&] {
            Call("time_source_create", {Handle(TIME_SOURCE_GLOBAL), TimeSourceNum(c.period), TimeSourceNum(c.units),
                                        callback, args, TimeSourceNum(double(c.reps)), TimeSourceNum(c.expiry)});
        });
        RValue_FreeIfOwned(&callback);
        RValue_FreeIfOwned(&args);
        // The first error in the order of the checks is the one raised.
        EXPECT_EQ(raised, c.message);
        // The source exists with the values as given.
        ASSERT_EQ(TimeSource_Root(TIME_SOURCE_GLOBAL)->children.size(), 1u);
        const CConfigurableTimeSource* s = TimeSource_Root(TIME_SOURCE_GLOBAL)->children[0];
        EXPECT_EQ(s->configuredRepetitions, c.reps);
        EXPECT_EQ(s->expiry, c.expiry);
        TimeSource_DestroyTree(TIME_SOURCE_GLOBAL);
    }
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("time_source_create", {Handle(0), TimeSourceNum(1), TimeSourceNum(0)});
              }),
              "time_source_create: 4-7 arguments are required");
    // Periods are clipped and kept as whole microseconds or frames.
    const int32_t tiny = Make(TIME_SOURCE_GLOBAL, 0, 0, 1, 1, 1);
    EXPECT_EQ(Get("time_source_get_period", tiny), 0.000001);
    const int32_t huge = Make(TIME_SOURCE_GLOBAL, 1e300, 0, 1, 1, 1);
    EXPECT_EQ(static_cast<CConfigurableTimeSource*>(TimeSource_Find(huge))->period, 9223372036854774784LL);
}

TEST_F(TimeSources, BeatConversions)
{
    struct Case {
        const char* name;
        double in, out;
    };
    for (const Case& c : std::vector<Case>{{"time_bpm_to_seconds", 120, 0.5},
                                           {"time_seconds_to_bpm", 0.5, 120},
                                           {"time_seconds_to_bpm", 0, INFINITY},
                                           {"time_bpm_to_seconds", -3, INFINITY}}) {
        RValue r = Call(c.name, {TimeSourceNum(c.in)});
        EXPECT_EQ(r.real, c.out) << c.name << " " << c.in;
    }
}

} // namespace
