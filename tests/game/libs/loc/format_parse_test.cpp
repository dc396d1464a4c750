// The message format parser: every text gives pieces, malformed forms stay literal.
#include <gtest/gtest.h>

#include "loc_test_support.h"

namespace {
using namespace loctest;

TEST(LocFormatParse, TextsGiveTheirPieces)
{
    ASSERT_TRUE(RunBooted([] {
        const struct {
            const char* text;
            const char* pieces;
        } cases[] = {
            {"", "[]"},
            {"Hello", "['Hello']"},
            {"Hi {0}, you have {1} gold", "['Hi ', 0, ', you have ', 1, ' gold']"},
            {"{12}", "[12]"},
            {"{123}", "['{123}']"},
            {"{ 0}", "['{ 0}']"},
            {"{0 }", "['{0 }']"},
            {"{x} and {}", "['{x} and {}']"},
            {"a } b # c {", "['a } b # c {']"},
            {"{0, plural, one {# item} other {# items}}", "[[1, 0, 'one', [0, ' item'], [0, ' items']]]"},
            {"{0, plural, =0 {none} =-1 {minus} other {many}}", "[[1, 0, 0, ['none'], -1, ['minus'], ['many']]]"},
            {"{1,select,a{A}b{B}}", "[[2, 1, 'a', ['A'], 'b', ['B'], ['']]]"},
            {"{0, select, a {# x}}", "[[2, 0, 'a', ['# x'], ['']]]"},
            {"{0, select, a {{1}} other {-}}", "[[2, 0, 'a', [1], ['-']]]"},
            {"{0, select, a {{1, plural, other {x}}} other {y}}",
             "[[2, 0, 'a', ['{1, plural, other {x'], ['']], '} other {y}}']"},
            {"{0, selectx, other {a}}", "['{0, selectx, other {a}}']"},
            {"{0, select other {a}}", "['{0, select other {a}}']"},
            {"{0, select, other {a}", "['{0, select, other {a}']"},
            {"{0, select, a {{1}}", "['{0, select, a {', 1, '}']"},
            {"{0, select, other {a} other {b}}", "[[2, 0, ['b']]]"},
            {"{0, select, a a {x}}", "['{0, select, a a {x}}']"},
            {"{0, select, =x {x}}", "['{0, select, =x {x}}']"},
            {"x{0, plural, one {1} other {#}} y {2}", "['x', [1, 0, 'one', ['1'], [0]], ' y ', 2]"},
            {"{99, plural, other {#}}", "[[1, 99, [99]]]"},
            {"caf\xC3\xA9 {0} \xE2\x82\xAC", "['caf\xC3\xA9 ', 0, ' \xE2\x82\xAC']"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(Describe(Game_Call("cmn_loc_format_parse", {c.text})), c.pieces) << c.text;
    }));
}

} // namespace
