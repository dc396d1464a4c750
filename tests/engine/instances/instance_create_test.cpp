// Creation at a depth, destruction with its events in order and at most once,
// and change of object.
#include <string>

#include "instance_world.h"
#include "instances/collision_tree.h"
#include "instances/instance_create.h"
#include "instances/instance_ids.h"
#include "rooms/layers.h"

namespace {

std::string g_Log;
void LogCreate(CInstance*, CInstance*) { g_Log += "C"; }
void LogPreCreate(CInstance*, CInstance*) { g_Log += "P"; }
void LogDestroy(CInstance*, CInstance*) { g_Log += "D"; }
void LogCleanUp(CInstance*, CInstance*) { g_Log += "U"; }
void DestroySelfAgain(CInstance* self, CInstance*)
{
    g_Log += "D";
    self->Destroy();
}

class InstanceCreate : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        g_Log.clear();
        Collision_ResetTrees();
        a = Object(0);
        b = Object(1);
        On(a, EVENT_PRE_CREATE, 0, LogPreCreate);
        On(a, EVENT_CREATE, 0, LogCreate);
        On(a, EVENT_CLEAN_UP, 0, LogCleanUp);
        On(b, EVENT_CREATE, 0, LogCreate);
    }
    void TearDown() override
    {
        Room_ClearLayers(room);
        Collision_ResetTrees();
        InstanceWorld::TearDown();
    }
    // Clean Up runs only for instances whose Create has started: made as scripts make them, the
    // log of their creation cleared.
    CInstance* Made(int32_t object)
    {
        CInstance* i = Instance_CreateDepth(object, 0, 0, 0, nullptr, nullptr);
        g_Log.clear();
        return i;
    }
    CObjectDef *a = nullptr, *b = nullptr;
};

TEST_F(InstanceCreate, DepthFormRunsPreCreateThenCreateOnANewIdAtThatDepth)
{
    const int32_t before = Instance_NextId;
    CInstance* i = Instance_CreateDepth(0, 10, 20, -7, nullptr, nullptr);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->id, before + 1);
    EXPECT_EQ(g_Log, "PC");
    EXPECT_EQ(Instance_FindById(i->id), i);
    EXPECT_EQ(room->active.last, i);
    EXPECT_FLOAT_EQ(i->depth, -7);
    EXPECT_NE(i->instanceFlags & INSTANCE_CREATED, 0u);
    EXPECT_NE(Layer_GetInstanceLayerId(room, i->id), -1);
}

TEST_F(InstanceCreate, DestroyRunsItsEventsOnceAndOnlyMarks)
{
    On(a, EVENT_DESTROY, 0, DestroySelfAgain);
    CInstance* i = Made(0);
    const int32_t pending = Instance_PendingRemovalCount();
    Instance_DestroyTarget(i, i, i->id, true, false);
    Instance_DestroyTarget(i, i, i->id, true, false);
    i->Destroy();
    EXPECT_EQ(g_Log, "DU");
    EXPECT_NE(i->instanceFlags & INSTANCE_MARKED, 0u);
    EXPECT_EQ(Instance_PendingRemovalCount(), pending + 1);
    EXPECT_EQ(room->active.first, i); // still listed until the room removes it
}

TEST_F(InstanceCreate, DestroyWithoutTheEventRunsCleanUpOnlyAndSkipsDeactivated)
{
    On(a, EVENT_DESTROY, 0, LogDestroy);
    CInstance* i = Made(0);
    CInstance* asleep = Made(0);
    asleep->Deactivate();
    Instance_DestroyTarget(nullptr, nullptr, 0, false, false);
    EXPECT_EQ(g_Log, "U");
    EXPECT_FALSE(i->IsLive());
    EXPECT_EQ(asleep->instanceFlags & INSTANCE_MARKED, 0u);
}

TEST_F(InstanceCreate, ChangeRunsDestroyCleanUpThenCreateOfTheNewObject)
{
    On(a, EVENT_DESTROY, 0, LogDestroy);
    CInstance* i = Made(0);
    Instance_Change(i, 0, true);
    EXPECT_EQ(g_Log, ""); // into its own object: nothing
    Instance_Change(i, 1, true);
    EXPECT_EQ(g_Log, "DUC");
    EXPECT_EQ(i->objectIndex, 1);
    g_Log.clear();
    Instance_Change(i, 0, false);
    EXPECT_EQ(g_Log, "");
    EXPECT_EQ(i->objectIndex, 0);
}

} // namespace
