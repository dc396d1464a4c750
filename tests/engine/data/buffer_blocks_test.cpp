#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "data/buffer.h"
#include "script/memory.h"
#include "script/string.h"
#include "script/value.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace {

void FillCounting(IBuffer& b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) b.data[i] = uint8_t(i + 1);
    b.usedSize = n;
}

TEST(BufferBlocks, CopyMemoryWrapsAroundTheDestination)
{
    uint8_t source[10];
    for (int i = 0; i < 10; ++i) source[i] = uint8_t(100 + i);
    Buffer_Standard w(8, BUFFER_WRAP, 1);
    EXPECT_EQ(Buffer_CopyMemory(&w, source, 10, 0, 10, 6, false, true, false), 0);
    EXPECT_EQ(w.data[0], 102);
    EXPECT_EQ(w.data[6], 108); // the last two bytes land on the first two again
    EXPECT_EQ(w.data[7], 109);
    EXPECT_EQ(w.data[5], 107);
    EXPECT_EQ(w.usedSize, 8);
    EXPECT_EQ(w.cursor, 0);

    Buffer_Standard f(4, BUFFER_FIXED, 1);
    EXPECT_EQ(Buffer_CopyMemory(&f, source, 10, 0, -1, 2, false, false, false), 4);
    EXPECT_EQ(f.data[3], 101);
    EXPECT_EQ(Buffer_CopyMemory(&f, source, 10, 0, 3, 4, false, false, false), -1);
    EXPECT_EQ(Buffer_CopyMemory(&f, source, 0, 0, 3, 0, false, false, false), -1);

    Buffer_Standard g(2, BUFFER_GROW, 1);
    EXPECT_EQ(Buffer_CopyMemory(&g, source, 10, 2, 5, 3, true, false, false), 8);
    EXPECT_EQ(g.size, 8);
    EXPECT_EQ(g.data[3], 102);
}

TEST(BufferBlocks, CopyOnlyIfUsedSkipsAnUnwrittenSource)
{
    Buffer_Standard source(8, BUFFER_FIXED, 1);
    Buffer_Standard destination(8, BUFFER_FIXED, 1);
    std::memset(source.data, 9, 8);
    source.Copy(0, 4, &destination, 0, true);
    EXPECT_EQ(destination.usedSize, 0);
    EXPECT_EQ(destination.data[0], 0);
    source.usedSize = 2;
    source.Copy(0, -1, &destination, 1, true);
    EXPECT_EQ(destination.data[1], 9);
    EXPECT_EQ(destination.usedSize, 8); // the copy reads the whole size
}

TEST(BufferBlocks, FillPutsElementsAtAlignedPlacesWithZeroGaps)
{
    Buffer_Standard b(8, BUFFER_FIXED, 4);
    std::memset(b.data, 0xEE, 8);
    RValue v;
    RValue_InitReal(&v, 7);
    b.Fill(0, 8, BUFFER_U8, &v, -1, true);
    const uint8_t expect[8] = {7, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b.data, expect, 8), 0);
    EXPECT_EQ(b.usedSize, 8);
    EXPECT_EQ(b.cursor, 0);

    Buffer_Standard s(6, BUFFER_FIXED, 1);
    RValue_InitReal(&v, 0x0102);
    s.Fill(1, -1, BUFFER_U16, &v, 3, true);
    const uint8_t strided[6] = {0, 2, 1, 0, 2, 1};
    EXPECT_EQ(std::memcmp(s.data, strided, 6), 0);
    s.Fill(6, 1, BUFFER_U8, &v, -1, true); // at the end: nothing
    s.Fill(-1, 1, BUFFER_U8, &v, -1, true);
    EXPECT_EQ(std::memcmp(s.data, strided, 6), 0);
}

class BufferFiles : public ::testing::Test {
protected:
    void SetUp() override { ScriptTest_ThrowErrors(); }
    std::string SaveFile(const char* name) const { return box.dataHome + "/BufGame/" + name; }
    TempSandbox box{"game", "BufGame"};
};

TEST_F(BufferFiles, SaveAndLoadRoundTripThroughTheSaveArea)
{
    Buffer_Standard b(16, BUFFER_FIXED, 1);
    FillCounting(b, 6);
    EXPECT_TRUE(b.Save("out.bin", 99, 4)); // offset past the used size: the last byte only
    EXPECT_EQ(std::filesystem::file_size(SaveFile("out.bin")), 1u);
    EXPECT_TRUE(b.Save("out.bin", 0, -1));
    EXPECT_EQ(std::filesystem::file_size(SaveFile("out.bin")), 6u);

    Buffer_Standard loaded;
    EXPECT_TRUE(loaded.Load("out.bin", 2, -1, 1));
    EXPECT_EQ(loaded.size, 5);
    EXPECT_EQ(loaded.data[1], 3);
    EXPECT_EQ(loaded.usedSize, 5);
    EXPECT_EQ(loaded.cursor, 0);

    Buffer_Standard small(2, BUFFER_FIXED, 1);
    EXPECT_TRUE(small.Load("out.bin", 0, -1, 1));
    EXPECT_EQ(small.data[1], 1);
    EXPECT_FALSE(small.Load("missing.bin", 0, -1, 0));
    EXPECT_FALSE(small.Load("https://example.invalid/x", 0, -1, 0));
}

TEST_F(BufferFiles, SaveReportsAFailedWrite)
{
    std::filesystem::create_directories(SaveFile("taken"));
    Buffer_Standard b(4, BUFFER_FIXED, 1);
    FillCounting(b, 4);
    EXPECT_FALSE(b.Save("taken", 0, -1));
}

TEST(BufferBlocks, DigestsAndBase64OfRanges)
{
    Buffer_Standard b(3, BUFFER_FIXED, 1);
    std::memcpy(b.data, "abc", 3);
    b.usedSize = 3;
    RValue out;
    RValue_InitReal(&out, 0);
    b.MD5(&out, 0, -1);
    EXPECT_STREQ(RValue_StringText(&out), "900150983cd24fb0d6963f7d28e17f72");
    b.SHA1(&out, 0, -1);
    EXPECT_STREQ(RValue_StringText(&out), "a9993e364706816aba3e25717850c26c9cd0d89d");
    b.Base64Encode(&out, 0, -1);
    EXPECT_STREQ(RValue_StringText(&out), "YWJj");
    RValue_FreeIfOwned(&out);
    b.CRC32(&out, 0, -1);
    EXPECT_EQ(out.real, double(0x352441C2u ^ 0xFFFFFFFFu));

    Buffer_Standard w(4, BUFFER_WRAP, 1);
    std::memcpy(w.data, "abca", 4);
    Buffer_Standard twice(8, BUFFER_FIXED, 1);
    std::memcpy(twice.data, "abcaabca", 8);
    RValue a, c;
    RValue_InitReal(&a, 0);
    RValue_InitReal(&c, 0);
    w.MD5(&a, 0, 8);
    twice.MD5(&c, 0, -1);
    EXPECT_STREQ(RValue_StringText(&a), RValue_StringText(&c));
    RValue_FreeIfOwned(&a);
    RValue_FreeIfOwned(&c);

    Buffer_Standard decoded;
    EXPECT_TRUE(decoded.Base64Decode("YWJj", 0, -1));
    EXPECT_EQ(decoded.size, 3);
    EXPECT_EQ(std::memcmp(decoded.data, "abc", 3), 0);
    EXPECT_FALSE(decoded.Base64Decode("", 0, -1));
    EXPECT_FALSE(decoded.Base64Decode(nullptr, 0, -1));
}

TEST(BufferBlocks, CompressRoundTripsAndDecompressRefusesGarbage)
{
    Buffer_Standard b(300, BUFFER_FIXED, 1);
    for (int i = 0; i < 300; ++i) b.data[i] = uint8_t(i % 7);
    b.usedSize = 300;
    int32_t packedSize = 0;
    uint8_t* packed = b.Compress(0, -1, &packedSize);
    ASSERT_NE(packed, nullptr);
    Buffer_Standard z(packed, packedSize, BUFFER_FIXED, 1, true);
    z.usedSize = packedSize;
    int32_t unpackedSize = 0;
    uint8_t* unpacked = z.Decompress(&unpackedSize);
    ASSERT_EQ(unpackedSize, 300);
    EXPECT_EQ(std::memcmp(unpacked, b.data, 300), 0);
    MemoryManager::Free(unpacked);

    Buffer_Standard junk(8, BUFFER_FIXED, 1);
    std::memcpy(junk.data, "notzlib!", 8);
    junk.usedSize = 8;
    EXPECT_EQ(junk.Decompress(&unpackedSize), nullptr);
    EXPECT_EQ(unpackedSize, 0);
    Buffer_Standard empty(8, BUFFER_FIXED, 1);
    EXPECT_EQ(empty.Compress(0, -1, &unpackedSize), nullptr);
}

} // namespace
