// The grid operations and the ds_grid builtins.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/ds_grid.h"
#include "data/ds_grid_builtins.h"
#include "engine/data/ds_fixture.h"
#include "platform/console.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "support/builtin_call.h"

namespace {

std::string g_console;

class DsGrid : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        g_console.clear();
        Console_SetCallback([](const char* text) { g_console += text; });
    }
    void TearDown() override
    {
        DS_GridSwitch(true);
        Console_SetCallback(nullptr);
        DsTest::TearDown();
    }
    static RValue Call(const char* name, std::vector<RValue> args)
    {
        return TestBuiltins_CallTakingStrings(DsGrid_AddFunctions, name, std::move(args));
    }
    static RValue Str(const char* text) { return TestValue_String(text); }
    static RValue NewGrid(int w, int h) { return Call("ds_grid_create", {Num(w), Num(h)}); }
    static CDS_Grid* Grid(const RValue& handle)
    {
        return static_cast<CDS_Grid*>(DS_GetTable(DS_TYPE_GRID)->At(RefPayload_Index(handle.bits)));
    }
    static double At(const RValue& grid, int x, int y) { return Grid(grid)->Cell(x, y)->real; }
    // The grid keeps its own copy of the value.
    static void Put(const RValue& grid, int x, int y, RValue v)
    {
        Grid(grid)->Store(x, y, &v);
        RValue_FreeIfOwned(&v);
    }
    static std::string Text(const RValue& v) { return RValue_StringText(&v); }
};

TEST_F(DsGrid, CreateSizesAndRefusesNegatives)
{
    RValue g = NewGrid(3, 2);
    EXPECT_EQ(RefPayload_Type(g.bits), REFTYPE_DS_GRID);
    Put(g, 2, 1, Num(7));
    EXPECT_EQ(Grid(g)->cells[5].real, 7.0) << "cell (2, 1) is index 5";
    EXPECT_EQ(Call("ds_grid_width", {g}).real, 3.0);
    EXPECT_EQ(Call("ds_grid_height", {g}).real, 2.0);
    RValue empty = NewGrid(0, 5);
    EXPECT_EQ(Grid(empty)->cells, nullptr);
    EXPECT_EQ(Call("ds_grid_height", {empty}).real, 5.0);
    EXPECT_NE(ScriptTest_RaisedBy([&] { NewGrid(-1, 5); }).find("ds_grid_create :: invalid ds_grid size (-1, 5)"),
              std::string::npos);
}

TEST_F(DsGrid, SizesWhoseCellsCannotBeHadAreRefused)
{
    // 10^10 cells: refused with the size error, no grid made, the process goes on.
    EXPECT_NE(ScriptTest_RaisedBy([&] {
                  NewGrid(100000, 100000);
              }).find("ds_grid_create :: invalid ds_grid size (100000, 100000)"),
              std::string::npos);
    EXPECT_EQ(DS_GetTable(DS_TYPE_GRID)->At(0), nullptr);
    RValue g = NewGrid(2, 1);
    Put(g, 1, 0, Num(4));
    Call("ds_grid_resize", {g, Num(100000), Num(100000)});
    EXPECT_EQ(Grid(g)->width, 2) << "a resize that cannot be had keeps the grid";
    EXPECT_EQ(At(g, 1, 0), 4.0);
}

TEST_F(DsGrid, GetAndSetGuardTheirCells)
{
    RValue g = NewGrid(2, 2);
    EXPECT_EQ(Call("ds_grid_set_post", {g, Num(1), Num(1), Num(9)}).real, 0.0) << "the previous value";
    EXPECT_EQ(Call("ds_grid_get", {g, Num(1), Num(1)}).real, 9.0);
    EXPECT_EQ(Call("ds_grid_set_pre", {g, Num(0), Num(1), Num(4)}).real, 4.0);
    for (auto [x, y] : {std::pair{2, 0}, std::pair{-1, 0}}) {
        g_console.clear();
        EXPECT_EQ(Call("ds_grid_get", {g, Num(x), Num(y)}).Kind(), VALUE_UNDEFINED);
        EXPECT_NE(g_console.find("index out of bounds reading"), std::string::npos) << g_console;
        Call("ds_grid_set", {g, Num(x), Num(y), Num(1)});
        EXPECT_NE(g_console.find("Grid 0, index out of bounds writing [" + std::to_string(x) + ",0] - size is [2,2]"),
                  std::string::npos)
            << g_console;
    }
    RValue out;
    RValue_InitUndefined(&out);
    g_console.clear();
    DS_GridGet(&out, 0, -1, 0);
    EXPECT_EQ(out.Kind(), VALUE_UNDEFINED);
    EXPECT_NE(g_console.find("reading [-1,0]"), std::string::npos);
    RValue five = Num(5);
    DS_GridSet(0, 0, 0, &five);
    DS_GridGet(&out, 0, 0, 0);
    EXPECT_EQ(out.real, 5.0);
    EXPECT_NE(ScriptTest_RaisedBy([&] { DS_GridGet(&out, 7, 0, 0); }).find("Data structure with index does not exist."),
              std::string::npos);
}

TEST_F(DsGrid, ReleaseModeSwapsToUnguardedFormsThatStillStayInside)
{
    RValue g = NewGrid(2, 2);
    auto native = [](const char* name) { return g_BuiltinTable[Function_FindBuiltin(name)].function; };
    const BuiltinFunction guardedGet = native("ds_grid_get");
    DS_GridSwitch(false);
    EXPECT_NE(native("ds_grid_get"), guardedGet);
    g_console.clear();
    RValue result;
    RValue_InitUndefined(&result);
    RValue getArgs[3] = {g, Num(5), Num(0)};
    native("ds_grid_get")(result, nullptr, nullptr, 3, getArgs);
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    RValue setArgs[4] = {g, Num(1), Num(0), Num(3)};
    native("ds_grid_set")(result, nullptr, nullptr, 4, setArgs);
    EXPECT_EQ(At(g, 1, 0), 3.0);
    setArgs[1] = Num(9);
    native("ds_grid_set")(result, nullptr, nullptr, 4, setArgs);
    EXPECT_EQ(g_console, "") << "no warnings while checking is off";
    DS_GridSwitch(true);
    EXPECT_EQ(native("ds_grid_get"), guardedGet);
}

TEST_F(DsGrid, CellOpsAddJoinStringsAndMultiplyNumbers)
{
    RValue g = NewGrid(3, 1);
    Put(g, 0, 0, Str("ab"));
    Put(g, 1, 0, Str("ab"));
    Put(g, 2, 0, Num(2));
    Call("ds_grid_add", {g, Num(0), Num(0), Str("cd")});
    Call("ds_grid_add", {g, Num(1), Num(0), Num(1)});
    Call("ds_grid_add", {g, Num(2), Num(0), TestValue_Bool(true)});
    EXPECT_EQ(Text(*Grid(g)->Cell(0, 0)), "abcd");
    EXPECT_EQ(Text(*Grid(g)->Cell(1, 0)), "ab");
    EXPECT_EQ(At(g, 2, 0), 3.0);
    Call("ds_grid_multiply", {g, Num(2), Num(0), Num(4)});
    Call("ds_grid_multiply", {g, Num(1), Num(0), Num(4)});
    EXPECT_EQ(At(g, 2, 0), 12.0);
    EXPECT_EQ(Text(*Grid(g)->Cell(1, 0)), "ab");
    Call("ds_grid_add", {g, Num(3), Num(0), Num(1)});
    EXPECT_NE(g_console.find("Grid 0, index out of bounds writing [3,0] - size is [3,1]"), std::string::npos);
}

TEST_F(DsGrid, RegionCornersInAnyOrderAreClipped)
{
    RValue g = NewGrid(4, 4);
    Call("ds_grid_add_region", {g, Num(5), Num(5), Num(-3), Num(1), Num(1)});
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) EXPECT_EQ(At(g, x, y), y >= 1 ? 1.0 : 0.0) << x << "," << y;
    Call("ds_grid_set_region", {g, Num(1e12), Num(0), Num(-1e12), Num(0), Num(2)});
    EXPECT_EQ(At(g, 3, 0), 2.0);
}

TEST_F(DsGrid, DisksCoverCellsWithinTheRadius)
{
    RValue g = NewGrid(4, 4);
    Call("ds_grid_set_disk", {g, Num(1), Num(1), Num(0), Num(5)});
    EXPECT_EQ(Call("ds_grid_get_sum", {g, Num(0), Num(0), Num(3), Num(3)}).real, 5.0);
    EXPECT_EQ(At(g, 1, 1), 5.0);
    Call("ds_grid_clear", {g, Num(0)});
    Call("ds_grid_set_disk", {g, Num(1.5), Num(1.5), Num(0.5), Num(5)});
    EXPECT_EQ(Call("ds_grid_get_sum", {g, Num(0), Num(0), Num(3), Num(3)}).real, 0.0);
    Call("ds_grid_set_disk", {g, Num(0), Num(0), Num(1), Num(1)});
    EXPECT_EQ(Call("ds_grid_get_disk_sum", {g, Num(0), Num(0), Num(1)}).real, 3.0) << "(0,0), (1,0), (0,1)";
    Call("ds_grid_set_disk", {g, Num(std::nan("")), Num(0), Num(1e300), Num(9)});
    EXPECT_EQ(Call("ds_grid_get_max", {g, Num(0), Num(0), Num(3), Num(3)}).real, 1.0) << "no cell for a NaN centre";
}

TEST_F(DsGrid, GridRegionCopiesInsideOneGridWithoutSmearing)
{
    RValue g = NewGrid(4, 1);
    for (int x = 0; x < 4; ++x) Put(g, x, 0, Num(x + 1));
    Call("ds_grid_set_grid_region", {g, g, Num(0), Num(0), Num(2), Num(0), Num(1), Num(0)});
    EXPECT_EQ((std::vector<double>{At(g, 0, 0), At(g, 1, 0), At(g, 2, 0), At(g, 3, 0)}),
              (std::vector<double>{1, 1, 2, 3}));
    Call("ds_grid_set_grid_region", {g, g, Num(1), Num(0), Num(3), Num(0), Num(0), Num(0)});
    EXPECT_EQ((std::vector<double>{At(g, 0, 0), At(g, 1, 0), At(g, 2, 0), At(g, 3, 0)}),
              (std::vector<double>{1, 2, 3, 3}));
    RValue small = NewGrid(2, 2);
    Call("ds_grid_add_grid_region", {small, g, Num(0), Num(0), Num(3), Num(0), Num(-1), Num(1)});
    EXPECT_EQ(At(small, 0, 1), 2.0) << "a negative xpos skips source columns";
    EXPECT_EQ(At(small, 1, 1), 3.0);
    EXPECT_EQ(At(small, 0, 0), 0.0);
}

TEST_F(DsGrid, MaxMinKeepTheFirstAndWarnOnceOnMixedKinds)
{
    RValue g = NewGrid(3, 1);
    Put(g, 0, 0, Num(1));
    Put(g, 1, 0, Num(3));
    Put(g, 2, 0, Num(3));
    EXPECT_EQ(Call("ds_grid_get_max", {g, Num(0), Num(0), Num(2), Num(0)}).real, 3.0);
    EXPECT_EQ(Call("ds_grid_get_min", {g, Num(2), Num(0), Num(0), Num(0)}).real, 1.0);
    EXPECT_EQ(g_console, "");
    Put(g, 0, 0, Str("a"));
    Put(g, 1, 0, Num(5));
    Put(g, 2, 0, Str("b"));
    RValue max = Call("ds_grid_get_max", {g, Num(0), Num(0), Num(2), Num(0)});
    RValue_FreeIfOwned(&max);
    EXPECT_EQ(g_console, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
    EXPECT_EQ(Call("ds_grid_get_max", {g, Num(9), Num(9), Num(9), Num(9)}).Kind(), VALUE_UNDEFINED)
        << "an empty region leaves the result";
}

TEST_F(DsGrid, SumsAndMeans)
{
    RValue g = NewGrid(3, 1);
    Put(g, 0, 0, Num(2));
    Put(g, 1, 0, Str("x"));
    Put(g, 2, 0, Num(4));
    EXPECT_EQ(Call("ds_grid_get_disk_mean", {g, Num(1), Num(0), Num(1)}).real, 3.0) << "strings skipped";
    EXPECT_FALSE(ScriptTest_RaisedBy([&] { Call("ds_grid_get_mean", {g, Num(0), Num(0), Num(2), Num(0)}); }).empty());
    Put(g, 1, 0, Num(3));
    EXPECT_EQ(Call("ds_grid_get_mean", {g, Num(0), Num(0), Num(2), Num(0)}).real, 3.0);
    EXPECT_EQ(Call("ds_grid_get_sum", {g, Num(0), Num(0), Num(2), Num(0)}).real, 9.0);
}

TEST_F(DsGrid, SearchesReportTheFirstCellInColumnOrder)
{
    RValue g = NewGrid(3, 3);
    Put(g, 2, 0, Num(7));
    Put(g, 1, 2, Num(7));
    struct Case {
        const char* name;
        double expected;
    };
    for (auto [name, expected] :
         {Case{"ds_grid_value_exists", 1}, Case{"ds_grid_value_x", 1}, Case{"ds_grid_value_y", 2}})
        EXPECT_EQ(Call(name, {g, Num(0), Num(0), Num(2), Num(2), Num(7)}).real, expected) << name;
    EXPECT_EQ(Call("ds_grid_value_x", {g, Num(0), Num(0), Num(2), Num(2), Num(8)}).real, -1.0);
    EXPECT_EQ(Call("ds_grid_value_exists", {g, Num(0), Num(0), Num(2), Num(2), Num(8)}).real, 0.0);
    EXPECT_EQ(Call("ds_grid_value_disk_y", {g, Num(2), Num(0), Num(1), Num(7)}).real, 0.0);
    EXPECT_EQ(Call("ds_grid_value_disk_x", {g, Num(2), Num(0), Num(1), Num(8)}).real, -1.0);
}

TEST_F(DsGrid, ResizeKeepsTheOverlap)
{
    RValue g = NewGrid(2, 2);
    Put(g, 0, 0, Num(1));
    Put(g, 1, 0, Num(2));
    Put(g, 0, 1, Num(3));
    Call("ds_grid_resize", {g, Num(3), Num(1)});
    EXPECT_EQ(Grid(g)->width, 3);
    EXPECT_EQ((std::vector<double>{At(g, 0, 0), At(g, 1, 0), At(g, 2, 0)}), (std::vector<double>{1, 2, 0}));
}

TEST_F(DsGrid, SortMovesWholeRowsAndRefusesColumnsOutside)
{
    RValue g = NewGrid(2, 3);
    const double keys[] = {3, 1, 2};
    for (int y = 0; y < 3; ++y) {
        Put(g, 0, y, Num(keys[y]));
        Put(g, 1, y, Num(10 * keys[y]));
    }
    for (double column : {5.0, -1.0}) {
        Call("ds_grid_sort", {g, Num(column), TestValue_Bool(true)});
        EXPECT_EQ(At(g, 0, 0), 3.0) << column;
    }
    Call("ds_grid_sort", {g, Num(0), TestValue_Bool(true)});
    EXPECT_EQ((std::vector<double>{At(g, 0, 0), At(g, 0, 1), At(g, 0, 2)}), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ((std::vector<double>{At(g, 1, 0), At(g, 1, 1), At(g, 1, 2)}), (std::vector<double>{10, 20, 30}));
    Call("ds_grid_sort", {g, Num(1), TestValue_Bool(false)});
    EXPECT_EQ(At(g, 0, 0), 3.0);
}

TEST_F(DsGrid, ShuffleKeepsEveryValue)
{
    RValue g = NewGrid(3, 3);
    for (int i = 0; i < 9; ++i) Put(g, i % 3, i / 3, Num(i));
    Call("ds_grid_shuffle", {g});
    EXPECT_EQ(Call("ds_grid_get_sum", {g, Num(0), Num(0), Num(2), Num(2)}).real, 36.0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Call("ds_grid_value_exists", {g, Num(0), Num(0), Num(2), Num(2), Num(i)}).real, 1.0) << i;
}

TEST_F(DsGrid, CopySelfCopyAndDestroy)
{
    RValue a = NewGrid(2, 1), b = NewGrid(5, 5);
    Put(a, 1, 0, Str("v"));
    Call("ds_grid_copy", {b, a});
    EXPECT_EQ(Grid(b)->width, 2);
    EXPECT_EQ(Text(*Grid(b)->Cell(1, 0)), "v");
    Call("ds_grid_copy", {a, a});
    EXPECT_EQ(Text(*Grid(a)->Cell(1, 0)), "v") << "a self-copy keeps the grid";
    Call("ds_grid_destroy", {a});
    EXPECT_EQ(Grid(a), nullptr);
    EXPECT_NE(ScriptTest_RaisedBy([&] { Call("ds_grid_destroy", {a}); }).find("invalid reference to (ds_grid)"),
              std::string::npos);
}

TEST_F(DsGrid, StoringAStructMakesTheProxyOnce)
{
    RValue g = NewGrid(2, 1);
    RValue s = TestValue_NewStruct();
    Call("ds_grid_set", {g, Num(0), Num(0), s});
    DS_GCProxy* proxy = Grid(g)->proxy;
    ASSERT_NE(proxy, nullptr);
    Call("ds_grid_set", {g, Num(1), Num(0), s});
    EXPECT_EQ(Grid(g)->proxy, proxy);
    RValue_Free(&s);
}

} // namespace
