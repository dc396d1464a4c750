#include "script/text_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instances/instance.h"
#include "instances/instance_ids.h"
#include "script/array.h"
#include "script/string.h"
#include "script/utf8.h"

namespace {

std::string Take(char* text)
{
    std::string s = text ? text : "<null>";
    Code_Free(text);
    return s;
}

std::string Expand(const char* format, std::vector<const char*> args, bool escapes)
{
    return Take(String_ExpandPlaceholders(format, args.data(), int32_t(args.size()), escapes));
}

// An array of string values over caller-owned storage.
struct StringArray {
    std::vector<RValue> items;
    RValueArray record{};
    explicit StringArray(std::vector<const char*> texts)
    {
        for (const char* t : texts) {
            RValue v;
            RValue_InitStringCopy(&v, t);
            items.push_back(v);
        }
        record.elements = items.data();
        record.length = record.capacity = int32_t(items.size());
    }
    ~StringArray()
    {
        for (RValue& v : items) RValue_Free(&v);
    }
};

TEST(Placeholders, ExpandsTokensAndEscapes)
{
    struct Case {
        const char* format;
        std::vector<const char*> args;
        bool escapes;
        const char* expected;
    } cases[] = {
        {"{0} and {1}", {"a", "b"}, true, "a and b"},
        {"{1}{0}{1}", {"x", "y"}, true, "yxy"},
        {"{2}", {"a", "b"}, true, "{2}"},
        {"{{0}}", {"x"}, true, "{0}"},
        {"{{{0}", {"x"}, true, "{x"},
        {"a}}b", {"x"}, true, "a}b"},
        {"a{b", {"x"}, true, "a{b"},
        {"{{", {"x"}, false, "{{"},
        {"{{ {0}", {}, true, "{{ {0}"},
        {"h\xC3\xA9{0}\xE2\x82\xAC", {"!"}, true, "h\xC3\xA9!\xE2\x82\xAC"},
    };
    for (const Case& c : cases) EXPECT_EQ(Expand(c.format, c.args, c.escapes), c.expected) << c.format;
    EXPECT_EQ(Take(String_ExpandPlaceholders(nullptr, nullptr, 0, true)), "");
}

TEST(Placeholders, TokensBeyondNineHundredNinetyNineAreCut)
{
    std::vector<const char*> args(1001, "_");
    args[10] = "ten";
    args[1000] = "K";
    EXPECT_EQ(Expand("{10}|{1000}", args, true), "ten|K}");
}

TEST(Replace, ScansOnlyTheOriginalText)
{
    EXPECT_EQ(Take(String_Replace("aabb", "ab", "ba", true)), "abab");
    EXPECT_EQ(Take(String_Replace("aaa", "aa", "b", true)), "ba");
    EXPECT_EQ(Take(String_Replace("abab", "b", "", false)), "aab");
    EXPECT_EQ(Take(String_Replace("abc", "", "x", true)), "abc");
    EXPECT_EQ(Take(String_Replace(nullptr, "a", "b", true)), "<null>");
    // Growth past the first block.
    std::string big(1000, 'a');
    EXPECT_EQ(Take(String_Replace(big.c_str(), "a", "xyz", true)).size(), 3000u);
}

TEST(Trim, ByStringsFromEitherEnd)
{
    StringArray xy({"xy"}), emptyThenX({"", "x"}), abc({"ab", "c"});
    EXPECT_EQ(String_TrimStartLength("xyxyz", &xy.record), 4);
    EXPECT_EQ(String_TrimStartLength("xyxyz", &emptyThenX.record), 1);
    EXPECT_EQ(String_TrimEndLength("zxyxy", &xy.record), 1);
    EXPECT_EQ(String_TrimEndLength("abcab", &abc.record), 0);

    RValueArray mixed{};
    RValue items[2];
    RValue_InitStringCopy(&items[0], "a");
    RValue_InitReal(&items[1], 1);
    mixed.elements = items;
    mixed.length = mixed.capacity = 2;
    EXPECT_EQ(String_TrimStartLength("aaa", &mixed), -1);
    EXPECT_EQ(String_TrimEndLength("aaa", &mixed), -1);
    RValue_Free(&items[0]);
}

TEST(Utf8, CodecRoundTripsAndToleratesBadInput)
{
    char buffer[8] = {};
    EXPECT_EQ(UTF8_EncodeChar(buffer, 0x20AC), 3);
    EXPECT_EQ(std::string(buffer, 3), "\xE2\x82\xAC");
    for (uint32_t cp : {0x41u, 0xE9u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        char b[5] = {};
        char* w = b;
        UTF8_WriteChar(&w, cp);
        const char* r = b;
        EXPECT_EQ(UTF8_DecodeChar(&r), cp);
        EXPECT_EQ(r, w);
    }
    const char surrogate[] = "\xED\xA0\x80";
    EXPECT_EQ(UTF8_PeekChar(surrogate), 0xD800u);

    // A sequence cut short by the NUL stops there.
    const char truncated[] = "\xE2\x82";
    const char* cursor = truncated;
    UTF8_DecodeChar(&cursor);
    EXPECT_EQ(cursor, truncated + 2);
    EXPECT_EQ(UTF8_Next(truncated), truncated + 2);
}

TEST(Utf8, LengthCountsCharactersAtAnyAlignment)
{
    EXPECT_EQ(String_UTF8Length("\xC3\xA9"
                                "A"),
              2);
    EXPECT_EQ(String_UTF8Length(""), 0);
    std::string s;
    for (int i = 0; i < 13; ++i) s += "a\xC3\xA9\xE2\x82\xAC";
    for (size_t offset = 0; offset < 4; ++offset) {
        std::string padded = std::string(offset, 'x') + s;
        EXPECT_EQ(String_UTF8Length(padded.c_str() + offset), 39) << offset;
    }
}

TEST(Utf8, WhitespaceCompareAndFind)
{
    EXPECT_TRUE(UTF8_IsWhitespace("\xC2\xA0"));
    EXPECT_TRUE(UTF8_IsWhitespace("\xEF\xBB\xBF"));
    EXPECT_TRUE(UTF8_IsWhitespace("\t"));
    EXPECT_FALSE(UTF8_IsWhitespace("\xC2\xAD"));
    EXPECT_FALSE(UTF8_IsWhitespace("a"));

    EXPECT_EQ(UTF8_CompareN("abc", "abd", 2), 0);
    EXPECT_EQ(UTF8_CompareN("abc", "abd", 3), 'c' - 'd');
    EXPECT_EQ(UTF8_CompareN("ab", "ab", 10), 0);
    EXPECT_EQ(UTF8_CompareN("\xC3\xA9", "e", 1), 0xE9 - 'e');
    EXPECT_EQ(UTF8_CompareNoCase("HeLLo", "hello"), 0);
    EXPECT_LT(UTF8_CompareNoCase("abc", "abd"), 0);

    const char path[] = "a/b\\c\xC3\xA9/d";
    EXPECT_EQ(UTF8_FindLastOfEither(path, '\\', '/'), path + 7);
    EXPECT_EQ(UTF8_FindLastOfEither("abc", '\\', '/'), nullptr);
}

TEST(RefValidity, InstancesAndUnhookedTables)
{
    EXPECT_TRUE(Ref_IsValid(REFTYPE_INSTANCE, -4));
    EXPECT_FALSE(Ref_IsValid(REFTYPE_INSTANCE, 99999));
    const int32_t saved = Instance_NextId;
    Instance_NextId = 100005;
    EXPECT_TRUE(Ref_IsValid(REFTYPE_INSTANCE, 100005));
    EXPECT_FALSE(Ref_IsValid(REFTYPE_INSTANCE, 100006));
    Instance_NextId = saved;
    EXPECT_TRUE(Ref_IsValid(REFTYPE_LAYER, 12345));
    EXPECT_FALSE(Ref_IsValid(REFTYPE_BUFFER, 0));

    RefValidityHooks saveHooks = g_RefValidityHooks;
    g_RefValidityHooks.tableSize = [](int32_t) { return int32_t(3); };
    g_RefValidityHooks.dsExists = [](int32_t index, int32_t kind) { return index == 1 && kind == 5; };
    EXPECT_TRUE(Ref_IsValid(REFTYPE_BUFFER, 2));
    EXPECT_FALSE(Ref_IsValid(REFTYPE_BUFFER, 3));
    EXPECT_TRUE(Ref_IsValid(REFTYPE_DS_GRID, 1));
    EXPECT_FALSE(Ref_IsValid(REFTYPE_DS_LIST, 1));
    g_RefValidityHooks = saveHooks;
}

} // namespace
