// Digest and base64 builtins: published digests, the "unicode" byte form, file
// lookup through the sandbox and base64 both ways.
#include "host/hash_builtins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script/string.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace {

std::string HashCallText(const char* name, RValue arg)
{
    ScriptTest_ThrowErrors();
    RValue result = TestBuiltins_CallTakingStrings(HashBuiltins_AddFunctions, name, {arg});
    std::string text = result.Kind() == VALUE_STRING ? RValue_StringText(&result) : "<not a string>";
    RValue_Free(&result);
    return text;
}

RValue Str(const char* text)
{
    RValue v;
    RValue_InitStringCopy(&v, text);
    return v;
}

RValue HashNum(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(HashBuiltins, TextDigestsMatchThePublishedValues)
{
    struct Case {
        const char* builtin;
        RValue arg;
        const char* digest;
    };
    const Case cases[] = {
        {"md5_string_utf8", Str(""), "d41d8cd98f00b204e9800998ecf8427e"},
        {"sha1_string_utf8", Str(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"md5_string_utf8", Str("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {"sha1_string_utf8", Str("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // A number hashes as its text.
        {"md5_string_utf8", HashNum(5), "e4da3b7fbbce2345d7772b0674a318d5"},
        // md5 of the bytes 61 00 62 00 63 00.
        {"md5_string_unicode", Str("abc"), "ce1473cf80c6b3fda8e3dfc006adc315"},
        {"sha1_string_unicode", Str("abc"), "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
    };
    for (const Case& c : cases) EXPECT_EQ(HashCallText(c.builtin, c.arg), c.digest) << c.builtin;
}

TEST(HashBuiltins, UnicodeFormSplitsLargeCodePointsIntoLowThenHighUnits)
{
    // U+1F600 gives the units F600 and 0001, then "a" and "é"; nothing after a NUL.
    const std::vector<uint8_t> expected = {0x00, 0xF6, 0x01, 0x00, 0x61, 0x00, 0xE9, 0x00};
    EXPECT_EQ(Hash_UnicodeBytes("\xF0\x9F\x98\x80"
                                "a\xC3\xA9"),
              expected);
    EXPECT_TRUE(Hash_UnicodeBytes("").empty());
    // The digest of the emoji is the digest of those four bytes.
    EXPECT_EQ(HashCallText("md5_string_unicode", Str("\xF0\x9F\x98\x80")), "3a027bf5e5541e10f98dc576cc42b991");
}

TEST(HashBuiltins, FilesHashTheSaveAreaCopyFirstAndMissingOnesAreEmpty)
{
    TempSandbox box("game", "HashTest");
    WriteFile(box.bundle + "/only.txt", "abc");
    WriteFile(box.bundle + "/both.txt", "bundle copy");
    WriteFile(box.dataHome + "/HashTest/both.txt", "");
    // Larger than one read piece, in the save area only.
    WriteFile(box.dataHome + "/HashTest/big.bin", std::string(5000, 'x'));

    EXPECT_EQ(HashCallText("md5_file", Str("only.txt")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(HashCallText("sha1_file", Str("only.txt")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(HashCallText("md5_file", Str("both.txt")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(HashCallText("sha1_file", Str("both.txt")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    RValue big = Str(std::string(5000, 'x').c_str());
    EXPECT_EQ(HashCallText("md5_file", Str("big.bin")), HashCallText("md5_string_utf8", big));
    EXPECT_EQ(HashCallText("md5_file", Str("missing.txt")), "");
    EXPECT_EQ(HashCallText("sha1_file", Str("missing.txt")), "");
}

TEST(HashBuiltins, Base64RoundTripsAndDecodingEndsAtTheFirstZeroByte)
{
    EXPECT_EQ(HashCallText("base64_encode", Str("abc")), "YWJj");
    EXPECT_EQ(HashCallText("base64_encode", Str("")), "");
    EXPECT_EQ(HashCallText("base64_encode", Str("hello")), "aGVsbG8=");
    EXPECT_EQ(HashCallText("base64_decode", Str("YWJj")), "abc");
    EXPECT_EQ(HashCallText("base64_decode", Str("aGVsbG8=")), "hello");
    // "ab\0cd": the text stops at the zero byte.
    EXPECT_EQ(HashCallText("base64_decode", Str("YWIAY2Q=")), "ab");
}
