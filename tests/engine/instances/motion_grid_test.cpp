// Motion grids (cell and rectangle edits, instances on the grid, the route
// search and its path) and the step planners with their builtins.
#include <vector>

#include "data/ds_grid.h"
#include "data/ds_grid_builtins.h"
#include "data/ds_handles.h"
#include "graphics/sprites.h"
#include "instance_world.h"
#include "instances/collision_tree.h"
#include "instances/motion_grid.h"
#include "instances/path.h"
#include "instances/paths.h"
#include "script/conversions.h"
#include "support/builtin_call.h"

namespace {

RValue MotionGridNum(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}

struct Point {
    float x, y;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

std::vector<Point> PointsOf(const CPath* path)
{
    std::vector<Point> out;
    for (int32_t k = 0; k < path->GetPointCount(); ++k) out.push_back({path->GetPoint(k).x, path->GetPoint(k).y});
    return out;
}

class MotionPlanning : public InstanceWorld {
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
        Object(0);
        Object(1);
        MotionPlan_PotentialSettings(30, 10, 3, true);
        path = Path_Create();
    }
    void TearDown() override
    {
        MotionGrid_FreeAll();
        Path_FreeAll();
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
    RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        return TestBuiltins_Call(MotionPlan_AddFunctions, name, args, self);
    }
    // Every cell of the grid, row by row.
    std::vector<int32_t> Cells(int32_t grid)
    {
        std::vector<int32_t> out;
        const CGrid* g = MotionGrid_Data(grid);
        for (int32_t y = 0; y < g->rows; ++y)
            for (int32_t x = 0; x < g->columns; ++x) out.push_back(MotionGrid_GetCell(grid, x, y));
        return out;
    }

    CSprite sprite;
    CSprite* items[1] = {};
    int32_t savedCount = 0;
    CSprite** savedItems = nullptr;
    int32_t path = -1;
};

TEST_F(MotionPlanning, StraightRouteRunsThroughTheCellCentresAndLeavesOnlyFreeOrBlockedCells)
{
    const int32_t g = MotionGrid_Create(0, 0, 10, 10, 10, 10);
    MotionGrid_AddCell(g, 5, 5);
    ASSERT_TRUE(MotionGrid_FindPath(g, Path_Data(path), 5, 5, 95, 5, false));
    std::vector<Point> expected{{5, 5}};
    for (int k = 1; k <= 8; ++k) expected.push_back({float(k * 10 + 5), 5});
    expected.push_back({95, 5});
    EXPECT_EQ(PointsOf(Path_Data(path)), expected);
    EXPECT_FALSE(Path_Data(path)->GetClosed());
    EXPECT_EQ(Path_Data(path)->GetKind(), CPath::STRAIGHT);
    for (int32_t v : Cells(g)) EXPECT_TRUE(v == 0 || v == -1) << v;
    EXPECT_EQ(MotionGrid_GetCell(g, 5, 5), -1);
    // The same cell for start and goal: the start point, then the goal point.
    ASSERT_TRUE(MotionGrid_FindPath(g, Path_Data(path), 1, 1, 8, 8, true));
    EXPECT_EQ(PointsOf(Path_Data(path)), (std::vector<Point>{{1, 1}, {8, 8}}));
}

TEST_F(MotionPlanning, DiagonalRoutesNeverSqueezeBetweenBlockedCells)
{
    const int32_t g = MotionGrid_Create(0, 0, 10, 10, 10, 10);
    ASSERT_TRUE(MotionGrid_FindPath(g, Path_Data(path), 5, 5, 35, 35, true));
    EXPECT_EQ(PointsOf(Path_Data(path)), (std::vector<Point>{{5, 5}, {15, 15}, {25, 25}, {35, 35}}));
    MotionGrid_AddCell(g, 1, 0);
    MotionGrid_AddCell(g, 0, 1);
    EXPECT_FALSE(MotionGrid_FindPath(g, Path_Data(path), 5, 5, 15, 15, true));
    // A wall with one gap: the route goes through it.
    MotionGrid_ClearAll(g);
    MotionGrid_AddRectangle(g, 30, 0, 30, 80);
    ASSERT_TRUE(MotionGrid_FindPath(g, Path_Data(path), 5, 5, 55, 5, true));
    bool throughGap = false;
    for (const Point& p : PointsOf(Path_Data(path))) throughGap |= p.x == 35 && p.y == 95;
    EXPECT_TRUE(throughGap);
}

TEST_F(MotionPlanning, FailedSearchesLeaveThePathAlone)
{
    const int32_t g = MotionGrid_Create(0, 0, 4, 4, 10, 10);
    Path_Data(path)->AddPoint(1, 2, 100);
    MotionGrid_AddCell(g, 3, 3);
    const struct {
        int32_t xs, ys, xg, yg;
    } cases[] = {
        {5, 5, 35, 35}, // goal blocked
        {35, 35, 5, 5}, // start blocked
        {5, 5, 45, 5},  // goal outside
        {5, 5, 5, -15}, // goal more than a cell above
    };
    for (const auto& k : cases) EXPECT_FALSE(MotionGrid_FindPath(g, Path_Data(path), k.xs, k.ys, k.xg, k.yg, true));
    MotionGrid_AddRectangle(g, 20, 0, 20, 40); // walls the goal side off
    EXPECT_FALSE(MotionGrid_FindPath(g, Path_Data(path), 5, 5, 35, 5, true));
    EXPECT_EQ(PointsOf(Path_Data(path)), (std::vector<Point>{{1, 2}}));
    EXPECT_FALSE(MotionGrid_FindPath(g + 1, Path_Data(path), 5, 5, 15, 5, true)); // no such grid
}

TEST_F(MotionPlanning, RectanglesTakeInTheCellBeyondABoundaryAndInstancesShrinkByAMargin)
{
    const int32_t g = MotionGrid_Create(0, 0, 4, 2, 10, 10);
    MotionGrid_AddRectangle(g, 25, 15, 0, 0); // corners in any order; 25 lies in column 2
    EXPECT_EQ(Cells(g), (std::vector<int32_t>{-1, -1, -1, 0, -1, -1, -1, 0}));
    MotionGrid_ClearRectangle(g, 10, 0, 10, 0); // a boundary point: column 1 only
    EXPECT_EQ(Cells(g), (std::vector<int32_t>{-1, 0, -1, 0, -1, -1, -1, 0}));
    MotionGrid_AddRectangle(g, -100, -100, -50, -50); // wholly outside: nothing
    EXPECT_EQ(Cells(g), (std::vector<int32_t>{-1, 0, -1, 0, -1, -1, -1, 0}));
    MotionGrid_ClearAll(g);
    // A box of exactly one cell (10..20) blocks that cell only.
    Boxed(0, 10, 0);
    RValue r = Call("mp_grid_add_instances", {MotionGridNum(g), MotionGridNum(0), MotionGridNum(0)});
    EXPECT_EQ(Cells(g), (std::vector<int32_t>{0, -1, 0, 0, 0, 0, 0, 0}));
    // A box (29.5..39.5) that reaches into column 2 only past its last tested pixel.
    MotionGrid_ClearAll(g);
    CInstance* edge = Boxed(1, 29.5f, 0);
    MotionGrid_AddInstance(g, edge, true);
    EXPECT_EQ(Cells(g), (std::vector<int32_t>{0, 0, 0, -1, 0, 0, 0, 0}));
    r = Call("mp_grid_add_instances", {MotionGridNum(g), MotionGridNum(1), MotionGridNum(0)});
    EXPECT_EQ(Cells(g), (std::vector<int32_t>{0, 0, -1, -1, 0, 0, 0, 0}));
    // Deactivated instances are not added.
    edge->Deactivate();
    MotionGrid_ClearAll(g);
    r = Call("mp_grid_add_instances", {MotionGridNum(g), MotionGridNum(1), MotionGridNum(0)});
    EXPECT_EQ(Cells(g), std::vector<int32_t>(8, 0));
}

TEST_F(MotionPlanning, GridBuiltinsCheckThePathAndTruncateCoordinates)
{
    RValue g = Call("mp_grid_create", {MotionGridNum(0), MotionGridNum(0), MotionGridNum(5), MotionGridNum(1),
                                       MotionGridNum(10), MotionGridNum(10)});
    EXPECT_EQ(g.real, 0);
    {
        ErrorProbeScope probe;
        RValue r = Call("mp_grid_path", {g, MotionGridNum(999), MotionGridNum(5), MotionGridNum(5), MotionGridNum(45),
                                         MotionGridNum(5), MotionGridNum(0)});
        EXPECT_TRUE(probe.Failed());
        EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    }
    RValue r = Call("mp_grid_path", {g, MotionGridNum(path), MotionGridNum(5.9), MotionGridNum(5.9),
                                     MotionGridNum(45.7), MotionGridNum(5), MotionGridNum(0)});
    EXPECT_EQ(r.real, 1);
    EXPECT_EQ(PointsOf(Path_Data(path)).front(), (Point{5, 5}));
    EXPECT_EQ(PointsOf(Path_Data(path)).back(), (Point{45, 5}));
    Call("mp_grid_add_cell", {g, MotionGridNum(4), MotionGridNum(0)});
    EXPECT_EQ(Call("mp_grid_get_cell", {g, MotionGridNum(4), MotionGridNum(0)}).real, -1);
    EXPECT_EQ(Call("mp_grid_get_cell", {g, MotionGridNum(5), MotionGridNum(0)}).real, -1); // out of range
    EXPECT_EQ(Call("mp_grid_path", {g, MotionGridNum(path), MotionGridNum(5), MotionGridNum(5), MotionGridNum(45),
                                    MotionGridNum(5), MotionGridNum(0)})
                  .real,
              0);
    Call("mp_grid_destroy", {g});
    EXPECT_EQ(MotionGrid_Data(0), nullptr);
    EXPECT_EQ(Call("mp_grid_create", {MotionGridNum(0), MotionGridNum(0), MotionGridNum(1), MotionGridNum(1),
                                      MotionGridNum(1), MotionGridNum(1)})
                  .real,
              0); // slot reused
    // A grid without cells is never written.
    const int32_t empty = MotionGrid_Create(0, 0, 0, 5, 10, 10);
    MotionGrid_AddRectangle(empty, 0, 0, 100, 100);
    EXPECT_EQ(MotionGrid_GetCell(empty, 0, 0), -1);
    EXPECT_FALSE(MotionGrid_FindPath(empty, Path_Data(path), 0, 0, 0, 0, false));
}

TEST_F(MotionPlanning, DataGridConversionsCheckSizesAndCopyCells)
{
    const int32_t g = MotionGrid_Create(0, 0, 3, 2, 10, 10);
    MotionGrid_AddCell(g, 2, 1);
    RValue dsGrid;
    RValue_InitUndefined(&dsGrid);
    DS_GridCreate(&dsGrid, 3, 2);
    const int32_t ds = RefPayload_Index(dsGrid.bits);
    MotionGrid_ToDataGrid(g, ds);
    RValue cell;
    RValue_InitUndefined(&cell);
    DS_GridGet(&cell, ds, 2, 1);
    EXPECT_EQ(RValue_ToReal(&cell), -1);
    RValue one = MotionGridNum(1);
    DS_GridSet(ds, 0, 0, &one);
    RValue zero = MotionGridNum(0);
    DS_GridSet(ds, 2, 1, &zero);
    MotionGrid_FromDataGrid(ds, g, nullptr, nullptr, nullptr);
    EXPECT_EQ(MotionGrid_GetCell(g, 0, 0), -1);
    EXPECT_EQ(MotionGrid_GetCell(g, 2, 1), 0);
    const int32_t wrongSize = MotionGrid_Create(0, 0, 2, 2, 10, 10);
    EXPECT_THROW(MotionGrid_FromDataGrid(ds, wrongSize, nullptr, nullptr, nullptr), DVKRSException);
    EXPECT_THROW(MotionGrid_ToDataGrid(g, ds + 100), DVKRSException);
    EXPECT_EQ(MotionGrid_GetCell(g, 0, 0), -1);
    RValue done = TestBuiltins_Call(DsGrid_AddFunctions, "ds_grid_destroy", {dsGrid});
    RValue_FreeIfOwned(&done);
}

TEST_F(MotionPlanning, LinearStepStopsAtObstaclesAndReachesOnlyAFreeGoal)
{
    CInstance* me = Boxed(0, 0, 0);
    Boxed(1, 30, 0); // non-solid wall at 30..40
    const struct {
        const char* name;
        double x, step, target;
        bool reached;
        float endX;
    } cases[] = {
        {"mp_linear_step", 16, 4, 0, false, 4},         // free: one step of 4
        {"mp_linear_step", 5, 6, 0, true, 5},           // within reach and free
        {"mp_linear_step", 25, 30, 1, false, 0},        // goal within reach but met with check-all: no move
        {"mp_linear_step", 25, 30, 0, true, 25},        // only solid instances count: the wall is not one
        {"mp_linear_step_object", 25, 30, 0, true, 25}, // object 0 (itself) only
        {"mp_linear_step_object", 25, 30, 1, false, 0}, // the wall's object
    };
    for (const auto& k : cases) {
        me->SetPosition(0, 0);
        RValue r =
            Call(k.name, {MotionGridNum(k.x), MotionGridNum(0), MotionGridNum(k.step), MotionGridNum(k.target)}, me);
        EXPECT_EQ(r.real, k.reached ? 1 : 0) << k.name << " " << k.x << " " << k.target;
        EXPECT_EQ(me->x, k.endX) << k.name << " " << k.x << " " << k.target;
    }
    me->SetPosition(0, 0);
    me->SetDirection(90);
    EXPECT_TRUE(me->LinearStep(0, 0, 4, -3, true)); // already there
    EXPECT_EQ(me->direction, 90);
}

TEST_F(MotionPlanning, LinearPathRecordsTheWalkAndPutsTheInstanceBack)
{
    CInstance* me = Boxed(0, 0, 0);
    me->SetDirection(45);
    RValue r = Call("mp_linear_path",
                    {MotionGridNum(path), MotionGridNum(10), MotionGridNum(0), MotionGridNum(4), MotionGridNum(1)}, me);
    EXPECT_EQ(r.real, 1);
    EXPECT_EQ(PointsOf(Path_Data(path)), (std::vector<Point>{{0, 0}, {4, 0}, {8, 0}, {10, 0}}));
    EXPECT_EQ(me->x, 0);
    EXPECT_EQ(me->direction, 45);
    Boxed(1, 20, 0);
    r = Call("mp_linear_path_object",
             {MotionGridNum(path), MotionGridNum(40), MotionGridNum(0), MotionGridNum(4), MotionGridNum(1)}, me);
    EXPECT_EQ(r.real, 0);
    EXPECT_EQ(PointsOf(Path_Data(path)).back(), (Point{8, 0})); // the last free spot before the wall
    EXPECT_FALSE(me->LinearPath(Path_Data(path), 40, 0, 0, -3, true));
}

TEST_F(MotionPlanning, PotentialPlannerTurnsWithinTheMaximumRotation)
{
    Call("mp_potential_settings", {MotionGridNum(0), MotionGridNum(0), MotionGridNum(0), MotionGridNum(0)});
    const PotentialSettings& s = MotionPlan_GetPotentialSettings();
    EXPECT_EQ(s.maxRotation, 1);
    EXPECT_EQ(s.rotationStep, 1);
    EXPECT_EQ(s.lookAhead, 1);
    EXPECT_FALSE(s.rotateOnSpot);
    MotionPlan_PotentialSettings(30, 10, 3, true);

    CInstance* me = Boxed(0, 0, 0);
    EXPECT_EQ(
        Call("mp_potential_step", {MotionGridNum(100), MotionGridNum(0), MotionGridNum(4), MotionGridNum(1)}, me).real,
        0);
    EXPECT_EQ(me->x, 4); // a free field: straight at the goal
    me->SetPosition(0, 0);
    Boxed(1, 14, 0); // right ahead: every direction within 30 degrees meets it
    EXPECT_EQ(
        Call("mp_potential_step", {MotionGridNum(100), MotionGridNum(0), MotionGridNum(4), MotionGridNum(1)}, me).real,
        0);
    EXPECT_EQ(me->x, 0);
    EXPECT_EQ(me->direction, 30); // turned on the spot
    EXPECT_EQ(
        Call("mp_potential_step", {MotionGridNum(100), MotionGridNum(0), MotionGridNum(4), MotionGridNum(1)}, me).real,
        0);
    EXPECT_NE(me->y, 0); // now it can step aside
    EXPECT_LE(me->direction, 60);

    EXPECT_EQ(Call("mp_potential_path",
                   {MotionGridNum(path), MotionGridNum(100), MotionGridNum(0), MotionGridNum(4), MotionGridNum(0.5),
                    MotionGridNum(1)},
                   me)
                  .real,
              0);
    const float x = me->x, y = me->y;
    EXPECT_EQ(Call("mp_potential_path",
                   {MotionGridNum(path), MotionGridNum(x), MotionGridNum(200), MotionGridNum(4), MotionGridNum(4),
                    MotionGridNum(1)},
                   me)
                  .real,
              1);
    EXPECT_EQ(PointsOf(Path_Data(path)).back(), (Point{x, 200}));
    EXPECT_EQ(me->x, x);
    EXPECT_EQ(me->y, y);
}

TEST_F(MotionPlanning, DirectionPointsRightAtZeroAndUpAtNinety)
{
    const struct {
        float dx, dy, expected;
    } cases[] = {{1, 0, 0}, {0, -1, 90}, {-1, 0, 180}, {0, 1, 270}, {0, 0, 0}, {1, -1, 45}};
    for (const auto& k : cases) EXPECT_NEAR(MotionPlan_Direction(0, 0, k.dx, k.dy), k.expected, 1e-4) << k.dx << k.dy;
}

} // namespace
