// Paths: the computed polyline, lookups and transforms, the path builtins,
// the PATH chunk, and instances following a path with each end action.
#include <gtest/gtest.h>

#include <cmath>

#include "gamedata_writer.h"
#include "gamedata_writer_paths.h"
#include "script/chunk_reader.h"
#include "host/command_line.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "instance_world.h"
#include "instances/paths.h"
#include "instances/world.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

RValue PathNum(double d) { return TestValue_Real(d); }

RValue PathRef(int32_t index)
{
    RValue r;
    RValue_InitRef(&r, REFTYPE_PATH, uint32_t(index));
    return r;
}

double Call(const char* name, std::vector<RValue> args)
{
    RValue r = TestBuiltins_Call(Path_AddFunctions, name, std::move(args));
    const double value = r.Kind() == VALUE_REF    ? double(RefPayload_Index(r.bits))
                         : r.Kind() == VALUE_REAL ? r.real
                                                  : -999;
    RValue_Free(&r);
    return value;
}

class Paths : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        Path_FreeAll();
    }
    void TearDown() override
    {
        Path_FreeAll();
        // The path builtins leave the registry, so a later start-up registers every table anew.
        Function_FreeTable();
        Function_ClearNames();
    }

    // A path of the given points, each of speed 100.
    int32_t Make(std::initializer_list<std::pair<float, float>> points, bool closed, int32_t kind = 0)
    {
        const int32_t index = Path_Create();
        CPath* p = Path_Data(index);
        p->SetClosed(closed);
        p->SetKind(kind);
        for (const auto& [x, y] : points) p->AddPoint(x, y, 100);
        return index;
    }
};

TEST_F(Paths, NewPathIsClosedStraightPrecisionFourAndOnePointClosesOnItself)
{
    RValue ref = TestBuiltins_Call(Path_AddFunctions, "path_add", {});
    ASSERT_EQ(ref.Kind(), VALUE_REF);
    EXPECT_EQ(RefPayload_Type(ref.bits), REFTYPE_PATH);
    const int32_t p = RefPayload_Index(ref.bits);
    EXPECT_EQ(Call("path_get_kind", {PathRef(p)}), 0);
    EXPECT_EQ(Call("path_get_closed", {PathRef(p)}), 1);
    EXPECT_EQ(Call("path_get_precision", {PathRef(p)}), 4);
    Call("path_add_point", {PathRef(p), PathNum(5), PathNum(6), PathNum(100)});
    EXPECT_EQ(Path_Data(p)->ComputedPoints().size(), 2u);
    EXPECT_EQ(Call("path_get_length", {PathRef(p)}), 0);
    EXPECT_STREQ(Path_GetName(p), "__newpath0");
}

TEST_F(Paths, ClosedSquareLookupsAndClampedFractions)
{
    const int32_t p = Make({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    EXPECT_FLOAT_EQ(Call("path_get_length", {PathRef(p)}), 400);
    struct Case {
        double fraction, x, y;
    } cases[] = {{0.5, 100, 100}, {0.125, 50, 0}, {-1, 0, 0}, {2, 0, 0}, {0.875, 0, 50}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Call("path_get_x", {PathRef(p), PathNum(c.fraction)}), c.x) << c.fraction;
        EXPECT_FLOAT_EQ(Call("path_get_y", {PathRef(p), PathNum(c.fraction)}), c.y) << c.fraction;
    }
    const int32_t open = Make({{0, 0}, {10, 0}}, false);
    EXPECT_FLOAT_EQ(Call("path_get_x", {PathRef(open), PathNum(7)}), 10);
}

TEST_F(Paths, SmoothOpenPathsStartAndEndOnTheirEndPoints)
{
    const int32_t two = Make({{0, 0}, {100, 0}}, false, 1);
    const auto& segment = Path_Data(two)->ComputedPoints();
    ASSERT_EQ(segment.size(), 2u);
    EXPECT_FLOAT_EQ(Path_Data(two)->GetLength(), 100);

    const int32_t three = Make({{0, 0}, {100, 0}, {100, 100}}, false, 1);
    const auto& curve = Path_Data(three)->ComputedPoints();
    ASSERT_GT(curve.size(), 3u);
    EXPECT_EQ(curve.front().x, 0);
    EXPECT_EQ(curve.back().y, 100);
    // The middle of the piece (S + 2H + E) / 4 with S (50, 0), H (100, 0), E (100, 50).
    bool hasMidpoint = false;
    for (const PathComputedPoint& c : curve) hasMidpoint = hasMidpoint || (c.x == 87.5f && c.y == 12.5f);
    EXPECT_TRUE(hasMidpoint);
    for (size_t k = 1; k < curve.size(); ++k) EXPECT_GE(curve[k].distance, curve[k - 1].distance);
}

TEST_F(Paths, ClosedSmoothPathOfPrecisionZeroHoldsNoPointsAndAnswersTheEmptyPoint)
{
    const int32_t p = Make({{0, 0}, {100, 0}, {100, 100}}, true, 1);
    Call("path_set_precision", {PathRef(p), PathNum(0)});
    EXPECT_TRUE(Path_Data(p)->ComputedPoints().empty());
    EXPECT_EQ(Call("path_get_length", {PathRef(p)}), 0);
    EXPECT_EQ(Call("path_get_speed", {PathRef(p), PathNum(0.5)}), 100);
}

TEST_F(Paths, SettersClampAndInsertionBounds)
{
    const int32_t p = Make({{0, 0}, {10, 0}}, false);
    struct Case {
        const char* name;
        double given;
        const char* getter;
        double stored;
    } cases[] = {{"path_set_precision", 12, "path_get_precision", 8},
                 {"path_set_precision", -3, "path_get_precision", 0},
                 {"path_set_kind", 5, "path_get_kind", 0},
                 {"path_set_kind", -1, "path_get_kind", 0},
                 {"path_set_kind", 1, "path_get_kind", 1}};
    for (const Case& c : cases) {
        Call(c.name, {PathRef(p), PathNum(c.given)});
        EXPECT_EQ(Call(c.getter, {PathRef(p)}), c.stored) << c.name << " " << c.given;
    }
    Call("path_insert_point", {PathRef(p), PathNum(2), PathNum(20), PathNum(0), PathNum(100)});
    EXPECT_EQ(Call("path_get_number", {PathRef(p)}), 3);
    Call("path_insert_point", {PathRef(p), PathNum(4), PathNum(30), PathNum(0), PathNum(100)});
    EXPECT_EQ(Call("path_get_number", {PathRef(p)}), 3);
    EXPECT_EQ(Call("path_get_point_x", {PathRef(p), PathNum(2)}), 20);
    EXPECT_EQ(Call("path_get_point_speed", {PathRef(p), PathNum(9)}), 1); // the constant point
    Call("path_delete_point", {PathRef(p), PathNum(0)});
    EXPECT_EQ(Call("path_get_point_x", {PathRef(p), PathNum(0)}), 10);
}

TEST_F(Paths, DeleteDuplicateAssignAndMissingPaths)
{
    const int32_t a = Make({{0, 0}, {10, 0}}, false);
    EXPECT_EQ(Call("path_delete", {PathRef(a)}), 1);
    EXPECT_EQ(Call("path_exists", {PathRef(a)}), 0);
    EXPECT_EQ(Call("path_get_length", {PathRef(a)}), -1);
    EXPECT_EQ(Call("path_get_closed", {PathRef(a)}), 0);
    RValue name = TestBuiltins_Call(Path_AddFunctions, "path_get_name", {PathRef(a)});
    EXPECT_STREQ(RValue_StringText(&name), "<undefined>");
    RValue_Free(&name);
    const int32_t b = Make({{0, 0}, {0, 20}}, false);
    EXPECT_GT(b, a);

    RValue dup = TestBuiltins_Call(Path_AddFunctions, "path_duplicate", {PathRef(b)});
    EXPECT_EQ(dup.Kind(), VALUE_REAL);
    EXPECT_FLOAT_EQ(Call("path_get_length", {PathRef(int32_t(dup.real))}), 20);

    // Assigning into the deleted slot brings it back as a copy.
    Call("path_assign", {PathRef(a), PathRef(b)});
    EXPECT_EQ(Call("path_exists", {PathRef(a)}), 1);
    EXPECT_FLOAT_EQ(Call("path_get_length", {PathRef(a)}), 20);

    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {"path_assign", {PathRef(b), PathRef(b)}, "ERROR: Can not assign a path to itself!"},
        {"path_delete", {PathRef(99)}, "argument 1 invalid reference to (path) - requested 99 max is 3"},
        {"path_append", {PathRef(b), PathRef(int32_t(dup.real) + 0)}, ""},
    };
    for (Case& c : cases) {
        const std::string raised = ScriptTest_RaisedBy([&] { Call(c.name, c.args); });
        if (*c.message) {
            EXPECT_NE(raised.find(c.message), std::string::npos) << c.name << ": " << raised;
        }
    }
    Path_Delete(int32_t(dup.real));
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("path_append", {PathRef(b), PathRef(int32_t(dup.real))});
              }),
              "Appending a non-existing path.");
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Call("path_duplicate", {PathRef(int32_t(dup.real))}); }),
              "Trying to duplicate non-existing path.");
}

TEST_F(Paths, TransformsAboutTheCentre)
{
    const int32_t p = Make({{0, 0}, {100, 0}}, false);
    Call("path_rotate", {PathRef(p), PathNum(90)});
    const CPath* path = Path_Data(p);
    EXPECT_NEAR(path->GetPoint(0).x, 50, 1e-3);
    EXPECT_NEAR(path->GetPoint(0).y, 50, 1e-3);
    EXPECT_NEAR(path->GetPoint(1).x, 50, 1e-3);
    EXPECT_NEAR(path->GetPoint(1).y, -50, 1e-3);
    for (int k = 0; k < 4; ++k) Call("path_rotate", {PathRef(p), PathNum(360)});
    EXPECT_NEAR(path->GetPoint(1).y, -50, 1e-2);

    const int32_t q = Make({{0, 0}, {10, 20}, {30, 0}}, false);
    Call("path_mirror", {PathRef(q)});
    EXPECT_FLOAT_EQ(Path_Data(q)->GetPoint(0).x, 30);
    Call("path_flip", {PathRef(q)});
    EXPECT_FLOAT_EQ(Path_Data(q)->GetPoint(1).y, 0);
    Call("path_rescale", {PathRef(q), PathNum(2), PathNum(1)});
    EXPECT_FLOAT_EQ(Path_Data(q)->GetPoint(0).x, 45);
    Call("path_shift", {PathRef(q), PathNum(5), PathNum(1)});
    Call("path_reverse", {PathRef(q)});
    EXPECT_FLOAT_EQ(Path_Data(q)->GetPoint(0).x, -10);
    EXPECT_FLOAT_EQ(Path_Data(q)->GetPoint(2).x, 50);
}

TEST_F(Paths, DrawStripStopsOneSegmentShortAndShortPathsDrawNothing)
{
    std::vector<PathComputedPoint> strip;
    Path_Data(Make({{0, 0}, {1, 0}}, true))->DrawStrip(0, 0, true, strip);
    EXPECT_TRUE(strip.empty()); // length 2: 0.5 rounds to 0
    Path_Data(Make({{0, 0}, {2, 0}}, false))->DrawStrip(0, 0, true, strip);
    EXPECT_TRUE(strip.empty());
    Path_Data(Make({{10, 10}, {50, 10}}, false))->DrawStrip(0, 0, false, strip);
    ASSERT_EQ(strip.size(), 10u);
    EXPECT_FLOAT_EQ(strip.front().x, 0);
    EXPECT_NEAR(strip.back().x, 36, 1e-3);
}

void NoBuiltins() {}

TEST_F(Paths, ChunkLoadsNamesKindsAndEmptySlots)
{
    GameData_Free();
    GameHeader_Reset();
    g_RunnerOptions = RunnerOptions{};
    GameData_SetBuiltinRegistration(NoBuiltins);
    GameDataWriter w;
    WriteHeader(w, HeaderDesc{});
    WritePaths(w, {{true, "pth_walk", 1, true, 3, {{0, 0, 100}, {64, 0, 50}, {64, 64, 100}}},
                   {false, "", 0, false, 4, {}},
                   {true, "pth_line", 0, false, 4, {{0, 0, 100}, {0, 30, 100}}}});
    std::vector<uint8_t> file = w.Build();
    ASSERT_TRUE(GameData_ProcessChunks(file.data(), uint32_t(file.size())));
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_EQ(Path_CountLive(), 2);
    EXPECT_EQ(Path_FindByName("pth_line"), 2);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_EQ(Path_Data(0)->GetKind(), 1);
    EXPECT_EQ(Path_Data(0)->GetPrecision(), 3);
    EXPECT_EQ(Path_Data(0)->GetPoint(1).speed, 50);
    EXPECT_FLOAT_EQ(Path_Data(2)->GetLength(), 30);
    GameData_SetBuiltinRegistration(nullptr);
    GameData_Free();
}

class PathFollowing : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        Path_FreeAll();
        line = Path_Create();
        CPath* p = Path_Data(line);
        p->SetClosed(false);
        p->AddPoint(0, 0, 100);
        p->AddPoint(10, 0, 100);
    }
    void TearDown() override
    {
        Path_FreeAll();
        Function_FreeTable();
        Function_ClearNames();
        InstanceWorld::TearDown();
    }
    int32_t line = -1;
};

TEST_F(PathFollowing, MovesAlongThePathWithSpeedZeroAndDirectionAlongIt)
{
    CInstance* i = Spawn(Object(0)->index, 100, 100);
    RValue r = TestBuiltins_Call(PathFollow_AddFunctions, "path_start",
                                 {PathRef(line), PathNum(4), PathNum(0), PathNum(0)}, i);
    RValue_Free(&r);
    ASSERT_EQ(i->pathTimeline->pathIndex, line);
    EXPECT_TRUE(i->pathTimeline->pathStartX == 100); // relative: starts where it is
    EXPECT_FALSE(i->AdvancePath());
    EXPECT_FLOAT_EQ(i->x, 104);
    EXPECT_EQ(i->speed, 0);
    EXPECT_EQ(i->hspeed, 0);
    EXPECT_EQ(i->direction, 0);
    EXPECT_FALSE(i->AdvancePath());
    EXPECT_TRUE(i->AdvancePath()); // 12 > 10: it leaves at the end and stops
    EXPECT_FLOAT_EQ(i->x, 110);
    EXPECT_EQ(i->pathTimeline->pathIndex, -1);
    EXPECT_FALSE(i->AdvancePath());
}

TEST_F(PathFollowing, EndActionsTable)
{
    // Each case: end action, path speed, position before the step; then the
    // position, path speed, path index and start x after it.
    struct Case {
        int32_t action;
        float speed, before;
        float position, speedAfter;
        bool onPath;
        float startX;
    } cases[] = {
        {0, 4, 0.8f, 1, 4, false, 0},  {0, -4, 0.2f, 0, -4, false, 0}, {1, 4, 0.8f, 0, 4, true, 0},
        {1, -4, 0.2f, 1, -4, true, 0}, {2, 4, 0.8f, 0, 4, true, 10},   {2, -4, 0.2f, 1, -4, true, -10},
        {3, 4, 0.8f, 1, -4, true, 0},  {3, -4, 0.2f, 0, 4, true, 0},   {7, -4, 0.2f, 1, -4, false, 0},
    };
    for (const Case& c : cases) {
        CInstance* i = Spawn(Object(int32_t(&c - cases))->index);
        i->StartPath(line, c.speed, 1, 0, false, c.action);
        i->pathTimeline->pathPosition = c.before;
        EXPECT_TRUE(i->AdvancePath()) << c.action << " " << c.speed;
        EXPECT_FLOAT_EQ(i->pathTimeline->pathPosition, c.position) << c.action << " " << c.speed;
        EXPECT_FLOAT_EQ(i->pathTimeline->pathSpeed, c.speedAfter) << c.action;
        EXPECT_EQ(i->pathTimeline->pathIndex >= 0, c.onPath) << c.action;
        EXPECT_FLOAT_EQ(i->pathTimeline->pathStartX, c.startX) << c.action << " " << c.speed;
        EXPECT_FLOAT_EQ(i->x, c.position * 10 + c.startX) << c.action << " " << c.speed;
    }
}

TEST_F(PathFollowing, ScaleOrientationAndStoppedStarts)
{
    CInstance* i = Spawn(Object(0)->index);
    i->StartPath(line, 4, 2, 90, true, 0);
    i->AdvancePath(); // 4 units along a path twice as large, turned upwards
    EXPECT_NEAR(i->x, 0, 1e-4);
    EXPECT_NEAR(i->y, -4, 1e-4);

    Path_Data(line)->ChangePoint(0, 0, 0, 0);
    i->StartPath(line, 4, 1, 0, false, 0);
    EXPECT_TRUE(i->AdvancePath()); // a point speed of 0 holds it at the start
    EXPECT_TRUE(i->AdvancePath());
    EXPECT_EQ(i->pathTimeline->pathPosition, 0);

    i->StartPath(line, 4, -1, 0, false, 0);
    EXPECT_EQ(i->pathTimeline->pathIndex, -1);
    const int32_t empty = Path_Create();
    i->StartPath(empty, 4, 1, 0, false, 0);
    EXPECT_EQ(i->pathTimeline->pathIndex, -1);
}

TEST_F(PathFollowing, MotionStageRaisesEndOfPathOnce)
{
    int ended = 0;
    static int* counter;
    counter = &ended;
    CObjectDef* o = Object(0);
    On(o, EVENT_OTHER, EVENT_OTHER_END_OF_PATH, [](CInstance*, CInstance*) { ++*counter; });
    CInstance* i = Spawn(o->index);
    i->StartPath(line, 6, 1, 0, false, 0);
    for (int step = 0; step < 4; ++step) Instances_ApplyMotion(room);
    EXPECT_EQ(ended, 1);
    EXPECT_FLOAT_EQ(i->x, 10);
}

} // namespace
