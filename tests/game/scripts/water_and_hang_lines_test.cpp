// Water and hang-line questions over a stand-in of the world's tile query and
// of the hang-line controller's methods.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "game_boot.h"
#include "instances/instance.h"

namespace {

using krs::Value;

constexpr double kSolid = 6001, kHang = 6003, kWater = 6005;

// The tiles of the stand-in world, as (x, y, kind), and the queries it was asked.
std::set<std::tuple<double, double, double>> g_tiles;
std::vector<double> g_askedKinds;

void TileMeetingPoint(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_askedKinds.push_back(args[2].real);
    RValue_InitBool(&result, g_tiles.count({args[0].real, args[1].real, args[2].real}) > 0);
}

Value WaterAndHangLinesCreate(const char* object, double x = 0, double y = 0)
{
    return Game_Builtin("instance_create_depth", {x, y, 0, Game_Builtin("asset_get_index", {object})});
}
void WaterAndHangLinesSet(const Value& instance, const char* member, const Value& value)
{
    Game_Builtin("variable_instance_set", {instance, member, value});
}
// Calls a game function with an instance as self, as its own code would.
Value CallAs(const Value& instance, const char* function, const Value& x, const Value& y)
{
    krs::Frame frame("tile test", Instance_FindById(instance.Int()), Instance_FindById(instance.Int()));
    return krs::Script(Game_Script(function))(x, y);
}

TEST(WaterAndHangLines, WaterFromMovingWaterAboveTheCallerOrFromTheTiles)
{
    ASSERT_TRUE(Game_RunBooted([] {
        Game_SetGlobal("tile_meeting_point", Game_NativeMethod(TileMeetingPoint));
        g_tiles = {{10, 500, kWater}};
        const Value swimmer = WaterAndHangLinesCreate("Crab", 0, 50);
        // No moving water: the tiles alone answer.
        EXPECT_TRUE(bool(CallAs(swimmer, "isWater", 10, 500)));
        EXPECT_FALSE(bool(CallAs(swimmer, "isWater", 10, 400)));

        WaterAndHangLinesCreate("SpecialWaterAnimator", 0, 100);
        // Above the surface, the point below it: still the tiles (the caller's own y decides).
        EXPECT_FALSE(bool(CallAs(swimmer, "isWater", 10, 400)));
        WaterAndHangLinesSet(swimmer, "y", 150);
        g_askedKinds.clear();
        EXPECT_TRUE(bool(CallAs(swimmer, "isWater", 10, 0)));
        EXPECT_TRUE(g_askedKinds.empty()) << "below a surface no tile is asked";
    }));
}

TEST(WaterAndHangLines, AHangLineIsOnlyGrabbedWhereNoSolidTileCoversIt)
{
    ASSERT_TRUE(Game_RunBooted([] {
        Game_SetGlobal("tile_meeting_point", Game_NativeMethod(TileMeetingPoint));
        g_tiles = {{1, 1, kHang}, {2, 2, kHang}, {2, 2, kSolid}, {3, 3, kSolid}};
        struct Case {
            double x, y;
            bool grab;
            std::vector<double> asked;
        } cases[] = {
            {1, 1, true, {kHang, kSolid}},
            {2, 2, false, {kHang, kSolid}},
            {3, 3, false, {kHang}}, // no hang line: the solid query is not made
            {4, 4, false, {kHang}},
        };
        for (const Case& c : cases) {
            g_askedKinds.clear();
            EXPECT_EQ(bool(Game_Call("tile_meeting_point_hangline", {c.x, c.y})), c.grab) << c.x;
            EXPECT_EQ(g_askedKinds, c.asked) << c.x;
        }
    }));
}

// The controller's methods: a segment under every point with x >= 0, whose sag is x / 10.
std::vector<int32_t> g_askedControllers;
void SegmentUnder(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    g_askedControllers.push_back(self->id);
    if (args[0].real >= 0) RValue_InitReal(&result, 7);
}
void DipProfile(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(&result, args[0].real == 7 ? args[1].real / 10 : -1);
}

TEST(WaterAndHangLines, SagComesFromTheFirstControllersSegmentUnderThePoint)
{
    ASSERT_TRUE(Game_RunBooted([] {
        EXPECT_EQ(Game_Call("HangLineSagOffset", {30, 0}).Real(), 0); // no controller
        for (int i = 0; i < 2; ++i) {
            const Value c = WaterAndHangLinesCreate("HangLineController");
            WaterAndHangLinesSet(c, "segmentUnder", Game_NativeMethod(SegmentUnder));
            WaterAndHangLinesSet(c, "dipProfile", Game_NativeMethod(DipProfile));
        }
        g_askedControllers.clear();
        EXPECT_EQ(Game_Call("HangLineSagOffset", {30, 0}).Real(), 3);
        EXPECT_EQ(Game_Call("HangLineSagOffset", {-5, 0}).Real(), 0); // off every segment
        // Only the first in the engine's instance order is asked, each time.
        std::vector<int32_t> order;
        KRS_WITH(Game_Builtin("asset_get_index", {"HangLineController"}))
        order.push_back(AsInstance(AsObject(krs::CurrentFrame()->self))->id);
        ASSERT_EQ(order.size(), 2u);
        EXPECT_EQ(g_askedControllers, (std::vector<int32_t>{order[0], order[0]}));
    }));
}

} // namespace
