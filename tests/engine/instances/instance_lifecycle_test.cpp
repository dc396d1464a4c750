// An instance's life: construction from its object, change of object at once
// and deferred, copies, activation through the pending set, teardown from the
// pending lists, weak references, and the save record read back.
#include <cstring>

#include "data/buffer.h"
#include "instance_world.h"
#include "instances/instance_create.h"
#include "script/hashmap.h"
#include "script/method.h"
#include "script/variable_names.h"

namespace {

using InstanceLife = InstanceWorld;

bool InOwnList(const CObjectDef* d, const CInstance* i)
{
    for (const CObjectInstanceNode* n = d->ownFirst; n; n = n->next)
        if (n->instance == i) return true;
    return false;
}
bool InAllList(const CObjectDef* d, const CInstance* i)
{
    for (const CObjectInstanceNode* n = d->instancesFirst; n; n = n->next)
        if (n->instance == i) return true;
    return false;
}

TEST_F(InstanceLife, ConstructionTakesTheObjectsDefaults)
{
    CObjectDef* wall = Object(0);
    wall->flags |= OBJECTDEF_SOLID | OBJECTDEF_PERSISTENT | OBJECTDEF_ROLLBACK_MANAGED;
    wall->flags &= ~OBJECTDEF_VISIBLE;
    wall->depth = 40;
    wall->maskIndex = 6;
    Instance_AdvanceDispatchStamp();
    CInstance i(12, 34, 100500, 0, true);
    EXPECT_EQ(i.object, wall);
    EXPECT_EQ(i.createdStamp, Instance_DispatchStamp());
    EXPECT_EQ(i.instanceFlags, INSTANCE_DRAWN_BY_SEQUENCE | INSTANCE_SOLID | INSTANCE_BBOX_DIRTY | INSTANCE_PERSISTENT |
                                   INSTANCE_ROLLBACK_MANAGED);
    EXPECT_TRUE(i.movedQueued);
    EXPECT_EQ(i.depth, 40.0f);
    EXPECT_EQ(i.maskIndex, 6);
    EXPECT_EQ(i.xStart, 12.0f);
    EXPECT_EQ(i.yPrevious, 34.0f);
    EXPECT_EQ(i.gravityDirection, 270.0f);
    EXPECT_EQ(i.alarms[11], -1);
    EXPECT_TRUE(InOwnList(wall, &i));
    EXPECT_EQ(Instance_FindById(100500), nullptr); // the creating code registers it

    CInstance none(0, 0, 100501, -1, true);
    EXPECT_EQ(none.object, nullptr);
    EXPECT_EQ(none.objectIndex, 0); // -1 is stored as 0
}

TEST_F(InstanceLife, ImmediateChangeMovesTheInstanceBetweenObjectLists)
{
    CObjectDef* base = Object(0);
    CObjectDef* a = Object(1, 0);
    CObjectDef* b = Object(2);
    CInstance* i = Spawn(1);
    EXPECT_TRUE(InAllList(base, i));
    i->SetObjectIndex(2, true);
    EXPECT_FALSE(InOwnList(a, i));
    EXPECT_FALSE(InAllList(base, i));
    EXPECT_TRUE(InOwnList(b, i));
    EXPECT_EQ(base->instanceCount, 0);
}

TEST_F(InstanceLife, DeferredChangesRememberTheFirstObjectAndApplyAfterTheStage)
{
    CObjectDef* a = Object(0);
    CObjectDef* b = Object(1);
    CObjectDef* c = Object(2);
    c->depth = 99;
    CInstance* i = Spawn(0);
    i->depth = 5;
    i->ChangeObjectDeferred(1);
    i->ChangeObjectDeferred(2);
    EXPECT_EQ(PendingInstanceLists.changed, std::vector<CInstance*>{i});
    EXPECT_TRUE(i->instanceFlags & INSTANCE_OBJECT_CHANGED);
    EXPECT_EQ(i->object, c);
    EXPECT_EQ(i->objectBeforeChange, a);
    EXPECT_EQ(i->depth, 5.0f); // the depth stays
    EXPECT_TRUE(InOwnList(a, i));
    Instances_ApplyPendingChanges(room);
    EXPECT_FALSE(InOwnList(a, i));
    EXPECT_FALSE(InOwnList(b, i));
    EXPECT_TRUE(InOwnList(c, i));
    EXPECT_FALSE(i->instanceFlags & INSTANCE_OBJECT_CHANGED);
    EXPECT_TRUE(PendingInstanceLists.changed.empty());

    // Destroyed while its change is pending: it leaves the list and both objects' lists.
    i->ChangeObjectDeferred(0);
    delete i;
    EXPECT_TRUE(PendingInstanceLists.changed.empty());
    EXPECT_EQ(a->ownCount + c->ownCount, 0);
}

TEST_F(InstanceLife, ActivationPassesThroughThePendingSet)
{
    CObjectDef* d = Object(0);
    CInstance* stays = Spawn(0);
    CInstance* leaves = Spawn(0);
    g_InstanceCollectionsStale = {};
    stays->Deactivate();
    stays->Activate(); // within one stage: back where it was
    leaves->Deactivate();
    EXPECT_TRUE(g_InstanceCollectionsStale.active && g_InstanceCollectionsStale.deactivated);
    EXPECT_EQ(PendingInstanceLists.activation, (std::vector<CInstance*>{stays, leaves}));
    Instances_ApplyPendingChanges(room);
    EXPECT_TRUE(PendingInstanceLists.activation.empty());
    EXPECT_EQ(room->active.first, stays);
    EXPECT_EQ(room->active.count, 1);
    EXPECT_EQ(room->deactivated.first, leaves);
    EXPECT_TRUE(leaves->instanceFlags & INSTANCE_IN_DEACTIVATED_LIST);
    EXPECT_EQ(d->instanceCount, 1);

    leaves->Activate();
    EXPECT_EQ(PendingInstanceLists.activation, std::vector<CInstance*>{leaves});
    Instances_ApplyPendingChanges(room);
    EXPECT_EQ(room->active.last, leaves);
    EXPECT_EQ(room->active.last->roomPrev, stays);
    EXPECT_EQ(room->deactivated.count, 0);
    EXPECT_FALSE(leaves->instanceFlags & INSTANCE_IN_DEACTIVATED_LIST);
    EXPECT_EQ(d->instanceCount, 2);
}

TEST_F(InstanceLife, CopyTakesIdFlagsAndVariablesButNotThePathStart)
{
    ScriptTest_NameTablesScope names;
    Variable_ResetNames(0, 64);
    CObjectDef* d = Object(0);
    d->flags |= OBJECTDEF_PERSISTENT;
    CInstance* source = Instance_CreateDepth(0, 3, 4, 0, nullptr, nullptr); // persistent and created
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->instanceFlags & (INSTANCE_PERSISTENT | INSTANCE_CREATED), INSTANCE_PERSISTENT | INSTANCE_CREATED);
    source->alarms[2] = 17;
    source->PathState()->pathStartX = 50;
    source->PathState()->timelineSpeed = 3;
    const int32_t hp = Variable_FindSlotByName(nullptr, "hp");
    RValue_InitReal(source->GetOrCreateOwnSlot(hp), 9);
    CInstance copy(0, 0, 100900, -1, false);
    copy.CopyFrom(source, true);
    EXPECT_EQ(copy.id, source->id);
    EXPECT_EQ(copy.instanceFlags, source->instanceFlags);
    EXPECT_EQ(copy.x, 3.0f);
    EXPECT_EQ(copy.alarms[2], 17);
    EXPECT_EQ(copy.object, d);
    EXPECT_EQ(d->ownCount, 2);
    ASSERT_NE(copy.pathTimeline, nullptr);
    EXPECT_EQ(copy.pathTimeline->pathStartX, 0.0f);
    EXPECT_EQ(copy.pathTimeline->timelineSpeed, 3.0f);
    ASSERT_NE(copy.FindOwnSlot(hp), nullptr);
    EXPECT_EQ(copy.FindOwnSlot(hp)->real, 9.0);
    copy.ReleaseMembers(false);
}

TEST_F(InstanceLife, WeakReferencesLoseAnInstanceThatIsFreed)
{
    Object(0);
    CInstance* i = Spawn(0);
    // A collected object lives on the heap: the collector frees it once unreachable.
    CWeakRef& ref = *new CWeakRef();
    ref.SetTarget(i);
    i->AddWeakRef(&ref);
    delete i;
    EXPECT_EQ(ref.target, nullptr);
}

TEST_F(InstanceLife, SaveRecordRoundTripsAndAShortRecordStopsWithinItsBytes)
{
    ScriptTest_NameTablesScope names;
    Variable_ResetNames(0, 64);
    CObjectDef* d = Object(3);
    CInstance* i = Spawn(3, 10, 20);
    i->instanceFlags |= INSTANCE_MANAGED_LAYER | INSTANCE_PERSISTENT;
    i->ComputeBoundingBox(false);
    i->alarms[5] = 8;
    i->layerId = 12;
    i->PathState()->pathPosition = 0.5f;
    const int32_t hp = Variable_FindSlotByName(nullptr, "hp");
    RValue_InitReal(i->GetOrCreateOwnSlot(hp), 42);

    Buffer_Standard buffer(64, BUFFER_GROW, 1);
    i->WriteState(&buffer);
    const int32_t written = buffer.usedSize;
    buffer.Seek(0, 0);
    CInstance back(0, 0, 1, -1, false);
    ASSERT_TRUE(back.ReadState(&buffer, true));
    EXPECT_EQ(back.id, i->id);
    EXPECT_EQ(back.object, d);
    EXPECT_TRUE(back.instanceFlags & INSTANCE_MANAGED_LAYER);
    EXPECT_TRUE(back.instanceFlags & INSTANCE_PERSISTENT);
    EXPECT_EQ(back.y, 20.0f);
    EXPECT_EQ(back.alarms[5], 8);
    EXPECT_EQ(back.layerId, 12);
    ASSERT_NE(back.pathTimeline, nullptr);
    EXPECT_EQ(back.pathTimeline->pathPosition, 0.5f);
    ASSERT_NE(back.FindOwnSlot(hp), nullptr);
    EXPECT_EQ(back.FindOwnSlot(hp)->real, 42.0);
    EXPECT_EQ(d->ownCount, 2);
    back.ReleaseMembers(false);

    // A record that claims more variables than its bytes could hold is refused
    // before any variable is read; one cut short fails at the cut.
    Buffer_Standard copy(written, BUFFER_FIXED, 1);
    std::memcpy(copy.data, buffer.data, size_t(written));
    const int32_t countAt = written - 4 - 16; // the count, then the slot id, kind word and double
    const int32_t huge = 1000000;
    std::memcpy(copy.data + countAt, &huge, 4);
    CInstance refused(0, 0, 1, -1, false);
    EXPECT_FALSE(refused.ReadState(&copy, false));
    EXPECT_EQ(refused.members, nullptr);
    Buffer_Standard cut(40, BUFFER_FIXED, 1);
    std::memcpy(cut.data, buffer.data, 40);
    CInstance partial(0, 0, 1, -1, false);
    EXPECT_FALSE(partial.ReadState(&cut, false));
}

TEST_F(InstanceLife, ARecordOfADeactivatedInstanceStaysOutOfTheObjectLists)
{
    CObjectDef* d = Object(0);
    CInstance* i = Spawn(0);
    i->Deactivate();
    Buffer_Standard buffer(64, BUFFER_GROW, 1);
    i->WriteState(&buffer);
    buffer.Seek(0, 0);
    CInstance back(0, 0, 1, -1, false);
    ASSERT_TRUE(back.ReadState(&buffer, true));
    EXPECT_EQ(back.object, d);
    EXPECT_FALSE(InOwnList(d, &back));
}

} // namespace

namespace {

TEST_F(InstanceLife, CollectorHooksUnlinkOnTheMainThreadAndFreeWithoutTouchingTablesAgain)
{
    CObjectDef* d = Object(0);
    CInstance* i = Spawn(0);
    i->ChangeObjectDeferred(0);
    CWeakRef& ref = *new CWeakRef();
    ref.SetTarget(i);
    i->AddWeakRef(&ref);
    const int32_t id = i->id;

    i->ClearWeakRefs(); // slot 8, on the main thread
    EXPECT_EQ(ref.target, nullptr);
    EXPECT_EQ(Instance_FindById(id), nullptr);
    EXPECT_EQ(d->ownCount, 0);
    EXPECT_TRUE(PendingInstanceLists.changed.empty());
    EXPECT_EQ(i->object, nullptr);

    // Slot 7 frees it on the collector's thread: the main thread's lists are
    // not read again (the stale entry planted here stays untouched).
    CInstance* other = new CInstance(0, 0, id, 0, true);
    Instance_Register(other);
    PendingInstanceLists.created.push_back(i);
    GCReleaseList releases;
    i->FreeDeferred(false, &releases);
    EXPECT_EQ(PendingInstanceLists.created.size(), 1u);
    PendingInstanceLists.created.clear();
    EXPECT_EQ(Instance_FindById(id), other);
    delete other;
}

} // namespace
