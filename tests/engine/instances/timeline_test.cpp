// Timelines: the moments the stage runs forward, backward, looped and when
// the position is moved by hand, and the timeline builtins.
#include <gtest/gtest.h>

#include <vector>

#include "instance_world.h"
#include "instances/timelines.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

std::vector<int32_t> g_timelineRan; // (frame * 1000 + moment time) per moment run
int32_t g_timelineFrame = 0;

void RecordMoment(CInstance*, CInstance*) { g_timelineRan.push_back(g_timelineFrame * 1000 + g_EventContext.subtype); }

RValue TimelineNum(double d) { return TestValue_Real(d); }
RValue TimeLineRef(int32_t index)
{
    RValue r;
    RValue_InitRef(&r, REFTYPE_TIMELINE, uint32_t(index));
    return r;
}
double TimelineCall(const char* name, std::vector<RValue> args)
{
    RValue r = TestBuiltins_Call(TimeLine_AddFunctions, name, std::move(args));
    const double value = r.Kind() == VALUE_REF    ? double(RefPayload_Index(r.bits))
                         : r.Kind() == VALUE_REAL ? r.real
                                                  : -999;
    RValue_Free(&r);
    return value;
}

class TimeLines : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        TimeLine_FreeAll();
        g_timelineRan.clear();
        g_timelineFrame = 0;
        entry = std::make_unique<CompiledFunctionEntry>(
            CompiledFunctionEntry{"krs_Timeline_test", reinterpret_cast<void*>(RecordMoment), nullptr});
        code.function = entry.get();
    }
    void TearDown() override
    {
        TimeLine_FreeAll();
        // The timeline builtins leave the registry, so a later start-up registers every table anew.
        Function_FreeTable();
        Function_ClearNames();
        InstanceWorld::TearDown();
    }
    // A timeline whose moments record when they run.
    int32_t Make(std::initializer_list<int32_t> times)
    {
        const int32_t index = TimeLine_Create();
        for (int32_t t : times) {
            auto event = std::make_unique<CEvent>();
            event->code = &code;
            TimeLine_Data(index)->AppendLoaded(t, std::move(event));
        }
        return index;
    }
    CInstance* Runner(int32_t timeline, float speed, float position, bool loop)
    {
        CInstance* i = Spawn(Object(nextObject++)->index);
        PathTimelineState* s = i->PathState();
        s->timelineIndex = timeline;
        s->timelineSpeed = speed;
        s->timelinePosition = position;
        i->instanceFlags |= INSTANCE_TIMELINE_RUNNING | (loop ? INSTANCE_TIMELINE_LOOP : 0);
        return i;
    }
    void Frames(int32_t n)
    {
        for (int32_t f = 0; f < n; ++f, ++g_timelineFrame) TimeLine_StepInstances();
    }

    std::unique_ptr<CompiledFunctionEntry> entry;
    CCode code;
    int32_t nextObject = 0;
};

TEST_F(TimeLines, MomentsRunForwardBackwardAndLooped)
{
    struct Case {
        const char* label;
        float speed, position;
        bool loop;
        int32_t frames;
        std::vector<int32_t> ran;
    } cases[] = {
        {"forward", 1, 0, false, 30, {0, 10010, 20020}},
        {"forward looped", 1, 0, true, 23, {0, 10010, 20020, 21000}},
        {"fractional speed", 2.5f, 0, false, 12, {0, 4010, 8020}},
        {"backward", -1, 20, false, 30, {20, 10010, 20000}},
        {"backward looped", -1, 20, true, 23, {20, 10010, 20000, 21020}},
    };
    for (const Case& c : cases) {
        g_timelineRan.clear();
        g_timelineFrame = 0;
        CInstance* i = Runner(Make({0, 10, 20}), c.speed, c.position, c.loop);
        Frames(c.frames);
        EXPECT_EQ(g_timelineRan, c.ran) << c.label;
        i->instanceFlags &= ~INSTANCE_TIMELINE_RUNNING;
    }
}

TEST_F(TimeLines, PositionMovedByHandRunsThePassedMomentsAndMomentWritesAreKept)
{
    CInstance* i = Runner(Make({0, 10, 20}), 0, 0, false);
    Frames(1);
    EXPECT_TRUE(g_timelineRan.empty());
    i->pathTimeline->timelinePosition = 15;
    Frames(1);
    EXPECT_EQ(g_timelineRan, (std::vector<int32_t>{1000, 1010}));

    // A moment that moves the position keeps it: the speed is not added.
    static CInstance* self;
    self = i;
    entry->function =
        reinterpret_cast<void*>(+[](CInstance*, CInstance*) { self->pathTimeline->timelinePosition = 7; });
    i->pathTimeline->timelineSpeed = 1;
    i->pathTimeline->timelinePosition = 20;
    Frames(1);
    EXPECT_EQ(i->pathTimeline->timelinePosition, 7);
}

TEST_F(TimeLines, BuiltinsAddReplaceAndClearMoments)
{
    const int32_t t = int32_t(TimelineCall("timeline_add", {}));
    EXPECT_EQ(TimelineCall("timeline_max_moment", {TimeLineRef(t)}), 0);
    TimelineCall("timeline_moment_add_script", {TimeLineRef(t), TimelineNum(10), TimelineNum(3)});
    TimelineCall("timeline_moment_add_script", {TimeLineRef(t), TimelineNum(5), TimelineNum(4)});
    EXPECT_EQ(TimelineCall("timeline_size", {TimeLineRef(t)}), 2);
    TimelineCall("timeline_moment_add_script", {TimeLineRef(t), TimelineNum(10), TimelineNum(7)});
    EXPECT_EQ(TimelineCall("timeline_size", {TimeLineRef(t)}), 2);
    EXPECT_EQ(TimeLine_Data(t)->GetMoment(1)->functionId, 7);
    EXPECT_EQ(TimeLine_Data(t)->GetMomentTime(0), 5);
    EXPECT_EQ(TimelineCall("timeline_max_moment", {TimeLineRef(t)}), 10);
    TimelineCall("timeline_moment_clear", {TimeLineRef(t), TimelineNum(6)});
    EXPECT_EQ(TimelineCall("timeline_size", {TimeLineRef(t)}), 2);
    TimelineCall("timeline_moment_clear", {TimeLineRef(t), TimelineNum(5)});
    EXPECT_EQ(TimelineCall("timeline_size", {TimeLineRef(t)}), 1);
    EXPECT_EQ(TimeLine_Data(t)->GetMoment(0)->functionId, 7);

    EXPECT_EQ(TimelineCall("timeline_delete", {TimeLineRef(t)}), 1);
    EXPECT_EQ(TimelineCall("timeline_exists", {TimeLineRef(t)}), 0);
    EXPECT_EQ(TimelineCall("timeline_size", {TimeLineRef(t)}), -1);
    EXPECT_EQ(TimelineCall("timeline_max_moment", {TimeLineRef(t)}), -1);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { TimelineCall("timeline_delete", {TimeLineRef(t)}); }),
              "Trying to delete non-existing timeline.");
    EXPECT_GT(TimelineCall("timeline_add", {}), t);
}

} // namespace
