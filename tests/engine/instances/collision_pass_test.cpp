// The collision trees (split, removal, search) and the per-frame collision
// pass: candidate pairs, each pair once, both events, the solid move-back,
// spaces kept apart.
#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "graphics/sprites.h"
#include "host/frame_body.h"
#include "host/game_header.h"
#include "instance_world.h"
#include "instances/collision_builtins.h"
#include "instances/paths.h"
#include "instances/path.h"
#include "instances/collision_tree.h"
#include "instances/world.h"
#include "support/builtin_call.h"

namespace {

// ---- Tree ------------------------------------------------------------------------------

CInstance* Fake(int k) { return reinterpret_cast<CInstance*>(uintptr_t(0x1000 + 16 * k)); }

bool Count(CInstance*, void* c)
{
    ++*static_cast<int*>(c);
    return true;
}
bool StopAtFirst(CInstance*, void*) { return false; }

int Leaves(const RTreeNode* n)
{
    if (n->level == 0) return n->count;
    int total = 0;
    for (int k = 0; k < n->count; ++k) total += Leaves(n->branches[k].child);
    return total;
}

TEST(CollisionTree, SeventhEntrySplitsTheRootAndSearchesFindEveryEntry)
{
    RTree tree;
    for (int k = 0; k < 6; ++k) EXPECT_FALSE(tree.InsertInstance({float(k * 10), 0, float(k * 10 + 5), 5}, Fake(k)));
    EXPECT_EQ(tree.root->level, 0);
    EXPECT_TRUE(tree.InsertInstance({60, 0, 65, 5}, Fake(6)));
    ASSERT_EQ(tree.root->level, 1);
    ASSERT_EQ(tree.root->count, 2);
    for (int k = 0; k < 2; ++k) EXPECT_GE(tree.root->branches[k].child->count, RTREE_MIN_BRANCHES);
    EXPECT_EQ(Leaves(tree.root), 7);
    int seen = 0;
    EXPECT_EQ(tree.Search(-100, -100, 1000, 1000, Count, &seen), 7);
    EXPECT_EQ(seen, 7);
    // Touching edges overlap; a stop on the first hit counts one.
    EXPECT_EQ(tree.Search(5, 5, 10, 10, Count, &seen), 2);
    EXPECT_EQ(tree.Search(-100, -100, 1000, 1000, StopAtFirst, nullptr), 1);
    EXPECT_FALSE(tree.busy);
}

TEST(CollisionTree, RemovalShrinksBackToALeafRootAndFallsBackToTheWholeTree)
{
    RTree tree;
    for (int k = 0; k < 200; ++k)
        tree.InsertInstance({float(k % 20) * 7, float(k / 20) * 7, float(k % 20) * 7 + 5, float(k / 20) * 7 + 5},
                            Fake(k));
    EXPECT_EQ(Leaves(tree.root), 200);
    // Removed under a wrong rectangle: found through the whole tree's cover.
    EXPECT_TRUE(tree.RemoveInstance({-500, -500, -400, -400}, Fake(0)));
    EXPECT_FALSE(tree.RemoveInstance({0, 0, 5, 5}, Fake(0)));
    for (int k = 1; k < 200; ++k) {
        const RTreeRect r{float(k % 20) * 7, float(k / 20) * 7, float(k % 20) * 7 + 5, float(k / 20) * 7 + 5};
        ASSERT_TRUE(tree.RemoveInstance(r, Fake(k))) << k;
        ASSERT_EQ(Leaves(tree.root), 199 - k);
    }
    EXPECT_EQ(tree.root->level, 0);
    EXPECT_EQ(tree.pool.BlockCount(), 1);
}

// Folds the tree's shape (levels, counts, rectangles, entries in slot order)
// and the order in which searches meet entries into one number.
struct TreeFingerprint {
    uint64_t h = 1469598103934665603ull;
    void Add(uint64_t v)
    {
        h ^= v;
        h *= 1099511628211ull;
    }
    void AddRect(const RTreeRect& r)
    {
        for (float f : {r.minX, r.minY, r.maxX, r.maxY}) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            Add(bits);
        }
    }
    void AddNode(const RTreeNode* n)
    {
        Add(uint64_t(n->level) << 8 | uint64_t(n->count));
        for (int k = 0; k < n->count; ++k) {
            AddRect(n->branches[k].rect);
            if (n->level > 0)
                AddNode(n->branches[k].child);
            else
                Add(reinterpret_cast<uintptr_t>(n->branches[k].instance));
        }
    }
};

bool FoldFound(CInstance* found, void* context)
{
    static_cast<TreeFingerprint*>(context)->Add(reinterpret_cast<uintptr_t>(found));
    return true;
}

// The exact shape a sequence of inserts, moves and removals leaves, and the
// order searches meet entries in, fix the order of collision events: both
// must stay what they were when this number was taken.
TEST(CollisionTree, ShapeAndSearchOrderAfterManyMovesStayTheSame)
{
    RTree tree;
    constexpr int kEntries = 3000;
    std::vector<RTreeRect> at(kEntries);
    uint32_t seed = 77;
    auto next = [&seed](float range) {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24) * range;
    };
    auto box = [](float x, float y) { return RTreeRect{x, y, x + 16, y + 16}; };
    for (int k = 0; k < kEntries; ++k) tree.InsertInstance(at[k] = box(next(2000), next(2000)), Fake(k));
    TreeFingerprint fp;
    for (int round = 0; round < 6; ++round) {
        for (int k = round % 3; k < kEntries; k += 1 + round % 2) {
            ASSERT_TRUE(tree.RemoveInstance(at[k], Fake(k)));
            at[k] = box(at[k].minX + next(40) - 20, at[k].minY + next(40) - 20);
            tree.InsertInstance(at[k], Fake(k));
        }
        for (int q = 0; q < 200; ++q) {
            const float x = next(2000), y = next(2000);
            fp.Add(uint64_t(tree.Search(x, y, x + next(120), y + next(120), FoldFound, &fp)));
        }
    }
    for (int k = 0; k < kEntries; k += 3) ASSERT_TRUE(tree.RemoveInstance(at[k], Fake(k)));
    fp.AddNode(tree.root);
    EXPECT_EQ(fp.h, 16277270237413004767ull);
}

// ---- Pass ------------------------------------------------------------------------------

struct Hit {
    int32_t self, other;
    float selfX, otherX;
};
std::vector<Hit> g_Hits;

void Record(CInstance* self, CInstance* other) { g_Hits.push_back({self->id, other->id, self->x, other->x}); }

class CollisionPass : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        savedFlags = g_GameOptions.flags;
        savedCount = g_SpriteCount;
        savedItems = g_SpriteItems;
        sprite.bboxLeft = 0, sprite.bboxTop = 0, sprite.bboxRight = 15, sprite.bboxBottom = 15;
        sprite.width = 16, sprite.height = 16, sprite.xOrigin = 8, sprite.yOrigin = 8, sprite.frameCount = 1;
        sprite.collisionKind = COLLISION_BOX;
        items[0] = &sprite;
        g_SpriteCount = 1;
        g_SpriteItems = items;
        g_Hits.clear();
        Collision_ResetTrees();
        hunter = Object(0);
        prey = Object(1);
        wall = Object(2);
        hunter->spriteIndex = prey->spriteIndex = wall->spriteIndex = 0;
        hunter->flags |= OBJECTDEF_HAS_COLLISION_EVENTS;
        prey->flags |= OBJECTDEF_HAS_COLLISION_EVENTS;
        wall->flags |= OBJECTDEF_SOLID;
        On(hunter, EVENT_COLLISION, 1, Record);
        On(hunter, EVENT_COLLISION, 2, Record);
    }
    void TearDown() override
    {
        Collision_ResetTrees();
        g_GameOptions.flags = savedFlags;
        g_SpriteCount = savedCount;
        g_SpriteItems = savedItems;
        InstanceWorld::TearDown();
    }
    // As the room makes it: box computed, tree entry, pass list.
    CInstance* Make(int32_t object, float x, float y)
    {
        CInstance* i = Spawn(object, x, y);
        i->RefreshCollision();
        return i;
    }
    void Step(CInstance* i, float dx)
    {
        i->xPrevious = i->x, i->yPrevious = i->y;
        i->SetPosition(i->x + dx, i->y);
    }

    CObjectDef *hunter = nullptr, *prey = nullptr, *wall = nullptr;
    CSprite sprite;
    CSprite* items[1] = {};
    uint64_t savedFlags = 0;
    int32_t savedCount = 0;
    CSprite** savedItems = nullptr;
};

TEST_F(CollisionPass, PairsRaiseBothSidesOnceAndSolidsMoveBack)
{
    struct Case {
        const char* name;
        int32_t other;      // object of the second instance
        float otherX;       // where it stands
        float step;         // how far the hunter moves from x = 0
        size_t hits;        // Collision events run
        float hunterXAfter; // after the pass
    };
    const Case cases[] = {
        {"overlap, not solid", 1, 30, 20, 1, 20},
        {"apart", 1, 60, 20, 0, 20},
        {"solid moves back", 2, 30, 20, 1, 0},
        {"solid apart", 2, 60, 20, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Hits.clear();
        CInstance* a = Make(0, 0, 0);
        CInstance* b = Make(c.other, c.otherX, 0);
        Collision_Pass(); // both stand apart at first
        g_Hits.clear();
        Step(a, c.step);
        Collision_Pass();
        ASSERT_EQ(g_Hits.size(), c.hits);
        if (c.hits == 1) {
            EXPECT_EQ(g_Hits[0].self, a->id);
            EXPECT_EQ(g_Hits[0].other, b->id);
            EXPECT_FLOAT_EQ(g_Hits[0].selfX, c.hunterXAfter); // the event sees the corrected position
        }
        EXPECT_FLOAT_EQ(a->x, c.hunterXAfter);
        a->RemoveFromCollision();
        b->RemoveFromCollision();
        a->Destroy();
        b->Destroy();
    }
}

TEST_F(CollisionPass, BothOnTheListMakeOnePairAndStandingStillKeepsRaising)
{
    On(prey, EVENT_COLLISION, 0, Record);
    CInstance* a = Make(0, 0, 0);
    CInstance* b = Make(1, 4, 0);
    Collision_Pass();
    ASSERT_EQ(g_Hits.size(), 2u); // one pair, both sides
    EXPECT_NE(g_Hits[0].self, g_Hits[1].self);
    // Neither moves: the second of the pair was queued again, so the pair recurs.
    g_Hits.clear();
    Collision_Pass();
    EXPECT_EQ(g_Hits.size(), 2u);
    (void)a, (void)b;
}

TEST_F(CollisionPass, DeadOrDeactivatedOrOtherSpaceNeverPair)
{
    CInstance* a = Make(0, 0, 0);
    CInstance* dead = Make(1, 2, 0);
    dead->Destroy();
    CInstance* ui = Make(1, 0, 0);
    ui->RemoveFromCollision();
    PutOnUiLayer(ui);
    ui->RefreshCollision();
    Collision_Pass();
    EXPECT_TRUE(g_Hits.empty());
    // The pass list is empty after a pass.
    EXPECT_TRUE(Collision_PassListSnapshot().empty());
    (void)a;
}

TEST_F(CollisionPass, LegacyModeMovesSolidPairsOnAndBackWhenStillTouching)
{
    g_GameOptions.flags |= 1ull << kOptCollisionCompat;
    CInstance* a = Make(0, 0, 0);
    CInstance* w = Make(2, 30, 0);
    Collision_Pass();
    Step(a, 20);
    a->hspeed = 5;
    Collision_Pass();
    ASSERT_EQ(g_Hits.size(), 1u);
    EXPECT_FLOAT_EQ(a->x, 5); // back to 0, then on by hspeed; clear of the wall there
    (void)w;
}

void ReversePath(CInstance* self, CInstance*) { self->pathTimeline->pathSpeed = -self->pathTimeline->pathSpeed; }

// A path follower that meets a wall and turns back in its Collision event
// steps back along its path in the same pass (legacy mode).
TEST_F(CollisionPass, LegacyModeAdvancesPathsAfterTheEvents)
{
    g_GameOptions.flags |= 1ull << kOptCollisionCompat;
    Path_FreeAll();
    const int32_t line = Path_Create();
    Path_Data(line)->SetClosed(false);
    Path_Data(line)->AddPoint(0, 0, 100);
    Path_Data(line)->AddPoint(200, 0, 100);
    CObjectDef* walker = Object(3);
    walker->spriteIndex = 0;
    walker->flags |= OBJECTDEF_HAS_COLLISION_EVENTS;
    On(walker, EVENT_COLLISION, 2, ReversePath);
    CInstance* a = Make(3, 10, 0);
    Make(2, 50, 0);                        // legacy box 42..57
    a->StartPath(line, 10, 1, 0, true, 0); // 10 pixels a frame to the right
    Collision_Pass();
    bool timelines = false, paths = false;
    for (int frame = 0; frame < 3; ++frame) {
        Instances_BeginFrame(room, &timelines, &paths);
        Instances_ApplyMotion(room);
        Collision_Pass();
    }
    // Frame 3 reached x 40 (box 32..47) and met the wall: moved back, turned,
    // then one step back along the path from the previous position 0.1.
    ASSERT_NE(a->pathTimeline, nullptr);
    EXPECT_FLOAT_EQ(a->pathTimeline->pathSpeed, -10);
    EXPECT_FLOAT_EQ(a->pathTimeline->pathPosition, 0.05f);
    EXPECT_FLOAT_EQ(a->x, 20);
    Path_FreeAll();
}

// The tree search of collision_line reaches a legacy box's last pixel column,
// which the instance's own segment test takes.
TEST_F(CollisionPass, LegacyLineQueryReachesTheLastPixelColumn)
{
    g_GameOptions.flags |= 1ull << kOptCollisionCompat;
    CInstance* caller = Make(0, 400, 400);
    CInstance* w = Make(2, 100, 100); // legacy box 92..107
    auto line = [&](double x) {
        RValue r = TestBuiltins_Call(Collision_AddFunctions, "collision_line",
                                     {TestValue_Real(x), TestValue_Real(0), TestValue_Real(x), TestValue_Real(200),
                                      TestValue_Real(-3), TestValue_Real(0), TestValue_Real(0)},
                                     caller);
        return r.Kind() == VALUE_REF ? int32_t(RefPayload_Index(r.bits)) : -999;
    };
    EXPECT_EQ(line(107.5), w->id);
    EXPECT_EQ(line(92), w->id);
    EXPECT_EQ(line(108), NO_INSTANCE);
    EXPECT_EQ(line(91.5), NO_INSTANCE);
    Function_FreeTable();
    Function_ClearNames();
}

TEST_F(CollisionPass, RebuildEntersQualifyingInstancesOnly)
{
    CInstance* a = Make(0, 0, 0);
    Object(3)->spriteIndex = 0;
    CInstance* plain = Make(3, 0, 0);
    Collision_RebuildTrees(true);
    EXPECT_NE(a->instanceFlags & INSTANCE_IN_COLLISION_TREE, 0u);
    EXPECT_EQ(plain->instanceFlags & INSTANCE_IN_COLLISION_TREE, 0u);
    int seen = 0;
    Collision_GetTree(0)->Search(-100, -100, 100, 100, Count, &seen);
    EXPECT_EQ(seen, 1);
}

} // namespace
