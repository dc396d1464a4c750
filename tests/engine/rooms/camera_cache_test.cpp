// The orthographic camera states the room draw reuses: a request within the
// scripts' comparison epsilon of a stored state takes its matrices, and a new
// state goes into the first empty slot, else the least recently used one (the
// first of equals).
#include <gtest/gtest.h>

#include "instances/camera.h"
#include "render/vertex_batch.h"
#include "rooms/camera_cache.h"
#include "rooms/room_draw.h"
#include "script/operators.h"

namespace {

class CameraCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        CameraCache_Reset();
        savedEpsilon = ComparisonEpsilon;
    }
    void TearDown() override
    {
        CameraCache_Reset();
        ComparisonEpsilon = savedEpsilon;
    }
    static float SlotX(int32_t slot)
    {
        float r[5];
        CameraCache_Rect(slot, r);
        return r[0];
    }
    double savedEpsilon = 0;
    CCamera camera;
};

TEST_F(CameraCache, ARequestWithinTheEpsilonTakesTheStoredMatrices)
{
    Camera_SetToRectangle(0, 0, 640, 360, 0, &camera);
    EXPECT_EQ(CameraCache_Fills(), 1);
    const Mat4 built = camera.view, projection = camera.projection;

    CCamera other;
    Camera_SetToRectangle(0.000005f, 0, 640, 360, 0, &other);
    EXPECT_EQ(CameraCache_Hits(), 1);
    EXPECT_EQ(CameraCache_Fills(), 1);
    EXPECT_EQ(other.viewX, 0.0f); // the stored state, copied
    EXPECT_EQ(other.viewWidth, 640.0f);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(other.view.m[k], built.m[k]) << k;
        EXPECT_EQ(other.projection.m[k], projection.m[k]) << k;
    }

    // Further than the epsilon in any one value: a state of its own.
    Camera_SetToRectangle(0, 0, 640, 360.001f, 0, &other);
    Camera_SetToRectangle(0, 0, 640, 360, 0.5f, &other);
    EXPECT_EQ(CameraCache_Fills(), 3);
    EXPECT_EQ(other.angle, 0.5f);
    // math_set_epsilon widens the match.
    ComparisonEpsilon = 0.01;
    Camera_SetToRectangle(0.005f, 0, 640, 360, 0, &other);
    EXPECT_EQ(CameraCache_Hits(), 2);
    EXPECT_EQ(CameraCache_Fills(), 3);
}

TEST_F(CameraCache, NewStatesFillEmptySlotsThenReplaceTheLeastRecentlyUsed)
{
    // Sixteen states in one frame; a seventeenth replaces the first of equals.
    for (int32_t i = 0; i < CAMERA_CACHE_SLOTS; ++i) Camera_SetToRectangle(float(i * 10), 0, 64, 64, 0, &camera);
    for (int32_t i = 0; i < CAMERA_CACHE_SLOTS; ++i) EXPECT_EQ(SlotX(i), float(i * 10)) << i;
    Camera_SetToRectangle(1000, 0, 64, 64, 0, &camera);
    EXPECT_EQ(SlotX(0), 1000.0f);
    EXPECT_EQ(SlotX(1), 10.0f);

    // One state per frame; using the oldest again makes the next one the oldest.
    CameraCache_Reset();
    const int64_t first = int64_t(VertexBuilder_Frame());
    for (int32_t i = 0; i < CAMERA_CACHE_SLOTS; ++i) {
        Camera_SetToRectangle(float(i * 10), 0, 64, 64, 0, &camera);
        EXPECT_EQ(CameraCache_Stamp(i), first + i);
        VertexBuilder_EndFrame();
    }
    Camera_SetToRectangle(0, 0, 64, 64, 0, &camera); // a hit restamps slot 0
    EXPECT_EQ(CameraCache_Stamp(0), first + CAMERA_CACHE_SLOTS);
    Camera_SetToRectangle(2000, 0, 64, 64, 0, &camera);
    EXPECT_EQ(SlotX(0), 0.0f);
    EXPECT_EQ(SlotX(1), 2000.0f);
    Camera_SetToRectangle(3000, 0, 64, 64, 0, &camera);
    EXPECT_EQ(SlotX(2), 3000.0f);
}

} // namespace
