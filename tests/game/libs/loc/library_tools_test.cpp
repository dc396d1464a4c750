// The library's 0-based string functions, the CSV option state, file access,
// class records and the bound-argument tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include "loc_test_support.h"

namespace {
using namespace loctest;

TEST(LocStrings, ZeroBasedSearchSubstringAndTrim)
{
    ASSERT_TRUE(RunBooted([] {
        const Value none;
        const struct {
            const char* fn;
            std::vector<Value> args;
            const char* out;
        } cases[] = {
            {"cmn_loc_std_string_pos_ext", {"a=b", "="}, "1"},
            {"cmn_loc_std_string_pos_ext", {"abc", "x"}, "-1"},
            {"cmn_loc_std_string_pos_ext", {"abc", ""}, "0"},
            {"cmn_loc_std_string_pos_ext", {"abab", "b", 2}, "1"},
            {"cmn_loc_std_string_pos_ext", {"abab", "a", 2}, "2"},
            {"cmn_loc_std_string_pos_ext", {"abab", "a", -3}, "0"},
            {"cmn_loc_std_string_pos_ext", {"\xC3\xA9=x", "="}, "1"},
            {"cmn_loc_std_string_last_pos", {"a\"b\"", "\""}, "3"},
            {"cmn_loc_std_string_last_pos", {"abab", "a", 3}, "2"},
            {"cmn_loc_std_string_last_pos", {"abab", "a", 2}, "0"},
            {"cmn_loc_std_string_last_pos", {"abab", "a", 0}, "-1"},
            {"cmn_loc_std_string_last_pos", {"abab", "a", -1}, "-1"},
            {"cmn_loc_std_string_last_pos", {"abab", "a", 9}, "2"},
            {"cmn_loc_std_string_substring", {"abcdef", 2}, "'cdef'"},
            {"cmn_loc_std_string_substring", {"abcdef", 1, 3}, "'bc'"},
            {"cmn_loc_std_string_substring", {"abcdef", 3, 1}, "'bc'"},
            {"cmn_loc_std_string_substring", {"abcdef", -2, 2}, "'ab'"},
            {"cmn_loc_std_string_substring", {"abcdef", 2, 99}, "'cdef'"},
            {"cmn_loc_std_string_substring", {"abcdef", 6, 9}, "''"},
            {"cmn_loc_std_string_substring", {"abcdef", 0}, "'abcdef'"},
            {"cmn_loc_std_string_substring", {"abcdef", 9}, "''"},
            {"cmn_loc_std_string_substring", {"abcdef", 2, none}, "'cdef'"},
            {"cmn_loc_std_StringTools_rtrim", {" a \t\r\n"}, "' a'"},
            {"cmn_loc_std_StringTools_rtrim", {"a"}, "'a'"},
            {"cmn_loc_std_StringTools_trim", {"\v a b \f"}, "'a b'"},
            {"cmn_loc_std_StringTools_trim", {"   "}, "''"},
            {"cmn_loc_std_StringTools_trim", {""}, "''"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(Describe(Game_Call(c.fn, c.args)), c.out) << c.fn << " " << Describe(Array(c.args));
    }));
}

TEST(LocStrings, CsvStateSavesAndRestoresTheThreeOptions)
{
    ASSERT_TRUE(RunBooted([] {
        const Value saved = Game_Call("cmn_loc_csv_get_state");
        Game_Call("cmn_loc_csv_set_state", {Array({false, "_x", true})});
        EXPECT_EQ(Describe(Game_Call("cmn_loc_csv_get_state")), "[false, '_x', true, undefined]");
        Game_Call("cmn_loc_csv_set_state", {saved});
        const Value out = Array({1, 2, 3, 4, 5});
        EXPECT_EQ(Game_Call("cmn_loc_csv_get_state", {out}).raw.obj, out.raw.obj);
        EXPECT_EQ(Describe(out), "[true, '', false, 4, 5]");
        // A short array fails at the missing element, after setting what came before.
        try {
            Game_Call("cmn_loc_csv_set_state", {Array({false})});
            ADD_FAILURE() << "no error";
        } catch (DVKRSException& e) {
            EXPECT_STREQ(e.Message(), "index out of bounds request 1 maximum size is 1");
        }
        EXPECT_FALSE(bool(Game_Global("cmn_loc_csv_context_column")));
        // An _ext count beyond the array is the caller's error, reported by the runtime.
        const Value group = Game_Call("cmn_loc_get_group", {"G"});
        EXPECT_THROW(CallMethod(group, "get_ext", {"k", "{0}{1}", Array({"a"}), 2}), DVKRSException);
    }));
}

// Writes bytes to a file of the save area through the engine's buffers.
void SaveBytes(const std::string& name, const std::string& bytes)
{
    const Value buf = Game_Builtin("buffer_create", {std::max<int>(1, int(bytes.size())), 0, 1});
    for (unsigned char b : bytes) Game_Builtin("buffer_write", {buf, 1, int(b)});
    Game_Builtin("buffer_save_ext", {buf, name.c_str(), 0, int(bytes.size())});
    Game_Builtin("buffer_delete", {buf});
}

TEST(LocFiles, WholeFileTextAndExistence)
{
    ASSERT_TRUE(RunBooted([] {
        const std::string prefix = "loc_test_" + std::to_string(getpid()) + "_";
        const struct {
            const char* name;
            std::string bytes;
            const char* text;
        } files[] = {
            {"empty.txt", std::string(), ""},
            {"bom_only.txt", "\xEF\xBB\xBF", ""},
            {"bom.json", "\xEF\xBB\xBF{\"a\":1}", "{\"a\":1}"},
            {"short.txt", "\xEF\xBB", "\xEF\xBB"},
            {"zero.txt", std::string("ab\0cd", 5), "ab"},
            {"plain.txt", "caf\xC3\xA9\n", "caf\xC3\xA9\n"},
        };
        for (const auto& f : files) SaveBytes(prefix + f.name, f.bytes);
        for (const auto& f : files) {
            const std::string path = prefix + f.name;
            EXPECT_EQ(Describe(Game_Call("cmn_loc_std_file_getContent", {path.c_str()})),
                      "'" + std::string(f.text) + "'")
                << f.name;
            EXPECT_TRUE(bool(Game_Call("cmn_loc_std_filesys_exists", {path.c_str()}))) << f.name;
            Game_Builtin("file_delete", {path.c_str()});
        }
        const std::string missing = prefix + "missing.txt";
        EXPECT_FALSE(bool(Game_Call("cmn_loc_std_filesys_exists", {missing.c_str()})));
        EXPECT_TRUE(Game_Call("cmn_loc_std_file_getContent", {missing.c_str()}).IsUndefined());

        const std::string folder = prefix + "folder";
        Game_Builtin("directory_create", {folder.c_str()});
        EXPECT_TRUE(bool(Game_Call("cmn_loc_std_filesys_exists", {folder.c_str()})));
        EXPECT_TRUE(Game_Call("cmn_loc_std_file_getContent", {folder.c_str()}).IsUndefined());
        Game_Builtin("directory_destroy", {folder.c_str()});
    }));
}

TEST(LocClassRecords, RecordsShareTheMarkerAndTheirPrototype)
{
    ASSERT_TRUE(RunBooted([] {
        const Value a = New("cmn_loc_std_class", {-1, "x"});
        const Value b = New("cmn_loc_std_class", {-1, "x"});
        EXPECT_NE(a.raw.obj, b.raw.obj);
        EXPECT_EQ(Member(a, "marker").raw.obj, Game_Global("cmn_loc_std_type_markerValue").raw.obj);
        EXPECT_EQ(Member(b, "marker").raw.obj, Member(a, "marker").raw.obj);
        EXPECT_EQ(Text(Member(a, "__class__")), "class");
        EXPECT_TRUE(Member(a, "superClass").IsUndefined());
        EXPECT_EQ(Member(a, "index").Real(), -1);
        EXPECT_EQ(Text(Member(b, "name")), "x");
    }));
}

TEST(LocBindTools, EachClosureHoldsItsOwnValues)
{
    ASSERT_TRUE(RunBooted([] {
        const Value one = Game_Call("cmn_loc_lp_tools_bind1", {1, Game_Global("cmn_loc_std_string_substring")});
        const Value two = Game_Call("cmn_loc_lp_tools_bind1", {2, Game_Global("cmn_loc_std_string_substring")});
        const Value self1 = Game_Builtin("method_get_self", {one});
        const Value self2 = Game_Builtin("method_get_self", {two});
        EXPECT_NE(self1.raw.obj, self2.raw.obj);
        EXPECT_EQ(Member(self1, "v").Real(), 1);
        EXPECT_EQ(Member(self2, "v").Real(), 2);

        // A closure of a closure: a new struct; the first keeps its own.
        const Value three = Game_Call("cmn_loc_lp_tools_bind3", {"x", "y", Value(), one});
        const Value self3 = Game_Builtin("method_get_self", {three});
        EXPECT_EQ(Game_Builtin("variable_struct_names_count", {self3}).Int(), 3);
        EXPECT_EQ(Text(Member(self3, "a")), "x");
        EXPECT_TRUE(Member(self3, "c").IsUndefined());
        EXPECT_EQ(Game_Builtin("method_get_self", {one}).raw.obj, self1.raw.obj);
        const Value pair = Game_Call("cmn_loc_lp_tools_bind2", {"p", "q", one});
        EXPECT_EQ(Text(Member(Game_Builtin("method_get_self", {pair}), "b")), "q");
        // Calling the closure calls the function with its own arguments.
        EXPECT_EQ(Text(CallValue(two, {"abcdef", 2})), "cdef");
    }));
}

} // namespace
