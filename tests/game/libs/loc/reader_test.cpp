// The text reader over a growable buffer: positions, tokens and the zero bytes
// that end the text for the reads that do not compare with the end.
#include <gtest/gtest.h>

#include "loc_test_support.h"

namespace {
using namespace loctest;

struct Reader {
    Value buffer = Game_Builtin("buffer_create", {1024, 1, 1});
    Value end;
    explicit Reader(const char* text) { Load(text); }
    void Load(const char* text) { end = Game_Call("cmn_loc_reader_init", {buffer, text}); }
    Value Do(const char* op) { return Game_Call(op, {buffer, end}); }
    int Pos() { return Game_Builtin("buffer_tell", {buffer}).Int(); }
    void Seek(int pos) { Game_Builtin("buffer_seek", {buffer, 0, pos}); }
};

TEST(LocReader, OperatorTokens)
{
    ASSERT_TRUE(RunBooted([] {
        const struct {
            const char* text;
            double code;
        } ops[] = {{"=", 64},  {"==", 64}, {"!=", 65},     {"<>", 65},  {"<", 66},    {"<=", 67},
                   {">", 68},  {">=", 69}, {"&&", 96},     {"and", 96}, {"||", 112},  {"or", 112},
                   {"+", 16},  {"-", 17},  {"*", 0},       {"/", 1},    {"%", 2},     {"mod", 2},
                   {"div", 3}, {"in", 80}, {"not in", 81}, {"!in", 81}, {"! in", 81}, {"not \t\n in", 81}};
        for (const auto& op : ops) {
            Reader r(op.text);
            EXPECT_EQ(r.Do("cmn_loc_reader_read_op").Real(), op.code) << op.text;
            EXPECT_EQ(r.Pos(), int(std::strlen(op.text))) << op.text;
        }
        // No operator: undefined, and the position is back where it was.
        for (const char* text : {"&", "|", "!x", "not x", "notin", "xor", "^", "", "AND", "andx"}) {
            Reader r(text);
            EXPECT_TRUE(r.Do("cmn_loc_reader_read_op").IsUndefined()) << text;
            EXPECT_EQ(r.Pos(), 0) << text;
        }
        Reader r("=<");
        EXPECT_EQ(r.Do("cmn_loc_reader_read_op").Real(), 64);
        EXPECT_EQ(r.Pos(), 1);
    }));
}

TEST(LocReader, IdentifiersSpacesAndSubstrings)
{
    ASSERT_TRUE(RunBooted([] {
        Reader r("  ab1_ =");
        r.Do("cmn_loc_reader_skip_spaces");
        EXPECT_EQ(r.Pos(), 2);
        EXPECT_EQ(Text(r.Do("cmn_loc_reader_read_ident")), "ab1_");
        EXPECT_EQ(r.Pos(), 6);
        r.Do("cmn_loc_reader_skip_spaces");
        EXPECT_EQ(r.Pos(), 7);
        EXPECT_EQ(r.Do("cmn_loc_reader_read_op").Real(), 64);
        EXPECT_EQ(r.Pos(), 8);

        // A substring leaves bytes and position alone.
        r.Seek(2);
        EXPECT_EQ(Text(Game_Call("cmn_loc_reader_substring", {r.buffer, 3, 6})), "b1_");
        EXPECT_EQ(r.Pos(), 2);
        EXPECT_EQ(Text(r.Do("cmn_loc_reader_read_ident")), "ab1_");

        // Bytes outside ASCII: the end counts bytes; they start no identifier.
        r.Load("\xC3\xA9x");
        EXPECT_EQ(r.end.Real(), 3);
        EXPECT_TRUE(r.Do("cmn_loc_reader_read_ident").IsUndefined());
        for (const char* text : {"1a", "\v"}) {
            r.Load(text);
            EXPECT_TRUE(r.Do("cmn_loc_reader_read_ident").IsUndefined()) << text;
            r.Do("cmn_loc_reader_skip_spaces");
            EXPECT_EQ(r.Pos(), 0) << text;
        }

        // A shorter text over a longer one: its own end and bytes only.
        r.Load("0123456789");
        r.Load("abc");
        EXPECT_EQ(r.end.Real(), 3);
        EXPECT_EQ(Text(Game_Call("cmn_loc_reader_substring", {r.buffer, 0, 3})), "abc");
        EXPECT_EQ(Text(r.Do("cmn_loc_reader_read_ident")), "abc");

        // The empty text: nothing reads, nothing moves.
        r.Load("");
        EXPECT_EQ(r.end.Real(), 0);
        for (const char* op : {"cmn_loc_reader_read_ident", "cmn_loc_reader_read_int", "cmn_loc_reader_read_float",
                               "cmn_loc_reader_read_op"})
            EXPECT_TRUE(r.Do(op).IsUndefined()) << op;
        r.Do("cmn_loc_reader_skip_spaces");
        EXPECT_EQ(r.Pos(), 0);
        EXPECT_FALSE(bool(Game_Call("cmn_loc_reader_skip_if_equ", {r.buffer, 61})));
        EXPECT_EQ(r.Pos(), 0);
    }));
}

TEST(LocReader, Numbers)
{
    ASSERT_TRUE(RunBooted([] {
        const struct {
            const char* text;
            const char* op;
            const char* value;
            int pos;
        } cases[] = {
            {"-12x", "cmn_loc_reader_read_int", "-12", 3},     {"-12x", "cmn_loc_reader_read_float", "-12", 3},
            {"-x", "cmn_loc_reader_read_int", "undefined", 1}, {"x", "cmn_loc_reader_read_int", "undefined", 0},
            {"1.5", "cmn_loc_reader_read_int", "1", 1},        {"1..5", "cmn_loc_reader_read_float", "1", 1},
            {"1.5", "cmn_loc_reader_read_float", "1.5", 3},    {"2.", "cmn_loc_reader_read_float", "2", 2},
            {"007", "cmn_loc_reader_read_int", "7", 3},
        };
        for (const auto& c : cases) {
            Reader r(c.text);
            EXPECT_EQ(Describe(r.Do(c.op)), c.value) << c.text << " " << c.op;
            EXPECT_EQ(r.Pos(), c.pos) << c.text << " " << c.op;
        }
        // A text the conversion may refuse never raises: a number or undefined, past all five bytes.
        Reader r("1.2.3");
        const Value v = r.Do("cmn_loc_reader_read_float");
        EXPECT_TRUE(v.IsUndefined() || v.Kind() == VALUE_REAL) << Describe(v);
        EXPECT_EQ(r.Pos(), 5);
    }));
}

} // namespace
