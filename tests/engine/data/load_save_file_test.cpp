#include "data/load_save_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_sandbox.h"

namespace {

class LoadSaveFileTest : public ::testing::Test {
protected:
    void Put(const std::string& path, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Save(const char* name) const { return box.dataHome + "/FileGame/" + name; }
    std::string Bundle(const char* name) const { return box.bundle + "/" + name; }

    TempSandbox box{"game", "FileGame"};
};

TEST_F(LoadSaveFileTest, TextModeSkipsTheByteOrderMarkAndBinaryModeKeepsIt)
{
    Put(Bundle("bom.txt"), "\xEF\xBB\xBFhi");
    LoadSaveFile* text = LoadSaveFile_Open("bom.txt", "rt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(LoadSaveFile_Tell(text), 3);
    EXPECT_EQ(LoadSaveFile_GetChar(text), 'h');
    EXPECT_FALSE(LoadSaveFile_Close(text)); // read-only: nothing written back

    LoadSaveFile* binary = LoadSaveFile_Open("bom.txt", "rb");
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(LoadSaveFile_Tell(binary), 0);
    EXPECT_EQ(LoadSaveFile_Size(binary), 5);
    LoadSaveFile_Close(binary);
}

TEST_F(LoadSaveFileTest, ReadOnlyModeOfAMissingFileGivesNothing)
{
    EXPECT_EQ(LoadSaveFile_Open("missing.txt", "rb"), nullptr);
    EXPECT_EQ(LoadSaveFile_Open("missing.txt", "rt"), nullptr);
}

TEST_F(LoadSaveFileTest, WriteThenCloseWithoutWritingCreatesAnEmptyFile)
{
    LoadSaveFile* file = LoadSaveFile_Open("empty.txt", "w");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(std::filesystem::exists(Save("empty.txt"))); // nothing before close
    EXPECT_TRUE(LoadSaveFile_Close(file));
    ASSERT_TRUE(std::filesystem::exists(Save("empty.txt")));
    EXPECT_EQ(std::filesystem::file_size(Save("empty.txt")), 0u);
}

TEST_F(LoadSaveFileTest, AppendToABundleFileWritesTheWholeIntoTheSaveArea)
{
    Put(Bundle("log.txt"), "old");
    LoadSaveFile* file = LoadSaveFile_Open("log.txt", "a");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(LoadSaveFile_Tell(file), 3);
    LoadSaveFile_Write("new", 1, 3, file);
    EXPECT_TRUE(LoadSaveFile_Close(file));
    EXPECT_EQ(Get(Save("log.txt")), "oldnew");
    EXPECT_EQ(Get(Bundle("log.txt")), "old");
}

TEST_F(LoadSaveFileTest, PutStringTurnsBareLineFeedsIntoCarriageReturnLineFeed)
{
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"line1\nline2\r\n", "line1\r\nline2\r\n"}, // the existing CR LF stays as it was
        {"\n", "\r\n"},                             // a leading LF counts as not preceded
        {"a\r\rb\n\n", "a\r\rb\r\n\r\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        LoadSaveFile* file = LoadSaveFile_Open("put.txt", "w");
        EXPECT_EQ(LoadSaveFile_PutString(file, c.text), int32_t(std::strlen(c.stored))) << c.text;
        LoadSaveFile_Close(file);
        EXPECT_EQ(Get(Save("put.txt")), c.stored);
    }
}

TEST_F(LoadSaveFileTest, GetCharAtTheEndGivesTheEndMarkerAndKeepsMoving)
{
    LoadSaveFile* file = LoadSaveFile_FromBytes("a", 1);
    EXPECT_EQ(LoadSaveFile_GetChar(file), 'a');
    EXPECT_EQ(LoadSaveFile_GetChar(file), kLoadSaveFileEnd);
    EXPECT_EQ(LoadSaveFile_Tell(file), 2);
    EXPECT_EQ(LoadSaveFile_GetChar(file), kLoadSaveFileEnd);
    EXPECT_EQ(LoadSaveFile_Tell(file), 3);
    EXPECT_TRUE(LoadSaveFile_IsEOF(file));
    EXPECT_TRUE(LoadSaveFile_IsEOL(file));
    LoadSaveFile_Close(file);
}

TEST_F(LoadSaveFileTest, ReadNumberSkipsWhiteSpaceAndStopsAfterTheNumber)
{
    const char text[] = "  12.5e1 x";
    LoadSaveFile* file = LoadSaveFile_FromBytes(text, int32_t(sizeof text - 1));
    double value = -1;
    EXPECT_EQ(LoadSaveFile_ReadNumber(file, &value), 8);
    EXPECT_EQ(value, 125.0);
    EXPECT_EQ(LoadSaveFile_Tell(file), 8);
    EXPECT_EQ(LoadSaveFile_ReadNumber(file, &value), 1); // only the space: no number
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(LoadSaveFile_GetChar(file), 'x');
    LoadSaveFile_Close(file);
}

TEST_F(LoadSaveFileTest, ReadNumberEndsAtTheEndOfTheData)
{
    // The digits after the record's length are never read, even when memory holds more.
    const char text[] = "4299";
    LoadSaveFile* file = LoadSaveFile_FromBytes(text, 2);
    double value = 0;
    EXPECT_EQ(LoadSaveFile_ReadNumber(file, &value), 2);
    EXPECT_EQ(value, 42.0);
    LoadSaveFile_Close(file);
}

TEST_F(LoadSaveFileTest, BinaryRoundTripThroughTheSaveArea)
{
    LoadSaveFile* out = LoadSaveFile_Open("data/blob.bin", "wb");
    ASSERT_NE(out, nullptr);
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += char(i);
    EXPECT_EQ(LoadSaveFile_Write(bytes.data(), 1, 256, out), 256);
    EXPECT_TRUE(LoadSaveFile_Close(out));

    LoadSaveFile* in = LoadSaveFile_Open("data/blob.bin", "rb");
    ASSERT_NE(in, nullptr);
    std::string back(256, '\0');
    EXPECT_EQ(LoadSaveFile_Read(back.data(), 1, 256, in), 256);
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(LoadSaveFile_Read(back.data(), 1, 1, in), 0);
    EXPECT_EQ(LoadSaveFile_Seek(in, 10, 0), 10);
    EXPECT_EQ(LoadSaveFile_Seek(in, -4, 1), 6);
    EXPECT_EQ(LoadSaveFile_Seek(in, 0, 2), 256);
    EXPECT_EQ(LoadSaveFile_Seek(in, 3, 7), 256); // an unknown origin leaves the position
    LoadSaveFile_Close(in);
}

} // namespace
