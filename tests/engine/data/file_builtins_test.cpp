#include "data/file_builtins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script/conversions.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace {

class FileBuiltins : public ::testing::Test {
protected:
    void SetUp() override { ScriptTest_ThrowErrors(); }
    void TearDown() override
    {
        File_CloseAllBinary();
        File_DropAllText();
    }

    static RValue Call(const char* name, std::vector<RValue> args = {})
    {
        return TestBuiltins_CallTakingStrings(File_AddFunctions, name, std::move(args));
    }
    static double Number(const char* name, std::vector<RValue> args = {})
    {
        RValue r = Call(name, std::move(args));
        const double d = RValue_ToReal(&r);
        RValue_Free(&r);
        return d;
    }
    static std::string Text(const char* name, std::vector<RValue> args)
    {
        RValue r = Call(name, std::move(args));
        const char* text = RValue_StringText(&r);
        std::string out = text != nullptr ? text : "<not a string>";
        RValue_Free(&r);
        return out;
    }
    static std::string Raised(const char* name, std::vector<RValue> args)
    {
        return ScriptTest_RaisedBy([&] {
            RValue r = Call(name, args);
            RValue_Free(&r);
        });
    }
    static RValue S(const char* text)
    {
        RValue v;
        RValue_InitStringCopy(&v, text);
        return v;
    }
    static RValue N(double d) { return TestValue_Real(d); }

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

TEST_F(FileBuiltins, TextRoundTrip)
{
    const double out = Number("file_text_open_write", {S("notes/round.txt")});
    ASSERT_EQ(out, 1);
    Call("file_text_write_string", {N(out), S("first line")});
    Call("file_text_writeln", {N(out)});
    Call("file_text_write_real", {N(out), N(3.14159265)});
    Call("file_text_write_real", {N(out), N(-2)});
    Call("file_text_writeln", {N(out)});
    EXPECT_EQ(Number("file_text_close", {N(out)}), 1);
    EXPECT_EQ(Get(Save("notes/round.txt")), "first line\r\n3.14159 -2 \r\n");

    const double in = Number("file_text_open_read", {S("notes/round.txt")});
    ASSERT_EQ(in, 1);
    EXPECT_EQ(Text("file_text_read_string", {N(in)}), "first line");
    EXPECT_EQ(Number("file_text_eoln", {N(in)}), 1);
    EXPECT_EQ(Text("file_text_readln", {N(in)}), "\r\n");
    EXPECT_DOUBLE_EQ(Number("file_text_read_real", {N(in)}), 3.14159);
    EXPECT_EQ(Number("file_text_read_real", {N(in)}), -2);
    EXPECT_EQ(Number("file_text_eof", {N(in)}), 0);
    EXPECT_EQ(Text("file_text_readln", {N(in)}), " \r\n");
    EXPECT_EQ(Number("file_text_eof", {N(in)}), 1);
    EXPECT_EQ(Text("file_text_readln", {N(in)}), "");
    EXPECT_EQ(Number("file_text_eof", {N(in)}), 1);
    EXPECT_EQ(Number("file_text_close", {N(in)}), 0);
}

TEST_F(FileBuiltins, ReadStringStopsBeforeTheLineBreakAndReadlnTakesIt)
{
    Put(Bundle("abc.txt"), "\xEF\xBB\xBF"
                           "abc\r\ndef");
    const double h = Number("file_text_open_read", {S("abc.txt")});
    EXPECT_EQ(Text("file_text_read_string", {N(h)}), "abc"); // the byte-order mark is skipped
    EXPECT_EQ(Text("file_text_read_string", {N(h)}), "");
    EXPECT_EQ(Text("file_text_readln", {N(h)}), "\r\n");
    EXPECT_EQ(Text("file_text_read_string", {N(h)}), "def");
    EXPECT_EQ(Number("file_text_eof", {N(h)}), 1);
    Call("file_text_close", {N(h)});
}

TEST_F(FileBuiltins, ReadStringLeavesOutEndMarkerBytesAndReadlnKeepsThem)
{
    const double h = Number("file_text_open_from_string", {S("a\xFF"
                                                             "b\nc\xFF")});
    EXPECT_EQ(Text("file_text_read_string", {N(h)}), "ab");
    EXPECT_EQ(Text("file_text_readln", {N(h)}), "\n");
    EXPECT_EQ(Text("file_text_readln", {N(h)}), "c\xFF");
    Call("file_text_close", {N(h)});
}

TEST_F(FileBuiltins, OpenFromStringReadsLinesAndWritesNothing)
{
    const double h = Number("file_text_open_from_string", {S("one\ntwo")});
    ASSERT_EQ(h, 1);
    EXPECT_EQ(Text("file_text_readln", {N(h)}), "one\n");
    EXPECT_EQ(Text("file_text_readln", {N(h)}), "two");
    EXPECT_EQ(Number("file_text_close", {N(h)}), 0);
    EXPECT_FALSE(std::filesystem::exists(Save("FileFromString")));
    EXPECT_EQ(Number("file_text_open_from_string", {N(5)}), -1); // not a string
}

TEST_F(FileBuiltins, AppendStartsFromTheBundlesCopyAndWritesIntoTheSaveArea)
{
    Put(Bundle("log.txt"), "start\r\n");
    const double h = Number("file_text_open_append", {S("log.txt")});
    ASSERT_GT(h, 0);
    Call("file_text_write_string", {N(h), S("more\n")});
    EXPECT_EQ(Number("file_text_close", {N(h)}), 1);
    EXPECT_EQ(Get(Save("log.txt")), "start\r\nmore\r\n");
    EXPECT_EQ(Get(Bundle("log.txt")), "start\r\n");
}

TEST_F(FileBuiltins, OpenReadPrefersTheSaveAreaAndFailsForAMissingFile)
{
    Put(Bundle("both.txt"), "bundle");
    Put(Save("both.txt"), "save");
    const double h = Number("file_text_open_read", {S("both.txt")});
    EXPECT_EQ(Text("file_text_readln", {N(h)}), "save");
    Call("file_text_close", {N(h)});
    EXPECT_EQ(Number("file_text_open_read", {S("nowhere.txt")}), -1);
}

TEST_F(FileBuiltins, ThirtyOneSlotsPerTableAndTheTwoTablesAreSeparate)
{
    for (int i = 1; i <= 31; ++i) EXPECT_EQ(Number("file_text_open_from_string", {S("x")}), i);
    EXPECT_EQ(Raised("file_text_open_from_string", {S("x")}), "Cannot open another file (maximum exceeded).");
    for (int i = 1; i <= 31; ++i) EXPECT_EQ(Number("file_bin_open", {S("b.bin"), N(1)}), i);
    EXPECT_EQ(Raised("file_bin_open", {S("b.bin"), N(1)}), "Cannot open another file (maximum exceeded).");
    Call("file_text_close", {N(7)});
    EXPECT_EQ(Number("file_text_open_from_string", {S("x")}), 7); // the lowest free slot
}

TEST_F(FileBuiltins, ReportsOfWrongHandles)
{
    const struct {
        const char* name;
        std::vector<double> args;
        const char* report;
    } cases[] = {
        {"file_text_close", {0}, "Trying to close text file that has not been opened."},
        {"file_text_close", {32}, "Trying to close text file that has not been opened."},
        {"file_text_close", {5}, ""}, // a free slot: 0 without report
        {"file_text_readln", {5}, "File is not opened for reading."},
        {"file_text_eof", {0}, "File is not opened for reading."},
        {"file_text_writeln", {5}, "File not opened for writing."},
        {"file_bin_close", {3}, "Trying to close unopened file."},
        {"file_bin_rewrite", {3}, "Trying to rewrite unopened file."},
        {"file_bin_size", {3}, "File is not opened."},
        {"file_bin_seek", {40, 0}, "File is not opened."},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(N(d));
        EXPECT_EQ(Raised(c.name, args), c.report) << c.name;
    }
    // A reading handle is not a writing one, and the other way round.
    const double r = Number("file_text_open_from_string", {S("x")});
    EXPECT_EQ(Raised("file_text_write_string", {N(r), S("y")}), "File not opened for writing.");
    const double w = Number("file_text_open_write", {S("w.txt")});
    EXPECT_EQ(Raised("file_text_readln", {N(w)}), "File is not opened for reading.");
}

TEST_F(FileBuiltins, BinaryRoundTripWithSeekAndSize)
{
    const double out = Number("file_bin_open", {S("bytes.bin"), N(1)});
    ASSERT_EQ(out, 1);
    for (int i = 0; i < 300; ++i) Call("file_bin_write_byte", {N(out), N(i)}); // low byte only
    EXPECT_EQ(Number("file_bin_size", {N(out)}), 300);
    EXPECT_EQ(Number("file_bin_position", {N(out)}), 300);
    EXPECT_EQ(Raised("file_bin_read_byte", {N(out)}), "Error reading byte."); // write-only
    EXPECT_EQ(Number("file_bin_close", {N(out)}), 1);

    const double in = Number("file_bin_open", {S("bytes.bin"), N(0)});
    EXPECT_EQ(Number("file_bin_size", {N(in)}), 300);
    std::vector<int> back;
    for (int i = 0; i < 300; ++i) back.push_back(int(Number("file_bin_read_byte", {N(in)})));
    for (int i = 0; i < 300; ++i) EXPECT_EQ(back[size_t(i)], i & 0xFF);
    EXPECT_EQ(Raised("file_bin_read_byte", {N(in)}), "Error reading byte."); // none left
    Call("file_bin_seek", {N(in), N(-5)});
    EXPECT_EQ(Number("file_bin_position", {N(in)}), 0);
    Call("file_bin_seek", {N(in), N(258)});
    EXPECT_EQ(Number("file_bin_read_byte", {N(in)}), 2);
    Call("file_bin_write_byte", {N(in), N(9)}); // mode 0 writes nothing
    EXPECT_EQ(Number("file_bin_close", {N(in)}), 0);
    EXPECT_EQ(std::filesystem::file_size(Save("bytes.bin")), 300u);
}

TEST_F(FileBuiltins, ReadWriteOfABundleFileLeavesTheBundleAndWritesTheSaveArea)
{
    Put(Bundle("level.dat"), "ABC");
    const double h = Number("file_bin_open", {S("level.dat"), N(2)});
    ASSERT_GT(h, 0);
    Call("file_bin_seek", {N(h), N(1)});
    Call("file_bin_write_byte", {N(h), N('z')});
    Call("file_bin_seek", {N(h), N(5)});
    Call("file_bin_write_byte", {N(h), N('!')}); // past the end: the file grows
    EXPECT_EQ(Number("file_bin_close", {N(h)}), 1);
    EXPECT_EQ(Get(Bundle("level.dat")), "ABC");
    EXPECT_EQ(Get(Save("level.dat")), std::string("AzC\0\0!", 6));
}

TEST_F(FileBuiltins, RewriteEmptiesTheFileAndSwitchesToWriting)
{
    Put(Save("r.bin"), "old contents");
    const double h = Number("file_bin_open", {S("r.bin"), N(0)});
    Call("file_bin_rewrite", {N(h)});
    EXPECT_EQ(Number("file_bin_size", {N(h)}), 0);
    Call("file_bin_write_byte", {N(h), N('n')});
    EXPECT_EQ(Number("file_bin_close", {N(h)}), 1);
    EXPECT_EQ(Get(Save("r.bin")), "n");
}

TEST_F(FileBuiltins, ReadOnlyOpenOfAMissingFileFails)
{
    EXPECT_EQ(Number("file_bin_open", {S("missing.bin"), N(0)}), -1);
    EXPECT_FALSE(std::filesystem::exists(Save("missing.bin")));
}

TEST_F(FileBuiltins, ShutDownWritesOpenBinaryFilesButNotTextFiles)
{
    const double b = Number("file_bin_open", {S("open.bin"), N(1)});
    Call("file_bin_write_byte", {N(b), N(65)});
    const double t = Number("file_text_open_write", {S("open.txt")});
    Call("file_text_write_string", {N(t), S("lost")});
    File_CloseAllBinary();
    File_DropAllText();
    EXPECT_EQ(Get(Save("open.bin")), "A");
    EXPECT_FALSE(std::filesystem::exists(Save("open.txt")));
    EXPECT_EQ(File_BinaryRecord(int32_t(b)), nullptr);
}

} // namespace
