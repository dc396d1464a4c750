#include "script/sha1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::string Digest(SHA1Context& ctx)
{
    char text[41];
    SHA1_DigestText(&ctx, text);
    return text;
}

std::string Sha1Hex(const std::string& message, size_t chunk)
{
    SHA1Context ctx;
    SHA1_Reset(&ctx);
    for (size_t at = 0; at < message.size(); at += chunk)
        SHA1_Input(&ctx, message.data() + at, uint32_t(std::min(chunk, message.size() - at)));
    EXPECT_TRUE(SHA1_Result(&ctx));
    return Digest(ctx);
}

TEST(Sha1, StandardVectorsWholeAndInPieces)
{
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        // 56 bytes: the length no longer fits, so padding takes an extra block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        // 64 bytes: one block during input, a padding-only block at the end.
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sha1Hex(c.message, c.message.size() + 1), c.digest) << c.message.size();
        EXPECT_EQ(Sha1Hex(c.message, 7), c.digest) << c.message.size();
    }
}

TEST(Sha1, FullBlockIsProcessedDuringInput)
{
    SHA1Context ctx;
    SHA1_Reset(&ctx);
    const std::string block(64, 'x');
    SHA1_Input(&ctx, block.data(), 64);
    EXPECT_EQ(ctx.blockIndex, 0);
    EXPECT_NE(ctx.hash[0], 0x67452301u);
    EXPECT_EQ(ctx.lengthLow, 512u);
}

TEST(Sha1, InputAfterResultCorruptsWithoutChangingDigest)
{
    SHA1Context ctx;
    SHA1_Reset(&ctx);
    SHA1_Input(&ctx, "abc", 3);
    ASSERT_TRUE(SHA1_Result(&ctx));
    EXPECT_TRUE(SHA1_Result(&ctx)); // computing twice is harmless
    SHA1_Input(&ctx, "", 0);        // an empty input is not an input
    EXPECT_TRUE(SHA1_Result(&ctx));
    SHA1_Input(&ctx, "d", 1);
    EXPECT_FALSE(SHA1_Result(&ctx));
    EXPECT_EQ(Digest(ctx), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Sha1, LengthOverflowCorrupts)
{
    SHA1Context ctx;
    SHA1_Reset(&ctx);
    ctx.lengthLow = 0xFFFFFFF8u;
    ctx.lengthHigh = 0xFFFFFFFFu;
    SHA1_Input(&ctx, "a", 1);
    EXPECT_FALSE(SHA1_Result(&ctx));
}

} // namespace
