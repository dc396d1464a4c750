// Motion kept in step, the lazy bounding box (normal and legacy mode, negative
// scale, no mask) and the collision tests of one instance.
#include <cmath>
#include <limits>

#include "graphics/sprites.h"
#include "host/game_header.h"
#include "instance_world.h"

namespace {

class InstanceShapes : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        savedFlags = g_GameOptions.flags;
        savedCount = g_SpriteCount;
        savedItems = g_SpriteItems;
        // Sprite 0: a 16 x 16 box with origin (8, 8); sprite 1: the same, rotated-rectangle
        // kind; sprite 2: precise, only its left half set.
        for (int k = 0; k < 3; ++k) {
            CSprite& s = sprites[k];
            s.bboxLeft = 0, s.bboxTop = 0, s.bboxRight = 15, s.bboxBottom = 15;
            s.width = 16, s.height = 16, s.xOrigin = 8, s.yOrigin = 8, s.frameCount = 1, s.index = k;
            items[k] = &s;
        }
        sprites[0].collisionKind = COLLISION_BOX;
        sprites[1].collisionKind = COLLISION_ROTATED_RECT;
        sprites[2].collisionKind = COLLISION_PRECISE;
        sprites[2].collisionMasks.assign(1, std::vector<uint8_t>(2 * 16, 0));
        for (int row = 0; row < 16; ++row) sprites[2].collisionMasks[0][size_t(row) * 2] = 0xFF;
        g_SpriteCount = 3;
        g_SpriteItems = items;
        Object(0);
    }
    void TearDown() override
    {
        g_GameOptions.flags = savedFlags;
        g_SpriteCount = savedCount;
        g_SpriteItems = savedItems;
        InstanceWorld::TearDown();
    }
    void SetLegacy(bool on)
    {
        const uint64_t bit = 1ull << kOptCollisionCompat;
        g_GameOptions.flags = on ? g_GameOptions.flags | bit : g_GameOptions.flags & ~bit;
    }
    CInstance* With(int32_t sprite, float x, float y)
    {
        CInstance* i = Spawn(0, x, y);
        i->SetSprite(sprite);
        return i;
    }

    CSprite sprites[3];
    CSprite* items[3] = {};
    uint64_t savedFlags = 0;
    int32_t savedCount = 0;
    CSprite** savedItems = nullptr;
};

TEST_F(InstanceShapes, MotionValuesStayInStepAndSnap)
{
    CInstance* i = Spawn(0);
    i->SetVSpeed(3);
    EXPECT_EQ(i->direction, 270.0f);
    EXPECT_EQ(i->speed, 3.0f);
    i->SetVSpeed(0);
    i->SetHSpeed(3);
    EXPECT_EQ(i->direction, 0.0f);
    i->SetSpeed(1);
    i->SetDirection(90);
    EXPECT_EQ(i->hspeed, 0.0f); // cos(90 degrees) is a few 1e-8 off 0 and snaps
    EXPECT_EQ(i->vspeed, -1.0f);
    i->SetDirection(-90);
    EXPECT_EQ(i->direction, 270.0f);
    EXPECT_EQ(i->GetAlarm(12), -1);
    i->SetAlarm(12, 5);
    i->SetAlarm(11, 5);
    EXPECT_EQ(i->GetAlarm(11), 5);
}

TEST_F(InstanceShapes, BoundingBoxTable)
{
    struct Case {
        const char* what;
        bool legacy;
        int32_t sprite;
        float xscale, angle;
        float left, top, right, bottom;
    };
    const Case cases[] = {
        {"normal", false, 0, 1, 0, 92, 42, 108, 58},
        {"legacy: right and bottom inclusive", true, 0, 1, 0, 92, 42, 107, 57},
        {"negative scale swaps left and right", false, 0, -1, 0, 92, 42, 108, 58},
        {"negative scale, legacy", true, 0, -1, 0, 92, 42, 107, 57},
        {"double scale", false, 0, 2, 0, 84, 42, 116, 58},
        {"no sprite and no mask: a point", false, -1, 1, 0, 100, 50, 100, 50},
        {"quarter turn", false, 0, 2, 90, 92, 34, 108, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLegacy(c.legacy);
        CInstance* i = With(c.sprite, 100, 50);
        i->SetImageXScale(c.xscale);
        i->SetImageAngle(c.angle);
        EXPECT_NE(i->instanceFlags & INSTANCE_BBOX_DIRTY, 0u);
        i->EnsureBoundingBox(true);
        EXPECT_EQ(i->instanceFlags & INSTANCE_BBOX_DIRTY, 0u);
        EXPECT_NEAR(i->bboxLeft, c.left, 1e-3);
        EXPECT_NEAR(i->bboxTop, c.top, 1e-3);
        EXPECT_NEAR(i->bboxRight, c.right, 1e-3);
        EXPECT_NEAR(i->bboxBottom, c.bottom, 1e-3);
    }
}

TEST_F(InstanceShapes, NanAngleIsRefusedAndNanPositionReportsTheBound)
{
    CInstance* i = With(0, 100, 50);
    i->SetImageAngle(30);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { i->SetImageAngle(std::numeric_limits<float>::quiet_NaN()); }),
              "Attempting to set image angle to NaN");
    EXPECT_EQ(i->imageAngle, 30.0f);
    i->SetPosition(std::numeric_limits<float>::quiet_NaN(), 0);
    const std::string message = ScriptTest_RaisedBy([&] { i->EnsureBoundingBox(true); });
    EXPECT_EQ(message.rfind("Attempting to set Instance id 100001 with Object Index 0", 0), 0u) << message;
}

TEST_F(InstanceShapes, PointOnTheRightEdgeIsOutsideUnlessLegacy)
{
    CInstance* i = With(0, 100, 50);
    EXPECT_TRUE(i->CollisionPoint(92, 42, true));
    EXPECT_FALSE(i->CollisionPoint(108, 50, true));
    SetLegacy(true); // a game in legacy mode from its start
    i = With(0, 100, 50);
    EXPECT_TRUE(i->CollisionPoint(107.5f, 50, true)); // box 92..107, widened by one
    EXPECT_FALSE(i->CollisionPoint(108, 50, true));
    // Dead instances and instances without a mask never collide.
    i->Destroy();
    EXPECT_FALSE(i->CollisionPoint(100, 50, false));
    CInstance* bare = With(-1, 10, 10);
    EXPECT_FALSE(bare->CollisionPoint(10, 10, false));
    EXPECT_FALSE(bare->CollisionRectangle(0, 0, 20, 20, false));
}

TEST_F(InstanceShapes, RectangleEllipseAndLineAgainstTheBox)
{
    CInstance* i = With(0, 100, 50); // box 92..108 x 42..58
    EXPECT_TRUE(i->CollisionRectangle(80, 40, 93, 45, false));
    EXPECT_FALSE(i->CollisionRectangle(108, 40, 120, 60, false));
    // An overlap of less than half a pixel rounds to nothing.
    EXPECT_FALSE(i->CollisionRectangle(80, 40, 92.2f, 60, false));
    // The ellipse in (70, 20)-(94, 44) misses the box's corner (92, 42)...
    EXPECT_FALSE(i->CollisionEllipse(70, 20, 94, 44, false));
    // ...and the one in (80, 30)-(100, 50) reaches it.
    EXPECT_TRUE(i->CollisionEllipse(80, 30, 100, 50, false));
    EXPECT_TRUE(i->CollisionLine(0, 0, 200, 100, false));
    EXPECT_FALSE(i->CollisionLine(0, 0, 200, 40, false));
    EXPECT_FALSE(i->CollisionLine(100, 70, 120, 90, false));
}

TEST_F(InstanceShapes, RotatedRectangleSpritesUseTheTurnedBox)
{
    CInstance* i = With(1, 100, 100);
    i->SetImageAngle(45);
    // The axis-aligned box reaches the corner region, the turned box does not.
    i->EnsureBoundingBox(true);
    ASSERT_LT(i->bboxLeft, 90.0f);
    EXPECT_FALSE(i->CollisionPoint(i->bboxLeft + 1, i->bboxTop + 1, false));
    EXPECT_TRUE(i->CollisionPoint(100, 100, false));
    EXPECT_FALSE(i->CollisionRectangle(i->bboxLeft, i->bboxTop, i->bboxLeft + 2, i->bboxTop + 2, false));
    EXPECT_FALSE(i->CollisionLine(i->bboxLeft, i->bboxTop + 3, i->bboxLeft + 3, i->bboxTop, false));
    EXPECT_TRUE(i->CollisionLine(80, 100, 120, 100, false));
}

TEST_F(InstanceShapes, OrientedBoxTests)
{
    OrientedBox square; // (0,0)-(10,10)
    const float xs[4] = {0, 10, 10, 0}, ys[4] = {0, 0, 10, 10};
    for (int k = 0; k < 4; ++k) square.x[k] = xs[k], square.y[k] = ys[k];
    OrientedBox diamond; // centre (20, 5), half-diagonal 5
    const float dx[4] = {15, 20, 25, 20}, dy[4] = {5, 0, 5, 10};
    for (int k = 0; k < 4; ++k) diamond.x[k] = dx[k], diamond.y[k] = dy[k];
    EXPECT_FALSE(square.Overlaps(diamond));
    diamond.x[0] = 10; // now it touches the square's right edge
    EXPECT_TRUE(square.Overlaps(diamond));
    EXPECT_TRUE(square.HitsPoint(10, 10));
    EXPECT_FALSE(square.HitsPoint(10.01f, 5));
    EXPECT_TRUE(square.HitsSegment(-5, 5, 15, 5));
    EXPECT_FALSE(square.HitsSegment(11, -5, 20, 5));
    EXPECT_TRUE(square.HitsEllipse(15, 5, 6, 2));
    EXPECT_FALSE(square.HitsEllipse(17, 5, 6, 2));
}

TEST_F(InstanceShapes, PreciseTestsReadTheMask)
{
    CInstance* i = With(2, 100, 100); // mask set on image columns 0..7: room x 92..100
    EXPECT_TRUE(i->CollisionPoint(95, 100, true));
    EXPECT_FALSE(i->CollisionPoint(104, 100, true));
    EXPECT_TRUE(i->CollisionPoint(104, 100, false));
    EXPECT_FALSE(i->CollisionRectangle(101, 90, 120, 110, true));
    EXPECT_TRUE(i->CollisionRectangle(99, 90, 120, 110, true));
    EXPECT_FALSE(i->CollisionLine(102, 80, 102, 120, true));
    // Mirrored, the set half is on the right.
    i->SetImageXScale(-1);
    EXPECT_TRUE(i->CollisionPoint(104, 100, true));
    EXPECT_FALSE(i->CollisionPoint(95, 100, true));

    CInstance* box = With(0, 112, 100);
    EXPECT_TRUE(i->CollisionInstance(box, true));
    i->SetImageXScale(1);
    EXPECT_FALSE(i->CollisionInstance(box, true)); // boxes touch, the mask's set half does not
    EXPECT_FALSE(box->CollisionInstance(box, true));
}

} // namespace
