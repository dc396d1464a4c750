// Language objects, string groups and the library's start-up, driven through
// the functions the Loc_Stuff global script registered.
#include <gtest/gtest.h>

#include "loc_test_support.h"
#include "support/capture_stdout.h"

namespace {
using namespace loctest;

int ListSize(const Value& list) { return Game_Builtin("ds_list_size", {list}).Int(); }
Value ListAt(const Value& list, int i) { return Game_Builtin("ds_list_find_value", {list, i}); }
bool MapExists(const Value& map) { return bool(Game_Builtin("ds_exists", {map, 1})); }

Value NewLang() { return New("cmn_loc_lang"); }

TEST(LocStartUp, GlobalsHoldTheirStartValues)
{
    ASSERT_TRUE(RunBooted([] {
        const Value current = Game_Global("cmn_loc_current");
        ASSERT_EQ(current.Kind(), VALUE_OBJECT);
        EXPECT_EQ(ListSize(Member(current, "group_list")), 0);
        EXPECT_TRUE(Member(current, "name").IsUndefined());
        EXPECT_EQ(Text(Game_Global("cmn_loc_debug_format")), "{0}>{1}");
        EXPECT_FALSE(bool(Game_Global("cmn_loc_debug_mode")));
        for (const char* buffer :
             {"cmn_loc_lang___print_buf", "cmn_loc_format_parse_reader", "cmn_loc_group_format_buf",
              "cmn_loc_plural_reader", "cmn_loc_ini_buffer", "cmn_loc_lp_api_map"})
            EXPECT_EQ(Game_Global(buffer).Real(), -1) << buffer;
        EXPECT_EQ(Describe(Game_Call("cmn_loc_csv_get_state")), "[true, '', false, undefined]");
        EXPECT_EQ(Text(Member(Game_Global("mt_cmn_loc_lp_api"), "name")), "cmn_loc_lp_api");
        EXPECT_EQ(Member(Game_Global("mt_cmn_loc_std_class"), "index").Real(), -1);

        // The warning hook is the default printer: one console line per warning.
        CapturedStdOut out;
        CallValue(Game_Global("cmn_loc_on_warn"), {"bad rule"});
        EXPECT_EQ(out.Text(), "[CmnLoc][WARN] bad rule\n");
    }));
}

TEST(LocStartUp, ByteClassTables)
{
    ASSERT_TRUE(RunBooted([] {
        const Value space = Game_Global("cmn_loc_ord_is_space_lut");
        const Value start = Game_Global("cmn_loc_ord_is_ident_start_lut");
        const Value ident = Game_Global("cmn_loc_ord_is_ident_lut");
        for (const Value* table : {&space, &start, &ident}) ASSERT_EQ(Length(*table), 256);
        for (int b = 0; b < 256; ++b) {
            const bool isSpace = b == 9 || b == 10 || b == 13 || b == 32;
            const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_';
            const bool digit = b >= '0' && b <= '9';
            EXPECT_EQ(bool(Element(space, b)), isSpace) << b;
            EXPECT_EQ(bool(Element(start, b)), letter) << b;
            EXPECT_EQ(bool(Element(ident, b)), letter || digit) << b;
        }

        // Both ends included, written into the caller's array.
        const Value lut = Game_Builtin("array_create", {10, false});
        Game_Call("cmn_loc_reader_lut_set_range", {lut, 5, 5, true});
        Game_Call("cmn_loc_reader_lut_set_range", {lut, 7, 6, true});
        EXPECT_EQ(Describe(lut), "[false, false, false, false, false, true, false, false, false, false]");
    }));
}

TEST(LocGroups, GetFuncMakesAGroupOnceAndHandsOutTheSameFunction)
{
    ASSERT_TRUE(RunBooted([] {
        const Value current = Game_Global("cmn_loc_current");
        Game_Call("cmn_loc_get_group", {"Common"});
        const Value first = Game_Call("cmn_loc_get_func", {"Weapons"});
        const Value second = Game_Call("cmn_loc_get_func", {"Weapons"});
        EXPECT_EQ(first.raw.obj, second.raw.obj);
        const Value list = Member(current, "group_list");
        ASSERT_EQ(ListSize(list), 2);
        const Value weapons = ListAt(list, 1);
        EXPECT_EQ(Text(Member(weapons, "name")), "Weapons");
        EXPECT_EQ(Game_Builtin("ds_map_find_value", {Member(current, "group_map"), "Weapons"}).raw.obj,
                  weapons.raw.obj);
        EXPECT_TRUE(bool(Member(weapons, "owns_map")));
        EXPECT_EQ(Game_Builtin("ds_map_size", {Member(weapons, "map")}).Int(), 0);
        EXPECT_EQ(Member(weapons, "func").raw.obj, first.raw.obj);
        // get_group on the language resolves the same way.
        EXPECT_EQ(CallMethod(current, "get_group", {"Weapons"}).raw.obj, weapons.raw.obj);
    }));
}

TEST(LocGroups, OwnershipOfMapsAndDestroy)
{
    ASSERT_TRUE(RunBooted([] {
        // A given map, handle 0 included, is not owned: destroy leaves it alone.
        const Value zero = Member(Game_Global("cmn_loc_current"), "plural_rules"); // the first map made
        ASSERT_EQ(zero.Real(), 0);
        const Value borrowed = New("cmn_loc_group", {"A", zero});
        EXPECT_FALSE(bool(Member(borrowed, "owns_map")));
        const Value borrowedCache = Member(borrowed, "format_cache");
        CallMethod(borrowed, "destroy");
        EXPECT_TRUE(MapExists(zero));
        EXPECT_FALSE(MapExists(borrowedCache));
        EXPECT_EQ(Member(borrowed, "map").Real(), 0);
        EXPECT_EQ(Member(borrowed, "format_cache").Real(), -1);

        const Value owning = New("cmn_loc_group", {"B"});
        const Value ownMap = Member(owning, "map");
        CallMethod(owning, "destroy");
        EXPECT_FALSE(MapExists(ownMap));
        EXPECT_EQ(Member(owning, "map").Real(), -1);
        EXPECT_EQ(Member(owning, "format_cache").Real(), -1);

        // A language frees its structures, its owned maps, and destroys each group once.
        const Value lang = NewLang();
        const Value decoded = Game_Builtin("ds_map_create");
        Game_Builtin("ds_list_add", {Member(lang, "owned_maps"), decoded});
        const Value g1 = CallMethod(lang, "get_group", {"G1"});
        const Value g2 = New("cmn_loc_group", {"G2", decoded});
        EXPECT_TRUE(bool(CallMethod(lang, "add_group", {g2})));
        const Value g1Map = Member(g1, "map");
        const Value structures[] = {Member(lang, "group_map"), Member(lang, "plural_rules")};
        CallMethod(lang, "destroy");
        EXPECT_FALSE(MapExists(decoded));
        EXPECT_FALSE(MapExists(g1Map));
        for (const Value& m : structures) EXPECT_FALSE(MapExists(m));
        EXPECT_FALSE(bool(Game_Builtin("ds_exists", {Member(lang, "group_list"), 2})));
        EXPECT_EQ(Member(g2, "format_cache").Real(), -1);
    }));
}

TEST(LocGroups, AddGroupRefusesATakenName)
{
    ASSERT_TRUE(RunBooted([] {
        const Value lang = NewLang();
        const Value a = New("cmn_loc_group", {"A"});
        const Value other = New("cmn_loc_group", {"A"});
        EXPECT_TRUE(bool(CallMethod(lang, "add_group", {a})));
        EXPECT_FALSE(bool(CallMethod(lang, "add_group", {other})));
        EXPECT_EQ(ListSize(Member(lang, "group_list")), 1);
        EXPECT_EQ(CallMethod(lang, "get_group", {"A"}).raw.obj, a.raw.obj);
    }));
}

TEST(LocGroups, PrintDumpsEachGroupAndReusesItsBuffer)
{
    ASSERT_TRUE(RunBooted([] {
        const Value lang = NewLang();
        EXPECT_EQ(Text(CallMethod(lang, "print")), "");
        const Value a = CallMethod(lang, "get_group", {"A"});
        CallMethod(a, "set", {"k", "a long text to fill the shared buffer well past the next dump"});
        CallMethod(lang, "get_group", {"B"});
        const std::string aJson = Text(Game_Builtin("json_encode", {Member(a, "map")}));
        EXPECT_EQ(Text(CallMethod(lang, "print")), "A: " + aJson + "\nB: {}\n");

        const Value small = NewLang();
        CallMethod(CallMethod(small, "get_group", {"C"}), "set", {"x", "y"});
        EXPECT_EQ(Text(CallMethod(small, "print")), "C: {\"x\":\"y\"}\n");
    }));
}

} // namespace
