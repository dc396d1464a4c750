// Text lookups: stored text, default text or key; formatting with arguments;
// the per-group cache of parsed texts; the debug label; and a lookup function
// kept across a language switch.
#include <gtest/gtest.h>

#include "loc_test_support.h"

namespace {
using namespace loctest;

Value Current() { return Game_Global("cmn_loc_current"); }
Value Group(const char* name) { return Game_Call("cmn_loc_get_group", {name}); }
int CacheSize(const Value& group) { return Game_Builtin("ds_map_size", {Member(group, "format_cache")}).Int(); }

TEST(LocLookup, CommonLockedAnswersStoredDefaultKeyAndDebugLabel)
{
    ASSERT_TRUE(RunBooted([] {
        const Value get = Game_Call("cmn_loc_get_func", {"Common"});
        EXPECT_EQ(Text(CallValue(get, {"locked", "LOCKED"})), "LOCKED");
        EXPECT_EQ(Text(CallValue(get, {"locked"})), "locked");
        CallMethod(Group("Common"), "set", {"locked", "GESPERRT"});
        EXPECT_EQ(Text(CallValue(Game_Call("cmn_loc_get_func", {"Common"}), {"locked", "LOCKED"})), "GESPERRT");

        Game_SetGlobal("cmn_loc_debug_mode", true);
        EXPECT_EQ(Text(CallValue(get, {"locked", "LOCKED"})), "Common>locked");
        EXPECT_EQ(Text(CallValue(get, {"locked", "LOCKED", 1, 2})), "Common>locked");
        EXPECT_EQ(Text(Game_Call("cmn_loc_string", {"Names", "k", "D", 3})), "Names>k");
        EXPECT_EQ(Text(CallMethod(Group("Common"), "get_ext", {"locked", "L", Array({1})})), "Common>locked");
        EXPECT_EQ(Game_Call("cmn_loc_debug_start").Kind(), VALUE_UNDEFINED);
        Game_SetGlobal("cmn_loc_debug_mode", false);
        EXPECT_EQ(Text(CallValue(get, {"locked", "LOCKED"})), "GESPERRT");
    }));
}

TEST(LocLookup, FormattedOutputs)
{
    ASSERT_TRUE(RunBooted([] {
        const Value group = Group("Quests");
        CallMethod(group, "set", {"hello", "Hello {0}"});
        const struct {
            const char* key;
            Value defaultText;
            std::vector<Value> args;
            const char* out;
        } cases[] = {
            {"hello", "unused", {}, "Hello {0}"},
            {"hello", "unused", {"Ann"}, "Hello Ann"},
            {"k", Value(), {5}, "k"},
            {"k", "{0} of {1}", {3, 2.5}, "3 of 2.50"},
            {"k", "{0} and {1}", {"a"}, "a and {1}"},
            {"k", "{0} {99} {12}", {"x"}, "x {99} {12}"},
            {"k", "{0, select, m {he} f {she} other {they}}", {"x"}, "they"},
            {"k", "<{0, select, m {he} f {she}}>", {"x"}, "<>"},
            {"k", "{0, plural, one {# item} other {# items}}", {3}, "3 items"},
            {"k", "{0, plural, other {# of {1}}}", {4, "them"}, "4 of them"},
            {"k", "{0, select, x {-} other {{1}}}", {"y"}, "{1}"},
            {"k", "caf\xC3\xA9 {0}", {"\xE2\x82\xAC"}, "caf\xC3\xA9 \xE2\x82\xAC"},
        };
        for (const auto& c : cases) {
            std::vector<Value> args{c.key, c.defaultText};
            args.insert(args.end(), c.args.begin(), c.args.end());
            EXPECT_EQ(Text(CallValue(Member(group, "func"), args)), c.out) << c.key << " " << Describe(c.defaultText);
        }
        // A numbered key matches the value; a block whose argument is missing reads 0.
        const Value get = Member(group, "func");
        EXPECT_EQ(Text(CallValue(get, {"k", "{1, plural, =0 {none} other {some}}", 7})), "none");
        EXPECT_EQ(Text(CallValue(get, {"k", "{0, select, m {he} f {she} other {they}}", "f"})), "she");
        // Default texts are judged by the fallback rules: 1 is "one".
        EXPECT_EQ(Text(CallValue(get, {"k", "{0, plural, one {# item} other {# items}}", 1})), "1 item");
        // The language's own text uses its own (empty) rules: 1 is not "one" there.
        CallMethod(group, "set", {"items", "{0, plural, one {# item} other {# items}}"});
        EXPECT_EQ(Text(CallValue(get, {"items", "", 1})), "1 items");
    }));
}

TEST(LocLookup, ParsedTextsAreCachedPerGroupByText)
{
    ASSERT_TRUE(RunBooted([] {
        const Value a = Group("A"), b = Group("B");
        CallMethod(a, "set", {"k1", "{0}!"});
        CallMethod(a, "set", {"k2", "{0}!"});
        CallMethod(b, "set", {"k1", "{0}!"});
        EXPECT_EQ(Text(CallMethod(a, "get", {"k1", "", 1})), "1!");
        EXPECT_EQ(Text(CallMethod(a, "get", {"k2", "", 2})), "2!");
        EXPECT_EQ(Text(CallMethod(b, "get", {"k1", "", 3})), "3!");
        EXPECT_EQ(CacheSize(a), 1);
        EXPECT_EQ(CacheSize(b), 1);
        // A missing key's default text is parsed once; no arguments parse nothing.
        CallMethod(a, "get", {"gone", "{0}?", 1});
        CallMethod(a, "get", {"gone", "{0}?", 2});
        CallMethod(a, "get", {"plain", "no args {0}"});
        EXPECT_EQ(CacheSize(a), 2);
        // A replaced text is a new cache key.
        CallMethod(a, "set", {"k1", "{0}?!"});
        EXPECT_EQ(Text(CallMethod(a, "get", {"k1", "", 4})), "4?!");
        EXPECT_EQ(CacheSize(a), 3);
    }));
}

TEST(LocLookup, FreeFunctionsAndArrayArguments)
{
    ASSERT_TRUE(RunBooted([] {
        EXPECT_EQ(Text(Game_Call("cmn_loc_string", {"NewGroup", "k", "D"})), "D");
        const Value list = Member(Current(), "group_list");
        ASSERT_EQ(Game_Builtin("ds_list_size", {list}).Int(), 1);
        const Value made = Game_Builtin("ds_list_find_value", {list, 0});
        EXPECT_EQ(Text(Member(made, "name")), "NewGroup");
        EXPECT_EQ(Group("NewGroup").raw.obj, made.raw.obj);
        EXPECT_EQ(Text(Game_Call("cmn_loc_string", {made, "k", "{0}+{1}", 1, 2})), "1+2");

        const Value ab = Array({"a", "b"});
        EXPECT_EQ(Text(CallMethod(made, "get_ext", {"k", "{0}{1}", ab})), "ab");
        EXPECT_EQ(Text(CallMethod(made, "get_ext", {"k", "{0}{1}", ab, 1})), "a{1}");
        EXPECT_EQ(Text(CallMethod(made, "get_ext", {"k", "{0}{1}", "not an array"})), "{0}{1}");
        EXPECT_EQ(Text(Game_Call("cmn_loc_string_ext", {"NewGroup", "k", "{1}{0}", ab})), "ba");
    }));
}

TEST(LocLookup, DebugFormatWithArguments)
{
    ASSERT_TRUE(RunBooted([] {
        Game_SetGlobal("cmn_loc_debug_mode", true);
        Game_SetGlobal("cmn_loc_debug_format", "{1}@{0}: {2}|{3}|{0, select, other {x}}|{ 1}");
        const Value get = Game_Call("cmn_loc_get_func", {"UI"});
        EXPECT_EQ(Text(CallValue(get, {"k", "D", "a\"b", 5})), "k@UI: \"a\\\"b\", \"5\"|||{ 1}");
        EXPECT_EQ(Text(CallValue(get, {"k", "D"})), "k@UI: |||{ 1}");
        const Value seq = Game_Global("cmn_loc_debug_last_seq");

        // A changed format is parsed again; the same text again is not.
        Game_SetGlobal("cmn_loc_debug_format", "[{0}]");
        EXPECT_EQ(Text(CallValue(get, {"k", "D", 1})), "[UI]");
        Game_SetGlobal("cmn_loc_debug_format", "[{0}]");
        const Value reparsed = Game_Global("cmn_loc_debug_last_seq");
        CallValue(get, {"k", "D"});
        EXPECT_EQ(Game_Global("cmn_loc_debug_last_seq").raw.obj, reparsed.raw.obj);
        EXPECT_NE(reparsed.raw.obj, seq.raw.obj);
    }));
}

// A lookup function kept from before a language switch answers from the
// current language, never from the destroyed language's maps, whose handles
// new maps may take over.
TEST(LocLookup, FunctionKeptAcrossALanguageSwitchReadsTheCurrentLanguage)
{
    ASSERT_TRUE(RunBooted([] {
        const Value old = Current();
        const Value decoded = Game_Builtin("ds_map_create");
        Game_Builtin("ds_map_set", {decoded, "locked", "ALT"});
        Game_Builtin("ds_list_add", {Member(old, "owned_maps"), decoded});
        const Value borrowed = New("cmn_loc_group", {"Common", decoded});
        ASSERT_TRUE(bool(CallMethod(old, "add_group", {borrowed})));
        const Value keptBorrowed = Member(borrowed, "func");
        CallMethod(Group("Names"), "set", {"locked", "ALT"});
        const Value keptOwned = Game_Call("cmn_loc_get_func", {"Names"});

        const Value fresh = New("cmn_loc_lang");
        CallMethod(CallMethod(fresh, "get_group", {"Common"}), "set", {"locked", "NEU"});
        Game_SetGlobal("cmn_loc_current", fresh);
        CallMethod(old, "destroy");
        // New maps take over the freed handles and hold the same key.
        for (int i = 0; i < 12; ++i) Game_Builtin("ds_map_set", {Game_Builtin("ds_map_create"), "locked", "STALE {0}"});

        EXPECT_EQ(Text(CallValue(keptBorrowed, {"locked", "LOCKED"})), "NEU");
        EXPECT_EQ(Text(CallValue(keptBorrowed, {"locked", "LOCKED", 1})), "NEU");
        EXPECT_EQ(Text(CallValue(keptOwned, {"locked", "LOCKED"})), "LOCKED");
        EXPECT_EQ(Text(CallValue(keptOwned, {"locked", "L{0}", 2})), "L2");
    }));
}

} // namespace
