#include "script/checksum.h"

#include "script/errors.h"
#include "support/script_runtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Md5Hex(const std::string& text)
{
    MD5Context ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, text.data(), uint32_t(text.size()));
    MD5_Final(&ctx);
    std::string hex;
    char digits[3];
    for (uint8_t b : ctx.digest) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        hex += digits;
    }
    return hex;
}

std::string Encode(const std::string& bytes)
{
    char out[256];
    const int n = Base64_Encode(bytes.data(), int(bytes.size()), out, sizeof out);
    EXPECT_EQ(n, int(std::strlen(out)));
    return out;
}

} // namespace

TEST(Checksum, Crc32HasNoFinalInversion)
{
    EXPECT_EQ(CRC32_Compute("abc", 3), 0xCADBBE3Du);
    EXPECT_EQ(CRC32_Compute("", 0), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String("abc"), 0xCADBBE3Du);
    // The standard check value 0xCBF43926, inverted.
    EXPECT_EQ(CRC32_String("123456789"), ~0xCBF43926u);
}

TEST(Checksum, Md5MatchesRfcSuite)
{
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(Checksum, Md5FedInPiecesEqualsOneUpdate)
{
    const std::string text(1000, 'x');
    MD5Context ctx;
    MD5_Init(&ctx);
    for (size_t i = 0; i < text.size(); i += 37)
        MD5_Update(&ctx, text.data() + i, uint32_t(std::min<size_t>(37, text.size() - i)));
    MD5_Final(&ctx);
    MD5Context whole;
    MD5_Init(&whole);
    MD5_Update(&whole, text.data(), uint32_t(text.size()));
    MD5_Final(&whole);
    EXPECT_EQ(0, std::memcmp(ctx.digest, whole.digest, 16));
}

TEST(Base64, EncodesWithPadding)
{
    EXPECT_EQ(Encode(""), "");
    EXPECT_EQ(Encode("a"), "YQ==");
    EXPECT_EQ(Encode("ab"), "YWI=");
    EXPECT_EQ(Encode("abc"), "YWJj");
    EXPECT_EQ(Encode(std::string("\xff\xfe\x00", 3)), "//4A");
}

TEST(Base64, EncodeRefusesTooSmallDestination)
{
    char out[8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Base64_Encode("abcdef", 6, out, 7); }),
              "base64_encode:: error too small a buffer passed in to base64_encode, encoded size 8, buffer size 7\n");
    EXPECT_EQ(out[0], '#');
    // Room for the text but not its terminator: the text, unterminated.
    EXPECT_EQ(Base64_Encode("abcdef", 6, out, 8), 8);
    EXPECT_EQ(std::string(out, 8), "YWJjZGVm");
}

TEST(Base64, DecodeStopsAtFirstForeignCharacter)
{
    struct Case {
        const char* text;
        const char* bytes;
    };
    const Case cases[] = {
        {"YWJj", "abc"}, {"YW Jj", "a"}, {"YWI", "ab"}, {"YWI=", "ab"}, {"YQ==", "a"}, {"Y", ""}, {"", ""},
    };
    for (const Case& c : cases) {
        uint8_t out[16] = {};
        const int n = Base64_Decode(c.text, sizeof out, out, true);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(n)), c.bytes) << c.text;
    }
}

TEST(Base64, DecodeKeepsInsideDestination)
{
    uint8_t out[4] = {9, 9, 9, 9};
    // Without the terminator the partial group fills the last byte; with it, that byte stays free.
    EXPECT_EQ(Base64_Decode("YWJjZA", 4, out, false), 4);
    EXPECT_EQ(out[3], 'd');
    uint8_t term[4] = {9, 9, 9, 9};
    EXPECT_EQ(Base64_Decode("YWJjZA", 4, term, true), 3);
    EXPECT_EQ(term[3], 9); // fewer than two bytes left: no terminator
    uint8_t two[2] = {9, 9};
    EXPECT_EQ(Base64_Decode("YWJj", 2, two, true), 2);
}

TEST(Base64, DecodedLength)
{
    EXPECT_EQ(Base64_DecodedLength("YWJj"), 3);
    EXPECT_EQ(Base64_DecodedLength("YWI="), 2);
    EXPECT_EQ(Base64_DecodedLength("YQ=="), 1);
    EXPECT_EQ(Base64_DecodedLength("YWI"), 2);
    EXPECT_EQ(Base64_DecodedLength("YWJjYQ=="), 4);
    EXPECT_EQ(Base64_DecodedLength(""), -3);
}
