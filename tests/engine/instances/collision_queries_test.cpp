// The placement, position and collision builtins against instances and
// tilemaps: targets as numbers, references and arrays, the list forms and
// their order, collision spaces, distances and move_and_collide.
#include <cmath>
#include <vector>

#include "data/ds_element.h"
#include "data/ds_handles.h"
#include "data/ds_list.h"
#include "instances/collision_builtins.h"
#include "instances/placement_queries.h"
#include "script/array.h"
#include "support/builtin_call.h"
#include "tilemap_world.h"

namespace {

RValue Num(double v) { return TestValue_Real(v); }
RValue Ref(int32_t type, int32_t index)
{
    RValue v;
    RValue_InitRef(&v, type, uint32_t(index));
    return v;
}

// The instance id or tilemap id a result names, negative for none; tilemaps
// come back as 1000000 + id so that tables can tell them apart.
double CollisionQueriesNamed(const RValue& r)
{
    if (r.Kind() == VALUE_REF)
        return RefPayload_Type(r.bits) == REFTYPE_TILEMAP ? 1000000 + RefPayload_Index(r.bits)
                                                          : RefPayload_Index(r.bits);
    return r.Kind() == VALUE_REAL || r.Kind() == VALUE_BOOL ? r.real : -999;
}

class CollisionQueries : public TilemapWorld {
protected:
    void SetUp() override
    {
        TilemapWorld::SetUp();
        DsHandles_InstallRefCheck();
        DS_DestroyAll();
        wall = Object(1);
        rock = Object(2);
        wall->spriteIndex = rock->spriteIndex = 1;
        wall->flags |= OBJECTDEF_SOLID;
        player = Make(0, 0);
        wallAt = Make(100, 200, 1);
        rockAt = Make(0, 100, 2);
    }
    void TearDown() override
    {
        for (RValue& a : arrays) RValue_Free(&a);
        DS_DestroyAll();
        Function_FreeTable();
        Function_ClearNames();
        TilemapWorld::TearDown();
    }
    RValue Value(const char* name, std::vector<RValue> args, CInstance* self)
    {
        return TestBuiltins_Call(Collision_AddFunctions, name, std::move(args), self);
    }
    double Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = Value(name, std::move(args), self != nullptr ? self : player);
        const double v = CollisionQueriesNamed(r);
        RValue_FreeIfOwned(&r);
        return v;
    }
    RValue Array(std::vector<RValue> elements)
    {
        RValue a = TestValue_Kind(VALUE_ARRAY);
        a.arr = Array_New();
        for (size_t k = 0; k < elements.size(); ++k) Array_SetElementAt(&a, &elements[k], nullptr, int32_t(k));
        arrays.push_back(a);
        return a;
    }
    int32_t NewList()
    {
        DsMutexLock hold;
        const int32_t index = DS_AllocListSlot();
        DS_GetTable(DS_TYPE_LIST)->slots[index] = new CDS_List();
        return index;
    }
    std::vector<double> Entries(int32_t list)
    {
        std::vector<double> out;
        CDS_List* l = DS_GetList(list);
        for (int32_t k = 0; k < l->Size(); ++k) out.push_back(CollisionQueriesNamed(*l->GetItem(k)));
        return out;
    }
    RValue TilemapRef() { return Ref(REFTYPE_TILEMAP, tilemap); }
    double TilemapNamed() const { return 1000000 + tilemap; }

    CObjectDef* wall = nullptr;
    CObjectDef* rock = nullptr;
    CInstance* player = nullptr;
    CInstance* wallAt = nullptr;
    CInstance* rockAt = nullptr;
    std::vector<RValue> arrays;
};

TEST_F(CollisionQueries, PlaceQueriesAgainstInstancesAndTilemaps)
{
    SetCell(0, 0, 1); // room pixels 100..116 x 0..16
    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        double expected;
    };
    const double wallId = wallAt->id, rockId = rockAt->id;
    const Case cases[] = {
        {"place_meeting", {Num(0), Num(0), Num(-1)}, 0}, // never meets itself
        {"place_meeting", {Num(96), Num(196), Num(1)}, 1},
        {"place_meeting", {Num(92), Num(200), Num(1)}, 0}, // boxes touch only
        {"place_meeting", {Num(0), Num(96), Num(-3)}, 1},
        {"place_meeting", {Num(0), Num(96), Ref(REFTYPE_INSTANCE, rockAt->id)}, 1},
        {"place_meeting", {Num(0), Num(96), Ref(REFTYPE_OBJECT, 1)}, 0},
        {"place_free", {Num(96), Num(196)}, 0},
        {"place_free", {Num(0), Num(96)}, 1}, // the rock is not solid
        {"place_empty", {Num(0), Num(96)}, 0},
        {"place_empty", {Num(0), Num(96), Num(1)}, 1}, // only walls count
        {"place_empty", {Num(96), Num(196), Num(1)}, 0},
        {"place_meeting", {Num(104), Num(4), TilemapRef()}, 1},
        {"place_meeting", {Num(140), Num(4), TilemapRef()}, 0},
        {"instance_place", {Num(96), Num(196), Num(-3)}, wallId},
        {"instance_place", {Num(0), Num(96), Num(1)}, -4},
        {"instance_place", {Num(104), Num(4), Array({Num(1), TilemapRef()})}, TilemapNamed()},
        {"instance_place", {Num(0), Num(96), Array({TilemapRef(), Num(2)})}, rockId},
        {"instance_place", {Num(0), Num(96), Array({})}, -4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(c.builtin, c.args), c.expected) << c.builtin << " " << c.args[0].real << "," << c.args[1].real;
        EXPECT_EQ(player->x, 0);
        EXPECT_EQ(player->y, 0);
    }
    // Not from an instance: reported.
    RValue self = TestValue_NewStruct();
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Value("place_free", {Num(0), Num(0)}, AsSelf(self.obj));
              }),
              "current self is not an instance");
}

TEST_F(CollisionQueries, ListFormsCountWhatTheyAppendAndSortByDistance)
{
    CInstance* middle = Make(0, 60, 2);
    CInstance* nearRock = Make(0, 30, 2);
    const int32_t list = NewList();
    RValue keep = Num(7);
    DS_GetList(list)->Add(&keep);
    // A tall probe at x 0 meets all three rocks (y 30, 60, 100).
    EXPECT_EQ(
        Call("collision_rectangle_list", {Num(0), Num(0), Num(4), Num(120), Num(2), Num(0), Num(0), Num(list), Num(1)}),
        3);
    const std::vector<double> sorted = Entries(list);
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted[0], 7); // appended, not cleared
    // Sorted from the rectangle's centre (2, 60).
    EXPECT_EQ(sorted, (std::vector<double>{7, double(middle->id), double(nearRock->id), double(rockAt->id)}));

    const int32_t line = NewList();
    // The line list sorts from its start, not its middle.
    EXPECT_EQ(
        Call("collision_line_list", {Num(2), Num(110), Num(2), Num(0), Num(2), Num(0), Num(0), Num(line), Num(1)}), 3);
    const std::vector<double> fromStart = Entries(line);
    ASSERT_EQ(fromStart.size(), 3u);
    EXPECT_EQ(fromStart, (std::vector<double>{double(rockAt->id), double(middle->id), double(nearRock->id)}));

    // A tilemap sorts by its own position (0, 0), without the layer's offset
    // (100, 0): the rock at (97, 0) comes first.
    SetCell(0, 0, 1);
    CInstance* edge = Make(97, 0, 2);
    const int32_t mixed = NewList();
    EXPECT_EQ(Call("collision_rectangle_list", {Num(96), Num(0), Num(106), Num(6), Array({TilemapRef(), Num(2)}),
                                                Num(0), Num(0), Num(mixed), Num(1)}),
              2);
    EXPECT_EQ(Entries(mixed), (std::vector<double>{double(edge->id), TilemapNamed()}));
    // An instance met through two array elements is added twice.
    const int32_t placed = NewList();
    EXPECT_EQ(Call("instance_place_list", {Num(0), Num(28), Array({Num(2), Num(-3)}), Num(placed), Num(1)}), 2);
    EXPECT_EQ(Entries(placed), (std::vector<double>{double(nearRock->id), double(nearRock->id)}));
    const int32_t missing = 99;
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("instance_place_list", {Num(0), Num(28), Num(2), Num(missing), Num(1)});
              }),
              "Data structure with index does not exist.");
}

TEST_F(CollisionQueries, InstancePlaceListOrderedPutsTheNearerFirst)
{
    CInstance* far = Make(0, 10, 2);
    CInstance* nearer = Make(0, 6, 2);
    const int32_t ordered = NewList(), unordered = NewList();
    EXPECT_EQ(Call("instance_place_list", {Num(0), Num(4), Num(2), Num(ordered), Num(1)}), 2);
    EXPECT_EQ(Entries(ordered), (std::vector<double>{double(nearer->id), double(far->id)}));
    EXPECT_EQ(Call("instance_place_list", {Num(0), Num(4), Num(2), Num(unordered), Num(0)}), 2);
    EXPECT_EQ(Entries(unordered).size(), 2u);
}

TEST_F(CollisionQueries, PositionQueriesAndCollisionSpaces)
{
    CInstance* ui = Make(300, 300, 2);
    PutOnUiLayer(ui);
    SetCell(1, 1, 1);
    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        double expected;
    };
    const Case cases[] = {
        {"instance_position", {Num(304), Num(304), Num(-3)}, -4}, // another space
        {"position_meeting", {Num(304), Num(304), Num(2)}, 1},    // spaces not consulted
        {"position_empty", {Num(304), Num(304)}, 1},
        {"position_empty", {Num(4), Num(104)}, 0},
        {"instance_position", {Num(4), Num(104), Num(2)}, double(rockAt->id)},
        {"instance_position", {Num(4), Num(104), Num(1)}, -4},
        {"position_meeting", {Num(4), Num(4), Num(-1)}, 1}, // -1 is self here
        {"instance_position", {Num(118), Num(18), TilemapRef()}, TilemapNamed()},
        {"instance_position", {Num(118), Num(2), TilemapRef()}, -4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.builtin, c.args), c.expected) << c.builtin << " " << c.args[0].real << "," << c.args[1].real;
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("instance_position", {Num(4), Num(104), Ref(REFTYPE_SPRITE, 2)});
              }),
              "instance_position being called with handle that isn't a tilemap, instance or object 16777217\n");
}

TEST_F(CollisionQueries, CollisionShapesAgainstInstancesAndTilemaps)
{
    SetCell(2, 0, 1); // room pixels 132..148 x 0..16, left half solid
    mask.collisionKind = COLLISION_PRECISE;
    const double wallId = wallAt->id, playerId = player->id;
    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        double expected;
    };
    const Case cases[] = {
        {"collision_point", {Num(104), Num(204), Num(1), Num(0), Num(0)}, wallId},
        {"collision_point", {Num(108), Num(204), Num(1), Num(0), Num(0)}, -4},
        {"collision_point", {Num(4), Num(4), Num(-3), Num(0), Num(1)}, -4}, // not me
        {"collision_point", {Num(4), Num(4), Num(-3), Num(0), Num(0)}, playerId},
        {"collision_point", {Num(4), Num(4), Num(-1), Num(0), Num(0)}, -4}, // -1 names no object
        {"collision_rectangle", {Num(90), Num(190), Num(99), Num(199), Num(1), Num(0), Num(0)}, -4},
        {"collision_rectangle", {Num(90), Num(190), Num(101), Num(201), Num(1), Num(0), Num(0)}, wallId},
        {"collision_circle", {Num(96), Num(204), Num(5), Num(-3), Num(0), Num(0)}, wallId},
        {"collision_circle", {Num(90), Num(204), Num(5), Num(-3), Num(0), Num(0)}, -4},
        {"collision_ellipse", {Num(90), Num(196), Num(102), Num(212), Num(1), Num(0), Num(0)}, wallId},
        {"collision_line", {Num(50), Num(204), Num(150), Num(204), Num(1), Num(0), Num(0)}, wallId},
        {"collision_line", {Num(150), Num(204), Num(50), Num(204), Num(1), Num(0), Num(0)}, wallId},
        {"collision_line", {Num(50), Num(190), Num(150), Num(199), Num(1), Num(0), Num(0)}, -4},
        {"collision_point", {Num(134), Num(4), TilemapRef(), Num(1), Num(0)}, TilemapNamed()},
        {"collision_point", {Num(144), Num(4), TilemapRef(), Num(1), Num(0)}, -4},
        {"collision_rectangle", {Num(141), Num(2), Num(146), Num(6), TilemapRef(), Num(1), Num(0)}, -4},
        {"collision_rectangle", {Num(141), Num(2), Num(146), Num(6), TilemapRef(), Num(0), Num(0)}, TilemapNamed()},
        {"collision_circle", {Num(136), Num(8), Num(3), Array({Num(1), TilemapRef()}), Num(1), Num(0)}, TilemapNamed()},
        {"collision_line", {Num(120), Num(8), Num(160), Num(8), TilemapRef(), Num(1), Num(0)}, TilemapNamed()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.builtin, c.args), c.expected) << c.builtin << " " << c.args[0].real << "," << c.args[1].real;
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("collision_circle", {Num(0), Num(0), Num(1), Ref(REFTYPE_SPRITE, 0), Num(0), Num(0)});
              }),
              "Collision test being called with handle that isn't a tilemap, instance or object 16777217\n");
}

TEST_F(CollisionQueries, ScanningAFewInstancesFindsWhatTheTreeFinds)
{
    // Enough instances of another object to make the trees deeper than one level.
    const int32_t firstFiller = Make(400, 400, 0)->id;
    for (int k = 1; k < 60; ++k) Make(float(400 + 10 * (k % 10)), float(400 + 10 * (k / 10)), 0);
    Collision_PrepareObject(-3, nullptr);
    ASSERT_GT(Collision_GetTree(0)->root->level, 0);
    EXPECT_EQ(Collision_PrepareObject(2, nullptr), 2);
    EXPECT_EQ(Call("collision_rectangle", {Num(0), Num(90), Num(20), Num(110), Num(2), Num(0), Num(0)}),
              double(rockAt->id));
    EXPECT_EQ(Call("collision_line", {Num(4), Num(50), Num(4), Num(150), Num(2), Num(0), Num(0)}), double(rockAt->id));
    EXPECT_EQ(Call("collision_rectangle", {Num(395), Num(395), Num(401), Num(401), Num(0), Num(0), Num(0)}),
              double(firstFiller));
}

TEST_F(CollisionQueries, Distances)
{
    CInstance* touching = Make(8, 0, 2); // shares player's right edge
    EXPECT_EQ(Call("distance_to_object", {Num(touching->id)}), 0);
    EXPECT_EQ(Call("distance_to_object", {Num(1)}), std::sqrt(92.0f * 92.0f + 192.0f * 192.0f));
    EXPECT_EQ(Call("distance_to_point", {Num(4), Num(4)}), 0);
    EXPECT_EQ(Call("distance_to_point", {Num(20), Num(4)}), 12);
    EXPECT_EQ(Call("distance_to_object", {Num(-1)}), 1000000);
    // The only live instance left.
    touching->Deactivate();
    wallAt->Deactivate();
    rockAt->Deactivate();
    EXPECT_EQ(Call("distance_to_object", {Num(-3)}), 1000000);
    RValue self = TestValue_NewStruct();
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Value("distance_to_point", {Num(0), Num(0)}, AsSelf(self.obj));
              }),
              "distance_to_point() can only be called from an instance\n");
}

TEST_F(CollisionQueries, MoveAndCollideSlidesAndReportsWhatItMet)
{
    auto handles = [&](RValue r) {
        std::vector<double> out;
        for (int32_t k = 0; r.Kind() == VALUE_ARRAY && k < r.arr->Length(); ++k)
            out.push_back(CollisionQueriesNamed(*r.arr->ElementAt(k)));
        RValue_Free(&r);
        return out;
    };
    // Free path: the whole way.
    EXPECT_TRUE(handles(Value("move_and_collide", {Num(20), Num(10), Num(1), Num(4), Num(0)}, player)).empty());
    EXPECT_FLOAT_EQ(player->x, 20);
    EXPECT_FLOAT_EQ(player->y, 10);
    // Target -4 and no motion: nothing.
    EXPECT_TRUE(handles(Value("move_and_collide", {Num(5), Num(5), Num(-4), Num(4), Num(0)}, player)).empty());
    EXPECT_FLOAT_EQ(player->x, 20);
    EXPECT_TRUE(handles(Value("move_and_collide", {Num(0), Num(0), Num(1), Num(4), Num(0)}, player)).empty());
    // Straight into the wall's left side: it slides off over the top, the wall met once.
    player->SetPosition(80, 200);
    const std::vector<double> met =
        handles(Value("move_and_collide", {Num(40), Num(0), Num(1), Num(4), Num(0)}, player));
    EXPECT_EQ(met, std::vector<double>{double(wallAt->id)});
    EXPECT_GT(player->x, 90);
    EXPECT_LT(player->y, 200);
    EXPECT_FALSE(Instance_PlaceMeeting(player, 1, player->x, player->y));
    // Already overlapping: only that handle, and no move.
    player->SetPosition(98, 200);
    EXPECT_EQ(handles(Value("move_and_collide", {Num(10), Num(0), Num(1), Num(4), Num(0)}, player)),
              std::vector<double>{double(wallAt->id)});
    EXPECT_EQ(player->x, 98);
    // Diagonally along the wall's top edge, with a horizontal limit of 8.
    player->SetPosition(90, 190);
    handles(Value("move_and_collide",
                  {Num(30), Num(10), Num(1), Num(4), Num(0), Num(0), Num(8), TestValue_Kind(VALUE_UNDEFINED)}, player));
    EXPECT_LE(player->x, 98);
    EXPECT_FALSE(Instance_PlaceMeeting(player, 1, player->x, player->y));
}

} // namespace
