#include <gtest/gtest.h>

#include "instances/instance.h"

namespace {

struct InstanceObjectMotionCase {
    float speed, direction, friction, gravity, gravityDirection;
    float wantSpeed, wantDirection, wantH, wantV;
};

TEST(InstanceMotion, FrictionAndGravityTable)
{
    const InstanceObjectMotionCase cases[] = {
        // Friction larger than the speed stops instead of reversing, either way.
        {0.3f, 0, 0.5f, 0, 270, 0, 0, 0, 0},
        {-0.3f, 0, 0.5f, 0, 270, 0, 0, 0, 0},
        {2, 90, 0.5f, 0, 270, 1.5f, 90, 0, -1.5f},
        // No speed: friction leaves it alone.
        {0, 0, 0.5f, 0, 270, 0, 0, 0, 0},
        // Gravity straight down from rest.
        {0, 0, 0, 1, 270, 1, 270, 0, 1},
        // Gravity to the right on top of a motion up.
        {1, 90, 0, 1, 0, 1.4142135f, 45, 1, -1},
    };
    for (const InstanceObjectMotionCase& c : cases) {
        CInstance i(100001, nullptr);
        i.speed = c.speed;
        i.direction = c.direction;
        i.ComputeHVSpeed();
        i.friction = c.friction;
        i.gravity = c.gravity;
        i.gravityDirection = c.gravityDirection;
        i.ApplyFrictionAndGravity();
        EXPECT_NEAR(i.speed, c.wantSpeed, 1e-5) << c.speed << " " << c.friction;
        EXPECT_NEAR(i.direction, c.wantDirection, 1e-4) << c.speed << " " << c.friction;
        EXPECT_NEAR(i.hspeed, c.wantH, 1e-5) << c.speed << " " << c.friction;
        EXPECT_NEAR(i.vspeed, c.wantV, 1e-5) << c.speed << " " << c.friction;
    }
}

TEST(InstanceMotion, DirectionFromSpeedsHasTheYAxisDown)
{
    CInstance i(100001, nullptr);
    i.vspeed = 3;
    i.ComputeDirectionSpeed();
    EXPECT_EQ(i.direction, 270.0f);
    EXPECT_EQ(i.speed, 3.0f);
    EXPECT_TRUE(i.instanceFlags & INSTANCE_BBOX_DIRTY);
    i.vspeed = -3;
    i.ComputeDirectionSpeed();
    EXPECT_EQ(i.direction, 90.0f);

    CInstance m(100002, nullptr);
    m.AddMotion(180, 2);
    EXPECT_EQ(m.hspeed, -2.0f);
    EXPECT_NEAR(m.vspeed, 0.0f, 1e-6);
    EXPECT_EQ(m.direction, 180.0f);
    EXPECT_EQ(m.speed, 2.0f);
}

TEST(InstanceMotion, DepthOfInstancesAndOtherObjects)
{
    CInstance i(100001, nullptr);
    i.depth = -40;
    DVObjectBase plain;
    const float saved = Instance_DefaultDepth;
    Instance_DefaultDepth = 7;
    EXPECT_EQ(CInstance_GetDepthOrDefault(&i), -40.0f);
    EXPECT_EQ(CInstance_GetDepthOrDefault(&plain), 7.0f);
    Instance_DefaultDepth = saved;
}

// Counts the instances the shut-down deletes.
int g_Deleted = 0;
struct CountedInstance : CInstance {
    using CInstance::CInstance;
    ~CountedInstance() override { ++g_Deleted; }
};

TEST(InstanceMap, DeleteAllDeletesEveryInstanceAndEmptiesTheMap)
{
    g_Deleted = 0;
    for (int32_t id : {100001, 100257, 100002, 100513}) Instance_Register(new CountedInstance(id, nullptr));
    ASSERT_EQ(InstanceIdMap.count, 4);
    InstanceMap_DeleteAll();
    EXPECT_EQ(g_Deleted, 4);
    EXPECT_EQ(InstanceIdMap.count, 0);
    EXPECT_EQ(Instance_FindById(100257), nullptr);
}

} // namespace
