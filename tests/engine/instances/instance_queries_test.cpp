// The instance query builtins (exists, number, find, nearest, furthest, id by
// position), bulk (de)activation with its region edge rules and not-me rules,
// the cached collections, and the tree rebuild after a large removal.
#include <string>

#include "graphics/sprites.h"
#include "instance_world.h"
#include "instances/collision_tree.h"
#include "instances/instance_create.h"
#include "instances/instance_queries.h"
#include "script/conversions.h"
#include "support/builtin_call.h"

namespace {

RValue InstanceQueriesNum(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}

RValue InstanceQueriesRef(int32_t type, int32_t index)
{
    RValue r;
    RValue_InitRef(&r, type, uint32_t(index));
    return r;
}

bool CollectFound(CInstance* found, void* context)
{
    static_cast<std::vector<CInstance*>*>(context)->push_back(found);
    return true;
}

class InstanceQueries : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        Collision_ResetTrees();
        savedCount = g_SpriteCount;
        savedItems = g_SpriteItems;
        // Sprite 0: a 10 x 10 box with its origin at the top-left corner.
        sprite.bboxLeft = 0, sprite.bboxTop = 0, sprite.bboxRight = 9, sprite.bboxBottom = 9;
        sprite.width = 10, sprite.height = 10, sprite.frameCount = 1, sprite.collisionKind = COLLISION_BOX;
        items[0] = &sprite;
        g_SpriteCount = 1;
        g_SpriteItems = items;
        parent = Object(0);
        child = Object(1, 0);
        other = Object(2);
        g_InstanceCollectionsStale = InstanceCollectionsStale{true, true};
    }
    void TearDown() override
    {
        g_SpriteCount = savedCount;
        g_SpriteItems = savedItems;
        Collision_ResetTrees();
        // Start-up registers every table again: no name may be left behind.
        Function_FreeTable();
        Function_ClearNames();
        InstanceWorld::TearDown();
    }
    CInstance* Boxed(int32_t object, float x, float y)
    {
        CInstance* i = Spawn(object, x, y);
        i->SetSprite(0);
        return i;
    }
    double Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = TestBuiltins_Call(InstanceQuery_AddFunctions, name, args, self);
        return r.real;
    }
    // The id an instance-reference result names.
    int32_t Id(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = TestBuiltins_Call(InstanceQuery_AddFunctions, name, args, self);
        EXPECT_EQ(r.Kind(), VALUE_REF);
        EXPECT_EQ(RefPayload_Type(r.bits), REFTYPE_INSTANCE);
        return RefPayload_Index(r.bits);
    }
    void Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = TestBuiltins_Call(InstanceQuery_AddFunctions, name, args, self);
        RValue_FreeIfOwned(&r);
    }
    bool Asleep(const CInstance* i) const { return (i->instanceFlags & INSTANCE_DEACTIVATED) != 0; }

    CSprite sprite;
    CSprite* items[1] = {};
    int32_t savedCount = 0;
    CSprite** savedItems = nullptr;
    CObjectDef *parent = nullptr, *child = nullptr, *other = nullptr;
};

TEST_F(InstanceQueries, ExistsAndNumberCountOnlyLiveInstancesOfTheTarget)
{
    CInstance* p = Spawn(0);
    CInstance* c = Spawn(1);
    CInstance* dead = Spawn(1);
    dead->Destroy();
    CInstance* asleep = Spawn(2);
    asleep->Deactivate();
    RValue undefined, sprite = InstanceQueriesRef(REFTYPE_SPRITE, 0);
    RValue_InitUndefined(&undefined);
    const struct {
        RValue target;
        double exists, number;
    } cases[] = {
        {InstanceQueriesNum(0), 1, 2},                       // the object and its descendants
        {InstanceQueriesNum(1), 1, 1},                       // the marked one is not counted
        {InstanceQueriesNum(2), 0, 0},                       // deactivated only
        {InstanceQueriesNum(-3), 1, 2},                      // the room
        {InstanceQueriesNum(p->id), 1, 1},                   // an id
        {InstanceQueriesNum(dead->id), 0, 0},                // a marked id
        {InstanceQueriesNum(-1), 1, 1},                      // self (c)
        {InstanceQueriesNum(7), 0, 0},                       // no such object
        {InstanceQueriesRef(REFTYPE_OBJECT, 1), 1, 1},       // an object reference
        {InstanceQueriesRef(REFTYPE_INSTANCE, c->id), 1, 1}, // an instance reference
    };
    for (const auto& k : cases) {
        RValue t = k.target;
        EXPECT_EQ(Real("instance_exists", {t}, c), k.exists) << RValue_ToReal(&t);
        EXPECT_EQ(Real("instance_number", {t}, c), k.number) << RValue_ToReal(&t);
    }
    // Values that cannot name an instance answer 0 without an error.
    EXPECT_EQ(Real("instance_exists", {undefined}, c), 0);
    EXPECT_EQ(Real("instance_exists", {sprite}, c), 0);
    RValue self;
    RValue_InitObject(&self, c);
    EXPECT_EQ(Real("instance_exists", {self}, c), 1);
    EXPECT_TRUE(Instance_Exists(c, p, -2));
    EXPECT_FALSE(Instance_Exists(c, dead, -2));
}

TEST_F(InstanceQueries, CountSeesPendingChangesAndActivationsAtOnce)
{
    CInstance* waking = Spawn(1);
    waking->Deactivate();
    Instances_ApplyPendingChanges(room); // now in the deactivated list
    waking->Activate();
    CInstance* changing = Spawn(2);
    changing->ChangeObjectDeferred(1); // still in object 2's lists until the pending work
    EXPECT_EQ(Instance_Count(0), 2u);
    EXPECT_EQ(Instance_Count(1), 2u);
    EXPECT_EQ(Instance_Count(2), 0u);
}

TEST_F(InstanceQueries, FindWalksLiveInstancesInOrder)
{
    CInstance* a = Spawn(0);
    CInstance* dead = Spawn(0);
    dead->Destroy();
    CInstance* b = Spawn(1);
    EXPECT_EQ(Id("instance_find", {InstanceQueriesNum(0), InstanceQueriesNum(0)}), a->id);
    EXPECT_EQ(Id("instance_find", {InstanceQueriesNum(0), InstanceQueriesNum(1)}), b->id);
    EXPECT_EQ(Id("instance_find", {InstanceQueriesNum(0), InstanceQueriesNum(Instance_Count(0))}), -4);
    EXPECT_EQ(Id("instance_find", {InstanceQueriesNum(-3), InstanceQueriesNum(-1)}), -4);
    EXPECT_EQ(Id("instance_find", {InstanceQueriesNum(9), InstanceQueriesNum(0)}), -4);
}

TEST_F(InstanceQueries, NearestAndFurthestTakeTheFirstOnTiesAndAnswerAnExistingId)
{
    CInstance* first = Spawn(0, 10, 0);
    CInstance* second = Spawn(1, -10, 0); // same distance from the origin, joined later
    CInstance* far = Spawn(2, 0, 50);
    CInstance* dead = Spawn(0, 1, 0);
    dead->Destroy();
    const struct {
        const char* name;
        double target;
        int32_t expected;
    } cases[] = {
        {"instance_nearest", -3, first->id},
        {"instance_nearest", 0, first->id},
        {"instance_nearest", 1, second->id},
        {"instance_furthest", -3, far->id},
        {"instance_furthest", 0, first->id},
        {"instance_nearest", 5, -4},
        {"instance_nearest", double(second->id), second->id}, // an id names that instance
        {"instance_nearest", double(dead->id), -4},
    };
    for (const auto& k : cases)
        EXPECT_EQ(Id(k.name, {InstanceQueriesNum(0), InstanceQueriesNum(0), InstanceQueriesNum(k.target)}), k.expected)
            << k.name;
}

TEST_F(InstanceQueries, IdGetCountsEveryEntryButAnswersNoOneForADeletedOne)
{
    CInstance* a = Spawn(0);
    CInstance* b = Spawn(0);
    CInstance* c = Spawn(0);
    b->Destroy();
    EXPECT_EQ(Id("instance_id_get", {InstanceQueriesNum(0)}), a->id);
    EXPECT_EQ(Id("instance_id_get", {InstanceQueriesNum(1)}), -4);
    EXPECT_EQ(Id("instance_id_get", {InstanceQueriesNum(2)}), c->id);
    EXPECT_EQ(Id("instance_id_get", {InstanceQueriesNum(3)}), -4);
    EXPECT_EQ(Id("instance_id_get", {InstanceQueriesNum(-1)}), -4);
}

TEST_F(InstanceQueries, DeactivateAllKeepsTheCallerAndActivateAllWakesEveryoneInItsSpace)
{
    CInstance* me = Spawn(0);
    CInstance* a = Spawn(1);
    CInstance* ui = Spawn(2);
    PutOnUiLayer(ui);
    a->Deactivate(); // earlier in the same step
    Call("instance_deactivate_all", {InstanceQueriesNum(1)}, me);
    EXPECT_FALSE(Asleep(me));
    EXPECT_TRUE(Asleep(a));
    EXPECT_FALSE(Asleep(ui)); // another collision space
    EXPECT_EQ(Instance_Count(-3), 2u);
    Call("instance_activate_all", {}, me);
    EXPECT_FALSE(Asleep(a));
    Call("instance_deactivate_all", {InstanceQueriesNum(0), InstanceQueriesNum(3)}, me); // every space, the caller too
    EXPECT_TRUE(Asleep(me) && Asleep(a) && Asleep(ui));
    Instances_ApplyPendingChanges(room);
    Call("instance_activate_all", {InstanceQueriesNum(1)}, me); // the space of UI layers only
    EXPECT_TRUE(Asleep(me) && Asleep(a));
    EXPECT_FALSE(Asleep(ui));
}

TEST_F(InstanceQueries, DeactivateAndActivateObjectFollowTheTargetRules)
{
    CInstance* p = Spawn(0);
    CInstance* c = Spawn(1);
    CInstance* o = Spawn(2);
    Call("instance_deactivate_object", {InstanceQueriesNum(0)}, o);
    EXPECT_TRUE(Asleep(p) && Asleep(c));
    EXPECT_FALSE(Asleep(o));
    Instances_ApplyPendingChanges(room);
    Call("instance_activate_object", {InstanceQueriesNum(1)}, o); // the child only
    EXPECT_FALSE(Asleep(c));
    EXPECT_TRUE(Asleep(p));
    Call("instance_activate_object", {InstanceQueriesNum(p->id)}, o);
    EXPECT_FALSE(Asleep(p));
    Call("instance_deactivate_object", {InstanceQueriesNum(-1)}, o);
    EXPECT_TRUE(Asleep(o));
    Instance_ActivateObject(o, o, -1, 0);
    EXPECT_FALSE(Asleep(o));
    // A marked instance is never woken.
    c->Deactivate();
    c->Destroy();
    Instance_ActivateObject(o, o, -3, 0);
    EXPECT_TRUE(Asleep(c));
}

TEST_F(InstanceQueries, RegionRulesForInsideOutsideAndNotMe)
{
    // Boxes: in (0..10), touching the region's right edge (20..30), out (50..60).
    const struct {
        bool inside, notMe;
        bool inAsleep, edgeAsleep, outAsleep, meAsleep;
    } cases[] = {
        {true, true, true, true, false, false},
        {true, false, true, true, false, true},
        {false, true, false, false, true, false},
        {false, false, false, false, true, false},
    };
    for (const auto& k : cases) {
        CInstance* in = Boxed(0, 0, 0);
        CInstance* edge = Boxed(0, 20, 0);
        CInstance* out = Boxed(0, 50, 0);
        CInstance* me = Boxed(1, 5, 5); // overlaps the region
        Call("instance_deactivate_region",
             {InstanceQueriesNum(0), InstanceQueriesNum(0), InstanceQueriesNum(20), InstanceQueriesNum(20),
              InstanceQueriesNum(k.inside), InstanceQueriesNum(k.notMe)},
             me);
        EXPECT_EQ(Asleep(in), k.inAsleep) << k.inside << k.notMe;
        EXPECT_EQ(Asleep(edge), k.edgeAsleep) << k.inside << k.notMe;
        EXPECT_EQ(Asleep(out), k.outAsleep) << k.inside << k.notMe;
        EXPECT_EQ(Asleep(me), k.meAsleep) << k.inside << k.notMe;
        for (CInstance* i : {in, edge, out, me}) i->Destroy();
        Instances_ApplyPendingChanges(room);
        room->RemoveDeadInstances(0);
    }
}

TEST_F(InstanceQueries, ActivateRegionJudgesShapelessInstancesByPosition)
{
    CInstance* shaped = Boxed(0, -5, -5);    // box -5..5 overlaps the region 0..20
    CInstance* shapeless = Spawn(0, -5, -5); // its position lies outside
    CInstance* inside = Spawn(0, 10, 10);
    for (CInstance* i : {shaped, shapeless, inside}) i->Deactivate();
    Instances_ApplyPendingChanges(room);
    Call("instance_activate_region", {InstanceQueriesNum(0), InstanceQueriesNum(0), InstanceQueriesNum(20),
                                      InstanceQueriesNum(20), InstanceQueriesNum(1)});
    EXPECT_FALSE(Asleep(shaped));
    EXPECT_TRUE(Asleep(shapeless));
    EXPECT_FALSE(Asleep(inside));
}

TEST_F(InstanceQueries, CollectionsAreCachedUntilStaleOrAskedForAnotherSpace)
{
    CInstance* a = Spawn(0);
    const std::vector<CInstance*>* first = &Instance_CollectActive(0, nullptr);
    EXPECT_EQ(first->size(), 1u);
    CInstance* b = Spawn(0); // made without a stale mark: the cache is kept
    EXPECT_EQ(Instance_CollectActive(0, nullptr).size(), 1u);
    EXPECT_EQ(Instance_CollectActive(3, nullptr).size(), 2u);
    b->Deactivate();
    EXPECT_EQ(Instance_CollectActive(3, nullptr).size(), 1u);
    // Put to sleep this frame and still in the active list: already collected as deactivated.
    ASSERT_EQ(Instance_CollectDeactivated(3, nullptr).size(), 1u);
    EXPECT_EQ(Instance_CollectDeactivated(3, nullptr)[0], b);
    Instances_ApplyPendingChanges(room);
    b->Activate(); // woken this frame, still in the deactivated list
    EXPECT_EQ(Instance_CollectActive(3, nullptr).size(), 2u);
    EXPECT_TRUE(Instance_CollectDeactivated(3, nullptr).empty());
    a->Destroy();
    EXPECT_EQ(Instance_CollectActive(3, nullptr).size(), 1u);
}

TEST_F(InstanceQueries, RemovingMoreThan250RebuildsTheTreesWithTheSurvivors)
{
    Instance_ResetPendingRemovalCount();
    parent->flags |= OBJECTDEF_SOLID;
    CInstance* survivor = Boxed(0, 5, 5);
    survivor->RefreshCollision();
    for (int k = 0; k < 260; ++k) {
        CInstance* i = Boxed(0, float(k), 0);
        i->RefreshCollision();
        i->Destroy();
    }
    EXPECT_EQ(Instance_PendingRemovalCount(), 260);
    room->RemoveDeadInstances(0);
    EXPECT_EQ(Instance_PendingRemovalCount(), 0);
    EXPECT_EQ(room->active.count, 1);
    Collision_FlushMoved();
    EXPECT_NE(survivor->instanceFlags & INSTANCE_IN_COLLISION_TREE, 0u);
    std::vector<CInstance*> found;
    const RTreeRect r = Collision_RectOf(survivor);
    Collision_GetTree(0)->Search(r.minX, r.minY, r.maxX, r.maxY, CollectFound, &found);
    EXPECT_EQ(found, std::vector<CInstance*>{survivor});
}

} // namespace
