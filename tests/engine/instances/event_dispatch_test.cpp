// Event dispatch: inherited events and event_inherited, the nesting limit, the
// refusals of a pending room change and of CleanUp, and the event context.
#include <string>
#include <vector>

#include "instance_world.h"
#include "instances/instance_create.h"
#include "script/builtin_variables.h"
#include "script/errors.h"

namespace {

std::vector<std::string> g_ran;
std::vector<EventContext> g_seen;

void ParentStep(CInstance*, CInstance*)
{
    g_ran.push_back("parent");
    g_seen.push_back(g_EventContext);
}
void ChildStep(CInstance* self, CInstance* other)
{
    g_ran.push_back("child");
    Event_Inherited(self, other);
    g_seen.push_back(g_EventContext);
}
void Noted(CInstance*, CInstance*) { g_ran.push_back("ran"); }

class EventDispatch : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        g_ran.clear();
        g_seen.clear();
    }
};

TEST_F(EventDispatch, InheritedEventRunsTheParentsCodeAndRestoresTheContext)
{
    CObjectDef* parent = Object(0);
    CObjectDef* child = Object(1, 0);
    CObjectDef* grandchild = Object(2, 1);
    On(parent, EVENT_STEP, EVENT_STEP_NORMAL, ParentStep);
    On(child, EVENT_STEP, EVENT_STEP_NORMAL, ChildStep);
    for (CObjectDef* d : {parent, child, grandchild}) d->InheritEvents();
    // The grandchild has no Step of its own: it runs its parent's, which runs the grandparent's.
    ASSERT_EQ(grandchild->FindEvent(EVENT_STEP, 0), child->FindEvent(EVENT_STEP, 0));

    CInstance* i = Spawn(2);
    g_EventContext = EventContext{8, 64, 42, 0};
    EXPECT_TRUE(Perform_Event(i, i, EVENT_STEP, EVENT_STEP_NORMAL));
    EXPECT_EQ(g_ran, (std::vector<std::string>{"child", "parent"}));
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].objectIndex, 0); // the parent's code sees its own object
    EXPECT_EQ(g_seen[1].objectIndex, 1); // back in the child's event after the nested one
    EXPECT_EQ(g_seen[1].type, EVENT_STEP);
    EXPECT_EQ(g_EventContext.type, 8);
    EXPECT_EQ(g_EventContext.subtype, 64);
    EXPECT_EQ(g_EventContext.objectIndex, 42);
    EXPECT_EQ(Event_DispatchDepth(), 0);
}

TEST_F(EventDispatch, InheritedWithoutAParentEventDoesNothing)
{
    CObjectDef* parent = Object(0);
    CObjectDef* child = Object(1, 0);
    On(child, EVENT_STEP, EVENT_STEP_NORMAL, ChildStep);
    (void)parent;
    CInstance* i = Spawn(1);
    EXPECT_TRUE(Perform_Event(i, i, EVENT_STEP, EVENT_STEP_NORMAL));
    EXPECT_EQ(g_ran, std::vector<std::string>{"child"});
    // Outside any object's event it is an error.
    g_EventContext.objectIndex = 77;
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Event_Inherited(i, i); }), "Attempt to dispatch event on non-instance object");
}

std::vector<bool> g_nestedResults;
int32_t g_runs = 0;
void Recurse(CInstance* self, CInstance* other)
{
    ++g_runs;
    g_nestedResults.push_back(PerformEvent(self, other, self->objectIndex, EVENT_OTHER, 10, false));
}

TEST_F(EventDispatch, NestingStopsAtThirtyTwoLevelsAndTheRefusalReportsFalse)
{
    On(Object(0), EVENT_OTHER, 10, Recurse);
    CInstance* i = Spawn(0);
    g_runs = 0;
    g_nestedResults.clear();
    {
        ErrorProbeScope probe;
        EXPECT_TRUE(PerformEvent(i, i, 0, EVENT_OTHER, 10, false));
        EXPECT_TRUE(probe.Failed());
    }
    EXPECT_EQ(g_runs, EVENT_DISPATCH_DEPTH_LIMIT);
    ASSERT_FALSE(g_nestedResults.empty());
    EXPECT_FALSE(g_nestedResults.front()); // the 33rd dispatch, seen by the 32nd level
    EXPECT_EQ(Event_DispatchDepth(), 0);

    // When errors are thrown, the depth message escapes and the state comes back.
    g_runs = 0;
    const std::string message = ScriptTest_RaisedBy([&] { PerformEvent(i, i, 0, EVENT_OTHER, 10, false); });
    EXPECT_EQ(message, "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    EXPECT_EQ(Event_DispatchDepth(), 0);
}

struct RefusalCase {
    int32_t type;
    bool persistentInstance;
    bool persistentRoom;
    bool force;
    bool onUiLayer;
    bool runs;
};

TEST_F(EventDispatch, PendingRoomChangeRefusesMostEvents)
{
    CObjectDef* d = Object(0);
    for (int32_t type : {EVENT_CREATE, EVENT_DESTROY, EVENT_STEP, EVENT_OTHER, EVENT_DRAW}) On(d, type, 0, Noted);
    const RefusalCase cases[] = {
        {EVENT_STEP, false, false, false, false, false},
        {EVENT_STEP, true, false, false, false, false}, // Step is never allowed
        {EVENT_DESTROY, true, false, false, false, true},
        {EVENT_CREATE, false, true, false, false, true}, // a persistent room allows it
        {EVENT_CREATE, false, false, false, false, false},
        {EVENT_OTHER, true, false, false, false, true},
        {EVENT_DRAW, true, true, false, false, false},
        {EVENT_STEP, false, false, true, false, true}, // force
        {EVENT_CREATE, false, false, true, false, true},
        {EVENT_STEP, false, false, false, true, true}, // on a UI layer
    };
    CInstance* i = Spawn(0);
    for (const RefusalCase& c : cases) {
        g_ran.clear();
        i->instanceFlags =
            c.persistentInstance ? i->instanceFlags | INSTANCE_PERSISTENT : i->instanceFlags & ~INSTANCE_PERSISTENT;
        if (c.onUiLayer)
            PutOnUiLayer(i);
        else
            Layer_RemoveInstance(room, i);
        room->persistent = c.persistentRoom;
        g_PendingRoomSwitch = 3;
        const bool result = PerformEvent(i, i, 0, c.type, 0, c.force);
        g_PendingRoomSwitch = -1;
        EXPECT_EQ(result, c.runs) << c.type << " " << c.persistentInstance << c.persistentRoom << c.force;
        EXPECT_EQ(g_ran.size(), c.runs ? 1u : 0u) << c.type;
    }
}

TEST_F(EventDispatch, CleanUpNeedsTheCreatedFlagAndNoRecordedError)
{
    On(Object(0), EVENT_CLEAN_UP, 0, Noted);
    CInstance* unborn = Spawn(0); // constructed, its Create not begun
    EXPECT_FALSE(unborn->instanceFlags & INSTANCE_CREATED);
    EXPECT_FALSE(Perform_Event(unborn, unborn, EVENT_CLEAN_UP, 0));
    CInstance* i = Instance_CreateDepth(0, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(i, nullptr);
    g_ErrorRecorded = true;
    EXPECT_FALSE(Perform_Event(i, i, EVENT_CLEAN_UP, 0));
    g_ErrorRecorded = false;
    EXPECT_TRUE(Perform_Event(i, i, EVENT_CLEAN_UP, 0));
    EXPECT_EQ(g_ran.size(), 1u);
}

TEST_F(EventDispatch, MissingObjectsAndEventsCountAsPerformedButNeedARoom)
{
    Object(0);
    CInstance* i = Spawn(0);
    EXPECT_TRUE(Perform_Event(i, i, EVENT_ALARM, 3));          // no such event
    EXPECT_TRUE(PerformEvent(i, i, 55, EVENT_STEP, 0, false)); // no such object
    g_CurrentRoom = nullptr;
    EXPECT_FALSE(Perform_Event(i, i, EVENT_STEP, 0));
    g_CurrentRoom = room;
    EXPECT_FALSE(Perform_Event(nullptr, i, EVENT_STEP, 0));
    DVObjectBase plain;
    EXPECT_EQ(ScriptTest_RaisedBy([&] { PerformEvent(AsSelf(&plain), i, 0, EVENT_STEP, 0, false); }),
              "Attempt to dispatch event on non-instance object");
}

bool g_relative = true;
void ReadRelative(CInstance*, CInstance*) { g_relative = g_ArgumentRelative; }

TEST_F(EventDispatch, EventsRunWithoutRelativeArgumentsAndAllSkipsInstancesThatAreNotLive)
{
    On(Object(0), EVENT_STEP, 0, ReadRelative);
    On(Object(1), EVENT_STEP, 0, Noted);
    CInstance* a = Spawn(0);
    (void)a;
    CInstance* dead = Spawn(1);
    CInstance* off = Spawn(1);
    CInstance* live = Spawn(1);
    (void)live;
    dead->Destroy();
    off->Deactivate();
    g_ArgumentRelative = true;
    Perform_Event_All(EVENT_STEP, 0);
    EXPECT_FALSE(g_relative);
    EXPECT_TRUE(g_ArgumentRelative);
    g_ArgumentRelative = false;
    EXPECT_EQ(g_ran.size(), 1u);
    g_PendingRoomSwitch = 2;
    Perform_Event_All(EVENT_STEP, 0);
    EXPECT_EQ(g_ran.size(), 1u);
}

} // namespace
