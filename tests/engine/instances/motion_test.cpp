// The motion and movement builtins against walls of 16 x 16 boxes, and the
// speed-driven motion of the motion stage.
#include <cmath>
#include <string>
#include <vector>

#include "graphics/sprites.h"
#include "instance_world.h"
#include "instances/motion.h"
#include "instances/world.h"
#include "support/builtin_call.h"

namespace {

constexpr int32_t kMover = 0, kWall = 1, kPlain = 2;

RValue MotionNum(double d) { return TestValue_Real(d); }

class Motion : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        savedCount = g_SpriteCount;
        savedItems = g_SpriteItems;
        // A 16 x 16 box with origin (8, 8): an instance at (x, y) covers [x - 8, x + 8).
        sprite.bboxLeft = 0, sprite.bboxTop = 0, sprite.bboxRight = 15, sprite.bboxBottom = 15;
        sprite.width = 16, sprite.height = 16, sprite.xOrigin = 8, sprite.yOrigin = 8, sprite.frameCount = 1;
        sprite.collisionKind = COLLISION_BOX;
        items[0] = &sprite;
        g_SpriteCount = 1;
        g_SpriteItems = items;
        Object(kMover);
        Object(kWall)->flags |= OBJECTDEF_SOLID; // walls are made solid, as their object says
        Object(kPlain);
        room->width = 640;
        room->height = 480;
    }
    void TearDown() override
    {
        g_SpriteCount = savedCount;
        g_SpriteItems = savedItems;
        Function_FreeTable();
        Function_ClearNames();
        InstanceWorld::TearDown();
    }
    CInstance* Box(int32_t object, float x, float y)
    {
        CInstance* i = Spawn(object, x, y);
        i->SetSprite(0);
        return i;
    }
    RValue Call(const char* name, std::vector<RValue> args, CInstance* self)
    {
        return TestBuiltins_Call(Motion_AddFunctions, name, std::move(args), self);
    }

    CSprite sprite;
    CSprite* items[1] = {};
    int32_t savedCount = 0;
    CSprite** savedItems = nullptr;
};

TEST_F(Motion, ContactAndOutsideMoves)
{
    struct Case {
        const char* name;
        const char* builtin;
        float startX;
        float direction, distance;
        int32_t blocker; // object of the box at (200, 100)
        float endX;
    };
    const std::vector<Case> cases = {
        {"contact stops next to the wall", "move_contact_solid", 100, 0, -1, kWall, 184},
        {"contact within the distance", "move_contact_solid", 100, 0, 10, kWall, 110},
        {"contact passes a non-solid box", "move_contact_solid", 100, 0, 300, kPlain, 400},
        {"contact_all stops at any box", "move_contact_all", 100, 0, -1, kPlain, 184},
        {"contact from inside a wall stays", "move_contact_solid", 195, 0, -1, kWall, 195},
        {"contact runs at most 1000 steps", "move_contact_solid", 100, 180, 0, kWall, -900},
        {"outside from a free spot stays", "move_outside_all", 100, 90, 0, kPlain, 100},
        {"outside leaves the wall", "move_outside_solid", 195, 180, 0, kWall, 184},
        {"outside within the distance", "move_outside_solid", 195, 180, 5, kWall, 190},
        {"outside_solid ignores a non-solid box", "move_outside_solid", 195, 180, 0, kPlain, 195},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstance* blocker = Box(c.blocker, 200, 100);
        CInstance* mover = Box(kMover, c.startX, 100);
        Call(c.builtin, {MotionNum(c.direction), MotionNum(c.distance)}, mover);
        EXPECT_FLOAT_EQ(mover->x, c.endX);
        EXPECT_FLOAT_EQ(mover->y, 100);
        for (CInstance* i : {blocker, mover}) {
            RoomInstanceList_Remove(&room->active, i);
            delete i;
        }
    }
}

TEST_F(Motion, Bounces)
{
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> walls;
        bool advanced;
        float hspeed, vspeed;
        float endH, endV;
    };
    const std::vector<Case> cases = {
        {"vertical wall flips hspeed", {{200, 100}}, false, 4, 5, -4, 5},
        {"corner flips both", {{200, 100}, {182, 120}}, false, 4, 5, -4, -5},
        {"only the diagonal blocked flips both", {{200, 120}}, false, 4, 5, -4, -5},
        {"floor flips vspeed", {{182, 120}}, false, 4, 5, 4, -5},
        {"free surroundings change nothing", {}, false, 4, 5, 4, 5},
        {"advanced, free all round", {}, true, 4, 0, 4, 0},
        {"advanced against a wall turns back", {{200, 100}}, true, 4, 0, -4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CInstance*> made;
        for (auto [wx, wy] : c.walls) made.push_back(Box(kWall, wx, wy));
        CInstance* mover = Box(kMover, c.advanced ? 183.0f : 182.0f, 100);
        made.push_back(mover);
        mover->SetHSpeed(c.hspeed);
        mover->SetVSpeed(c.vspeed);
        Call("move_bounce_solid", {TestValue_Bool(c.advanced)}, mover);
        EXPECT_NEAR(mover->hspeed, c.endH, 1e-4);
        EXPECT_NEAR(mover->vspeed, c.endV, 1e-4);
        for (CInstance* i : made) {
            RoomInstanceList_Remove(&room->active, i);
            delete i;
        }
    }

    // Stuck in a wall: back to the previous position first.
    Box(kWall, 200, 100);
    CInstance* mover = Box(kMover, 195, 100);
    mover->xPrevious = 150;
    mover->yPrevious = 90;
    mover->SetHSpeed(1);
    Call("move_bounce_all", {TestValue_Bool(false)}, mover);
    EXPECT_EQ(mover->x, 150);
    EXPECT_EQ(mover->y, 90);
    EXPECT_EQ(mover->hspeed, 1);
}

TEST_F(Motion, GridSnapWrapAndMotionValues)
{
    CInstance* i = Box(kMover, 24, 7);
    Call("move_snap", {MotionNum(16), MotionNum(0)}, i);
    EXPECT_EQ(i->x, 32); // 1.5 rounds to 2
    EXPECT_EQ(i->y, 7);
    i->SetPosition(40, 7);
    Call("move_snap", {MotionNum(16), MotionNum(-1)}, i);
    EXPECT_EQ(i->x, 32); // 2.5 rounds to 2

    struct Snapped {
        float x, y;
        double h, v, expected;
    };
    for (const Snapped& s : std::vector<Snapped>{{32.0005f, 48, 16, 16, 1},
                                                 {32.002f, 48, 16, 16, 0},
                                                 {32.002f, 48, 0, 16, 1},
                                                 {32, 47, 16, 16, 0},
                                                 {32, 47, 16, -1, 1}}) {
        i->SetPosition(s.x, s.y);
        RValue r = Call("place_snapped", {MotionNum(s.h), MotionNum(s.v)}, i);
        EXPECT_EQ(r.real, s.expected) << s.x << "," << s.y << " on " << s.h << "x" << s.v;
    }

    struct Wrap {
        float x, y;
        bool horizontal, vertical;
        float margin, endX, endY;
    };
    for (const Wrap& w : std::vector<Wrap>{{-1, 10, true, false, 0, 639, 10},
                                           {641, 10, true, false, 0, 1, 10},
                                           {-1, -5, false, true, 0, -1, 475},
                                           {-20, 10, true, false, 16, 652, 10},
                                           {-10, 10, true, false, 16, -10, 10}}) {
        i->SetPosition(w.x, w.y);
        Call("move_wrap", {TestValue_Bool(w.horizontal), TestValue_Bool(w.vertical), MotionNum(w.margin)}, i);
        EXPECT_EQ(i->x, w.endX) << w.x;
        EXPECT_EQ(i->y, w.endY) << w.y;
    }

    i->SetPosition(100, 100);
    Call("motion_set", {MotionNum(-90), MotionNum(2)}, i);
    EXPECT_EQ(i->direction, 270);
    EXPECT_EQ(i->hspeed, 0);
    EXPECT_EQ(i->vspeed, 2);
    Call("motion_set", {MotionNum(90), MotionNum(4)}, i);
    Call("motion_add", {MotionNum(0), MotionNum(3)}, i);
    EXPECT_FLOAT_EQ(i->speed, 5);
    EXPECT_NEAR(i->direction, 53.130102, 1e-4);
    Call("move_towards_point", {MotionNum(103), MotionNum(104), MotionNum(10)}, i);
    EXPECT_NEAR(i->hspeed, 6, 1e-5);
    EXPECT_NEAR(i->vspeed, 8, 1e-5);
    Motion_Set(i, 180, 1);
    EXPECT_EQ(i->hspeed, -1);
}

TEST_F(Motion, NonInstanceCallersAreReported)
{
    struct Case {
        const char* builtin;
        int argc;
        std::string message;
    };
    for (const Case& c :
         std::vector<Case>{{"motion_set", 2, "motion_set() can only be called from an instance\n"},
                           {"motion_add", 2, "motion_add() can only be called from an instance\n"},
                           {"move_contact_solid", 2, "current self is not an instance"},
                           {"move_outside_all", 2, "current self is not an instance"},
                           {"move_bounce_all", 1, "current self is not an instance"},
                           {"move_snap", 2, "current self is not an instance"},
                           {"place_snapped", 2, "place_snapped() can only be called from an instance\n"},
                           {"move_random", 2, "move_random() can only be called from an instance\n"},
                           {"move_wrap", 3, ""},
                           {"move_towards_point", 3, ""}}) {
        std::vector<RValue> args(size_t(c.argc), MotionNum(1));
        EXPECT_EQ(ScriptTest_RaisedBy([&] { Call(c.builtin, args, nullptr); }), c.message) << c.builtin;
    }
}

TEST_F(Motion, RandomPlacesStayInsideTheRoomOnTheGrid)
{
    CInstance* i = Box(kMover, 100, 100);
    for (int k = 0; k < 20; ++k) {
        Call("move_random", {MotionNum(16), MotionNum(8)}, i);
        EXPECT_EQ(std::fmod(i->x, 16.0f), 0);
        EXPECT_EQ(std::fmod(i->y, 8.0f), 0);
        EXPECT_TRUE(i->x >= 0 && i->x < 632 && i->y >= 0 && i->y < 472) << i->x << "," << i->y;
    }
    // A room exactly as wide as the box: the empty range gives its minimum.
    room->width = 16;
    Call("move_random", {MotionNum(0), MotionNum(0)}, i);
    EXPECT_EQ(i->x, 8);

    // Every spot blocked: after 100 tries it stays.
    room->width = 640;
    CInstance* wall = Box(kWall, 320, 240);
    wall->SetImageXScale(50);
    wall->SetImageYScale(40);
    i->SetPosition(5, 5);
    Call("move_random", {MotionNum(1), MotionNum(1)}, i);
    EXPECT_EQ(i->x, 5);
    EXPECT_EQ(i->y, 5);
}

TEST_F(Motion, MotionStageMovesBySpeedAfterFrictionAndGravity)
{
    CInstance* runner = Spawn(kMover, 10, 10);
    runner->SetHSpeed(2);
    runner->SetVSpeed(-1);
    CInstance* braking = Spawn(kMover, 0, 0);
    braking->SetSpeed(0.3f);
    braking->friction = 0.5f;
    CInstance* falling = Spawn(kMover, 0, 0);
    falling->gravity = 1;
    for (int step = 0; step < 3; ++step) Instances_ApplyMotion(room);
    EXPECT_EQ(runner->x, 16);
    EXPECT_EQ(runner->y, 7);
    EXPECT_EQ(braking->speed, 0); // stops instead of reversing
    EXPECT_EQ(braking->x, 0);
    EXPECT_NEAR(falling->vspeed, 3, 1e-5);
    EXPECT_NEAR(falling->y, 6, 1e-5); // 1 + 2 + 3
    EXPECT_NEAR(falling->x, 0, 1e-5);
}

} // namespace
