// Walks over instance targets: an object with its descendants, instances whose
// object or activation changed this stage, the deactivated list on request,
// the whole room, single instances and the global object.
#include "instance_world.h"
#include "instances/instance_create.h"
#include "script/object.h"

namespace {

class InstanceIteration : public InstanceWorld {
protected:
    std::vector<DVObjectBase*> Walk(int32_t target, bool includeDeactivated = false, DVObjectBase* self = nullptr,
                                    DVObjectBase* other = nullptr)
    {
        std::vector<DVObjectBase*> out;
        CInstanceIterator it;
        CInstanceIterator::Init(&it, target, self, other, includeDeactivated ? 1 : 0);
        for (DVObjectBase* o; (o = CInstanceIterator::Current(&it)) != nullptr; CInstanceIterator::Next(&it))
            out.push_back(o);
        return out;
    }
    using List = std::vector<DVObjectBase*>;
};

TEST_F(InstanceIteration, ObjectTargetsReachDescendantsPendingChangesAndActivations)
{
    Object(0);
    Object(1, 0);
    Object(2);
    CInstance* parent = Spawn(0);
    CInstance* child = Spawn(1);
    CInstance* stranger = Spawn(2);
    CInstance* asleep = Spawn(1);
    EXPECT_EQ(Walk(0), (List{parent, child, asleep}));

    // Changed to the object this stage: found after the object's list.
    stranger->ChangeObjectDeferred(1);
    // Changed away: still found in the list until the pending work runs.
    parent->ChangeObjectDeferred(2);
    EXPECT_EQ(Walk(0), (List{parent, child, asleep, stranger}));

    // Deactivated last stage, activated in this one: found in the pending set.
    asleep->Deactivate();
    Instances_ApplyPendingChanges(room);
    EXPECT_EQ(Walk(1), (List{child, stranger}));
    EXPECT_EQ(Walk(1, true), (List{child, stranger, asleep}));
    asleep->Activate();
    EXPECT_EQ(Walk(1), (List{child, stranger, asleep}));
    Instances_ApplyPendingChanges(room);
    EXPECT_EQ(Walk(1), (List{child, stranger, asleep}));
}

TEST_F(InstanceIteration, OtherTargets)
{
    Object(0);
    CInstance* a = Spawn(0);
    CInstance* b = Spawn(0);
    b->Deactivate();
    Instances_ApplyPendingChanges(room);
    EXPECT_EQ(Walk(-3), List{a}); // the active list only
    EXPECT_EQ(Walk(-1, false, a, b), List{a});
    EXPECT_EQ(Walk(-2, false, a, b), List{b});
    EXPECT_EQ(Walk(b->id), List{b}); // ids find deactivated instances; callers test the flags
    EXPECT_TRUE(Walk(123456).empty());
    EXPECT_TRUE(Walk(-4).empty());
    EXPECT_TRUE(Walk(57).empty()); // no such object
    ASSERT_NE(ScriptTest_StartGlobalObject(), nullptr);
    EXPECT_EQ(Walk(-5), List{g_GlobalObject});
    RoomInstanceList = nullptr;
    EXPECT_TRUE(Walk(-3).empty());
}

int32_t g_collectedInPreCreate = -1;
void CollectInPreCreate(CInstance*, CInstance*)
{
    g_collectedInPreCreate = WithList_CollectObject(1);
    WithList_Clear();
}

TEST_F(InstanceIteration, WithStatementsCollectLiveCreatedInstancesOfTheObject)
{
    Object(0);
    CObjectDef* child = Object(1, 0);
    CInstance* a = Instance_CreateDepth(1, 0, 0, 0, nullptr, nullptr);
    CInstance* b = Instance_CreateDepth(0, 0, 0, 0, nullptr, nullptr);
    CInstance* firstTwo[2] = {};
    EXPECT_EQ(WithList_CollectObject(0, firstTwo), 2);
    EXPECT_EQ(firstTwo[0], a);
    EXPECT_EQ(firstTwo[1], b);
    WithList_Clear();
    // An instance whose Create has not started (seen from its own Pre-Create) is not collected.
    On(child, EVENT_PRE_CREATE, 0, CollectInPreCreate);
    g_collectedInPreCreate = -1;
    Instance_CreateDepth(1, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(g_collectedInPreCreate, 1);
    EXPECT_EQ(WithList_CollectObject(1), 2);
    WithList_Clear();
    EXPECT_EQ(WithList_CollectObject(9), -1);
}

} // namespace
