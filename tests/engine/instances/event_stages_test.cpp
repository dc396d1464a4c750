// The per-frame stages: object lists, stamp skipping, alarms, the boundary and
// view events, the collision-pair table, and a recorded frame with the
// pending work between the stages.
#include <string>
#include <vector>

#include "graphics/sprites.h"
#include "platform/console.h"
#include "host/frame_body.h"
#include "host/game_header.h"
#include "instance_world.h"
#include "instances/camera.h"
#include "instances/object_lists.h"
#include "rooms/layers.h"
#include "script/conversions.h"
#include "script/function_registry.h"
#include "support/capture_stdout.h"

namespace {

std::vector<std::string> g_log;
CInstance* (*g_spawn)(int32_t) = nullptr;

std::string Name(const CInstance* i, const std::string& what) { return std::to_string(i->id) + " " + what; }

void BeginStep(CInstance* self, CInstance*) { g_log.push_back(Name(self, "begin")); }
void EndStep(CInstance* self, CInstance*) { g_log.push_back(Name(self, "end")); }
void Step(CInstance* self, CInstance*) { g_log.push_back(Name(self, "step")); }
void StepThatSpawns(CInstance* self, CInstance*)
{
    g_log.push_back(Name(self, "step"));
    if (self->id == 100001) g_spawn(0);
}
void Alarm(CInstance* self, CInstance*) { g_log.push_back(Name(self, "alarm")); }
void Outside(CInstance* self, CInstance*) { g_log.push_back(Name(self, "outside")); }
void Intersect(CInstance* self, CInstance*) { g_log.push_back(Name(self, "intersect")); }
void OutsideView0(CInstance* self, CInstance*) { g_log.push_back(Name(self, "outside view")); }
void BoundaryView0(CInstance* self, CInstance*) { g_log.push_back(Name(self, "boundary view")); }

class EventStages : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        g_log.clear();
        self = this;
        g_spawn = [](int32_t object) { return self->Spawn(object); };
        room->width = 100;
        room->height = 80;
    }
    void TearDown() override
    {
        ObjectLists_Free();
        g_CameraManager.FreeAll();
        Run_SetStageObserver(nullptr);
        InstanceWorld::TearDown();
    }
    static EventStages* self;
};
EventStages* EventStages::self = nullptr;

TEST_F(EventStages, AnInstanceMadeDuringStepWaitsForTheNextStage)
{
    CObjectDef* o = Object(0);
    On(o, EVENT_STEP, EVENT_STEP_NORMAL, StepThatSpawns);
    On(o, EVENT_STEP, EVENT_STEP_END, EndStep);
    ObjectLists_Build();
    CInstance* a = Spawn(0);
    Event_DispatchStep(EVENT_STEP_NORMAL);
    Event_DispatchStep(EVENT_STEP_END);
    EXPECT_EQ(g_log, (std::vector<std::string>{Name(a, "step"), Name(a, "end"), "100002 end"}));
}

TEST_F(EventStages, StagesWalkObjectsInIndexOrderAndSkipDeadOrDeactivated)
{
    CObjectDef* parent = Object(0);
    CObjectDef* child = Object(1, 0);
    Object(2);
    On(parent, EVENT_STEP, EVENT_STEP_BEGIN, BeginStep);
    child->InheritEvents();
    ObjectLists_Build();
    EXPECT_EQ(ObjectLists_Get(EVENT_STEP, EVENT_STEP_BEGIN), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(ObjectLists_Get(EVENT_STEP, EVENT_STEP_NORMAL).empty());
    CInstance* c = Spawn(1);
    CInstance* p = Spawn(0);
    CInstance* dead = Spawn(0);
    dead->Destroy();
    CInstance* off = Spawn(1);
    off->Deactivate();
    Event_DispatchStep(EVENT_STEP_BEGIN);
    // Each instance once, through its own object: the parent's list first.
    EXPECT_EQ(g_log, (std::vector<std::string>{Name(p, "begin"), Name(c, "begin")}));
}

TEST_F(EventStages, AlarmsCountDownOnlyForObjectsWithTheAlarm)
{
    CObjectDef* timed = Object(0);
    Object(1);
    On(timed, EVENT_ALARM, 0, Alarm);
    auto* empty = new CEvent(); // an Alarm 3 event without code is listed all the same
    timed->DefineEvent(EVENT_ALARM, 3, empty);
    ObjectLists_Build();
    CInstance* t = Spawn(0);
    CInstance* s = Spawn(1);
    t->SetAlarm(0, 2);
    t->SetAlarm(3, 0);
    s->SetAlarm(0, 2);
    Event_DispatchAlarms();
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(t->GetAlarm(0), 1);
    EXPECT_EQ(t->GetAlarm(3), -1); // 0 turns to -1 without firing
    Event_DispatchAlarms();
    EXPECT_EQ(g_log, std::vector<std::string>{Name(t, "alarm")});
    Event_DispatchAlarms();
    EXPECT_EQ(t->GetAlarm(0), -1);
    EXPECT_EQ(g_log.size(), 1u);
    EXPECT_EQ(s->GetAlarm(0), 2); // no alarm event: not counted
}

TEST_F(EventStages, OutsideRoomFiresOnceAndIntersectEveryStep)
{
    CObjectDef* o = Object(0);
    On(o, EVENT_OTHER, 0, Outside);
    On(o, EVENT_OTHER, 1, Intersect);
    ObjectLists_Build();
    CInstance* edge = Spawn(0, 100, 80); // on the room's far corner: inside
    CInstance* walker = Spawn(0, 50, 40);
    CInstance* ui = Spawn(0, -5, 40);
    PutOnUiLayer(ui);
    Event_DispatchBoundaries();
    EXPECT_EQ(g_log, (std::vector<std::string>{Name(ui, "outside")}));
    g_log.clear();
    walker->SetPosition(120, 40);
    Event_DispatchBoundaries();
    Event_DispatchBoundaries();
    EXPECT_EQ(g_log, (std::vector<std::string>{Name(walker, "outside"), Name(walker, "intersect"),
                                               Name(walker, "intersect")}));
    g_log.clear();
    walker->SetPosition(50, 40);
    Event_DispatchBoundaries();
    walker->SetPosition(-1, 40);
    Event_DispatchBoundaries();
    EXPECT_EQ(g_log, (std::vector<std::string>{Name(walker, "outside"), Name(walker, "intersect")}));
    (void)edge;
}

TEST_F(EventStages, ViewEventsUseTheViewsCamera)
{
    CSprite box;
    box.bboxRight = 9, box.bboxBottom = 9, box.width = 10, box.height = 10, box.frameCount = 1;
    CSprite* items[1] = {&box};
    CSprite** savedItems = g_SpriteItems;
    const int32_t savedCount = g_SpriteCount;
    g_SpriteItems = items;
    g_SpriteCount = 1;

    CObjectDef* o = Object(0);
    On(o, EVENT_OTHER, 40, OutsideView0);
    On(o, EVENT_OTHER, 50, BoundaryView0);
    ObjectLists_Build();
    RoomViewCameraSetup setup;
    setup.x = 20, setup.y = 20, setup.width = 40, setup.height = 30;
    // The room starts from a definition whose view 0 shows the camera the loader made for it.
    RoomDefinition definition;
    definition.width = room->width;
    definition.height = room->height;
    definition.viewsEnabled = true;
    definition.views[0].visible = true;
    definition.views[0].cameraId = g_CameraManager.CreateFromRoomView(setup)->id;
    room->CopyFromDefinition(&definition, false);
    CInstance* centre = Spawn(0, 40, 35);
    CInstance* away = Spawn(0, 90, 35);
    CInstance* straddling = Spawn(0, 55, 35);
    straddling->SetSprite(0); // box 55..65: across the view's right edge at 60
    Event_DispatchBoundaries();
    Event_DispatchBoundaries();
    EXPECT_EQ(g_log, (std::vector<std::string>{Name(away, "outside view"), Name(straddling, "boundary view"),
                                               Name(away, "outside view"), Name(straddling, "boundary view")}));
    (void)centre;
    g_SpriteItems = savedItems;
    g_SpriteCount = savedCount;
}

TEST_F(EventStages, CollisionEventsFlagBothObjectsAndThePairTableStaysEmptyUnlessNeeded)
{
    CObjectDef* a = Object(0);
    CObjectDef* b = Object(1);
    CObjectDef* bystander = Object(2);
    On(a, EVENT_COLLISION, 1, Step);
    a->flags &= ~OBJECTDEF_HAS_COLLISION_EVENTS;
    b->flags &= ~OBJECTDEF_HAS_COLLISION_EVENTS;
    bystander->flags &= ~OBJECTDEF_HAS_COLLISION_EVENTS;
    const uint64_t savedFeatures = g_GameHeader.featureMask;
    g_GameHeader.featureMask = 0;
    std::string log;
    {
        CapturedStdOut capture;
        ObjectLists_Build();
        log = capture.Text();
    }
    EXPECT_NE(a->flags & OBJECTDEF_HAS_COLLISION_EVENTS, 0u);
    EXPECT_NE(b->flags & OBJECTDEF_HAS_COLLISION_EVENTS, 0u);
    EXPECT_EQ(bystander->flags & OBJECTDEF_HAS_COLLISION_EVENTS, 0u);
    EXPECT_TRUE(ObjectLists_CollisionPairs().empty());
    EXPECT_NE(log.find("for 3 object types obj_col_numb=0 physobjcount=0 resizes 0 final size 0"), std::string::npos)
        << log;

    b->usesPhysics = true; // now the pair table is needed
    ObjectLists_Build();
    EXPECT_EQ(ObjectLists_CollisionPairs().size(), 1u);
    EXPECT_EQ(ObjectLists_CollisionPairs().count(uint64_t(0) << 32 | 1u), 1u);
    g_GameHeader.featureMask = savedFeatures;
}

// ---- A whole frame ----

std::vector<std::string> g_frame;
void NoteStage(RunStage stage)
{
    switch (stage) {
    case RunStage::BeginStep: g_frame.push_back("[begin step]"); break;
    case RunStage::Alarms: g_frame.push_back("[alarms]"); break;
    case RunStage::Step: g_frame.push_back("[step]"); break;
    case RunStage::Boundaries: g_frame.push_back("[boundaries]"); break;
    case RunStage::EndStep: g_frame.push_back("[end step]"); break;
    default: break;
    }
}
void FrameBegin(CInstance* self, CInstance*) { g_frame.push_back(Name(self, "begin")); }
void FrameStepChanges(CInstance* self, CInstance*)
{
    g_frame.push_back(Name(self, "step"));
    self->ChangeObjectDeferred(1); // the object lists follow after the stage
    self->depth = 40;
    DepthChangeList_Add(self);
}
void FrameEndOld(CInstance* self, CInstance*) { g_frame.push_back(Name(self, "end as object 0")); }
void FrameEndNew(CInstance* self, CInstance*)
{
    g_frame.push_back(Name(self, "end as object 1 on depth " + std::to_string(int(self->depth))));
}
void FrameAlarm(CInstance* self, CInstance*) { g_frame.push_back(Name(self, "alarm")); }

TEST_F(EventStages, ARecordedFrameRunsTheStagesInOrderWithThePendingWorkBetween)
{
    CObjectDef* first = Object(0);
    CObjectDef* second = Object(1);
    On(first, EVENT_STEP, EVENT_STEP_BEGIN, FrameBegin);
    On(first, EVENT_STEP, EVENT_STEP_NORMAL, FrameStepChanges);
    On(first, EVENT_STEP, EVENT_STEP_END, FrameEndOld);
    On(first, EVENT_ALARM, 0, FrameAlarm);
    On(second, EVENT_STEP, EVENT_STEP_END, FrameEndNew);
    ObjectLists_Build();
    CInstance* i = Spawn(0);
    i->depth = 10;
    Layer_AddInstanceByDepth(room, i);
    i->SetAlarm(0, 1);
    g_frame.clear();
    Run_SetStageObserver(NoteStage);
    Run_Update();
    Run_SetStageObserver(nullptr);
    EXPECT_EQ(g_frame, (std::vector<std::string>{"[begin step]", Name(i, "begin"), "[alarms]", Name(i, "alarm"),
                                                 "[step]", Name(i, "step"), "[boundaries]", "[end step]",
                                                 Name(i, "end as object 1 on depth 40")}));
    EXPECT_EQ(Layer_FindById(room, i->layerId)->depth, 40);
}

} // namespace

namespace {

std::vector<double> g_deferredArgs;
void DeferredTarget(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    g_deferredArgs.push_back(argc == 1 && self == other ? RValue_ToReal(&args[0]) : -1);
}

TEST_F(EventStages, DeferredCallsRunInOrderWithTheirParsedArgumentThenTheQueueIsEmpty)
{
    Function_Add("test_deferred_target", DeferredTarget, -1, false);
    RValue callee;
    RValue_InitReal(&callee, Function_FindBuiltin("test_deferred_target"));
    g_deferredArgs.clear();
    DeferredCall_Queue(&callee, "42");
    DeferredCall_Queue(&callee, nullptr);
    EXPECT_EQ(DeferredCalls_Count(), 2);
    EXPECT_TRUE(g_deferredArgs.empty());
    DeferredCalls_Drain();
    EXPECT_EQ(g_deferredArgs, (std::vector<double>{42, 0}));
    EXPECT_EQ(DeferredCalls_Count(), 0);
    Function_FreeTable();
    Function_ClearNames();
}

} // namespace
