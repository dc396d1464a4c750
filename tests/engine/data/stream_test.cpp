#include "data/stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string Hex(const CStream& s)
{
    std::unique_ptr<char[]> text(s.ToHex());
    return text ? text.get() : "<none>";
}

std::vector<uint8_t> Compress(const std::string& text)
{
    uLongf size = compressBound(uLong(text.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
    out.resize(size);
    return out;
}

} // namespace

TEST(Stream, WriteGrowsAndHexShowsWrittenBytes)
{
    CStream s(0);
    s.WriteInt32(5);
    EXPECT_EQ(s.Size(), 4);
    EXPECT_EQ(s.Position(), 4);
    EXPECT_EQ(Hex(s), "05000000");
    s.WriteInt32(-1); // doubles to 8
    s.WriteDouble(1.0);
    EXPECT_EQ(s.Size(), 16);
    EXPECT_EQ(Hex(s), "05000000FFFFFFFF000000000000F03F");
    EXPECT_EQ(Hex(CStream(0)), "<none>");
}

TEST(Stream, TypedRoundTripAndReadsAtEnd)
{
    CStream s(0);
    s.WriteInt32(-7);
    s.WriteInt64(1ll << 40);
    s.WriteDouble(2.5);
    s.WriteString("hello");
    s.WriteString("");
    s.Seek(0, 0);
    EXPECT_EQ(s.ReadInt32(), -7);
    EXPECT_EQ(s.ReadInt64(), 1ll << 40);
    EXPECT_EQ(s.ReadDouble(), 2.5);
    std::unique_ptr<char[]> text(s.ReadString());
    EXPECT_STREQ(text.get(), "hello");
    EXPECT_EQ(s.ReadString(), nullptr); // the empty text reads back as none
    s.Seek(0, 2);
    const int64_t end = s.Position();
    EXPECT_EQ(s.ReadInt32(), 0);
    EXPECT_EQ(s.Position(), end);
}

TEST(Stream, ShortReadsStayInsideTheStream)
{
    uint8_t bytes[6] = {1, 0, 0, 0, 0xAA, 0xBB};
    CStream s(bytes, sizeof bytes);
    EXPECT_EQ(s.ReadInt32(), 1);
    EXPECT_EQ(s.ReadInt32(), 0xBBAA); // only the two bytes that are there
    // A string length larger than what remains takes only what is there.
    uint8_t str[7] = {10, 0, 0, 0, 'a', 'b', 'c'};
    CStream t(str, sizeof str);
    std::unique_ptr<char[]> text(t.ReadString());
    EXPECT_STREQ(text.get(), "abc");
    EXPECT_EQ(t.Position(), 7);
}

TEST(Stream, FromHexTakesLeadingCompletePairs)
{
    CStream s(0);
    s.FromHex("0aFFzz12");
    EXPECT_EQ(s.Size(), 2);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(s.Data()[0], 0x0A);
    EXPECT_EQ(s.Data()[1], 0xFF);
    s.FromHex("abc");
    EXPECT_EQ(s.Size(), 1);
    s.FromHex("");
    EXPECT_EQ(s.Size(), 1);
}

TEST(Stream, ZDecompressStreamNeedsTheTrueLength)
{
    const std::string text(40000, 'q'); // more than one inflate window
    const std::vector<uint8_t> packed = Compress(text);

    CStream good(0);
    good.WriteInt32(int32_t(packed.size()));
    good.Write(packed.data(), int64_t(packed.size()));
    good.Seek(0, 0);
    std::unique_ptr<CStream> out(ZDecompressStream(&good));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Position(), 0);
    ASSERT_GE(out->Size(), int64_t(text.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out->Data()), text.size()), text);

    CStream zeroLength(0);
    zeroLength.WriteInt32(0);
    zeroLength.Write(packed.data(), int64_t(packed.size()));
    zeroLength.Seek(0, 0);
    EXPECT_EQ(ZDecompressStream(&zeroLength), nullptr);

    CStream cut(0);
    cut.WriteInt32(int32_t(packed.size()));
    cut.Write(packed.data(), int64_t(packed.size()) / 2);
    cut.Seek(0, 0);
    EXPECT_EQ(ZDecompressStream(&cut), nullptr);
}
