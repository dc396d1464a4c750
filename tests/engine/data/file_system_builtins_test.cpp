#include "data/file_system_builtins.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/csv.h"
#include "data/ds_element.h"
#include "data/ds_grid.h"
#include "data/ds_grid_builtins.h"
#include "data/ds_handles.h"
#include "data/file_builtins.h"
#include "data/sandbox.h"
#include "script/conversions.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace fs = std::filesystem;

namespace {

void RegisterFileTable()
{
    File_AddFunctions();
    File_AddCsvFunction();
}

class FileSystemBuiltins : public ::testing::Test {
protected:
    void SetUp() override { ScriptTest_ThrowErrors(); }
    void TearDown() override { File_FindClose(); }

    static RValue Call(const char* name, std::vector<RValue> args = {})
    {
        return TestBuiltins_CallTakingStrings(RegisterFileTable, name, std::move(args));
    }
    static double Number(const char* name, std::vector<RValue> args = {})
    {
        RValue r = Call(name, std::move(args));
        const double d = RValue_ToReal(&r);
        RValue_Free(&r);
        return d;
    }
    static std::string Text(const char* name, std::vector<RValue> args = {})
    {
        RValue r = Call(name, std::move(args));
        const char* text = RValue_StringText(&r);
        std::string out = text != nullptr ? text : "<not a string>";
        RValue_Free(&r);
        return out;
    }
    static RValue S(const char* text)
    {
        RValue v;
        RValue_InitStringCopy(&v, text);
        return v;
    }
    static RValue N(double d) { return TestValue_Real(d); }

    static void Put(const std::string& path, const std::string& bytes)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string Save(const std::string& name) const { return box.dataHome + "/FsGame/" + name; }
    std::string Bundle(const std::string& name) const { return box.bundle + "/" + name; }

    // Every name of a search, in order.
    std::vector<std::string> Find(const char* mask, double attributes)
    {
        std::vector<std::string> names;
        for (std::string name = Text("file_find_first", {S(mask), N(attributes)}); !name.empty();
             name = Text("file_find_next"))
            names.push_back(name);
        Call("file_find_close");
        return names;
    }

    TempSandbox box{"game", "FsGame"};
};

TEST_F(FileSystemBuiltins, FindListsTheSaveAreaFirstAndEachNameOnce)
{
    Put(Save("b.txt"), "");
    Put(Save("shared.txt"), "");
    Put(Save("skip.dat"), "");
    Put(Bundle("a.txt"), "");
    Put(Bundle("shared.txt"), "");
    fs::create_directories(Save("folder.txt"));
    EXPECT_EQ(Find("*.txt", 0), (std::vector<std::string>{"b.txt", "shared.txt", "a.txt"}));
    // Folders come only with bit 16, which takes every file as well.
    EXPECT_EQ(Find("*.txt", 16), (std::vector<std::string>{"b.txt", "folder.txt", "shared.txt", "a.txt"}));
    EXPECT_EQ(Find("*.*", 0), (std::vector<std::string>{"b.txt", "shared.txt", "skip.dat", "a.txt"}));
    EXPECT_EQ(Find("?.txt", 0), (std::vector<std::string>{"b.txt", "a.txt"}));
    EXPECT_EQ(Find("*.none", 0), std::vector<std::string>{});
    EXPECT_EQ(Text("file_find_next"), ""); // no search after the close
}

TEST_F(FileSystemBuiltins, FindChoosesFilesByAttributes)
{
    Put(Save("plain.sav"), "");
    Put(Save("locked.sav"), "");
    Put(Save(".hidden.sav"), "");
    fs::permissions(Save("locked.sav"), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(Find("*.sav", 1), std::vector<std::string>{"locked.sav"});  // read-only
    EXPECT_EQ(Find("*.sav", 2), std::vector<std::string>{".hidden.sav"}); // hidden
    EXPECT_EQ(Find("*.sav", 32).size(), 3u);                              // archive
    EXPECT_EQ(Number("file_attributes", {S("locked.sav"), N(0xFF)}), 1 + 32);
    EXPECT_EQ(Number("file_attributes", {S("locked.sav"), N(1)}), 1);
    EXPECT_EQ(Number("file_attributes", {S("nowhere.sav"), N(0xFF)}), 0);
    fs::permissions(Save("locked.sav"), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(FileSystemBuiltins, ListingsNeverFollowALinkOutOfTheSaveArea)
{
    const std::string outside = box.root + "/outside";
    Put(outside + "/secret.txt", "s");
    fs::create_directories(Save(""));
    fs::create_directory_symlink(outside, Save("out"));
    for (bool openat2 : {true, false}) {
        LoadSave_UseOpenat2(openat2);
        EXPECT_EQ(Find("out/*", 0), std::vector<std::string>{}) << openat2;
        EXPECT_EQ(Number("directory_exists", {S("out")}), 0) << openat2;
    }
    LoadSave_UseOpenat2(true);
    // The link itself is listed by its own attributes, as a file.
    EXPECT_EQ(Find("*", 0), std::vector<std::string>{"out"});
    EXPECT_EQ(Find("*", 16), std::vector<std::string>{"out"});
}

TEST_F(FileSystemBuiltins, ExistsDeleteRenameAndCopy)
{
    fs::create_directories(Save("dir"));
    EXPECT_EQ(Number("file_exists", {S("dir")}), 0);
    EXPECT_EQ(Number("directory_exists", {S("dir")}), 1);

    Put(Bundle("only_bundle.txt"), "keep");
    EXPECT_EQ(Number("file_exists", {S("only_bundle.txt")}), 1);
    RValue deleted = Call("file_delete", {S("only_bundle.txt")});
    EXPECT_FALSE(RValue_ToBool(&deleted));
    EXPECT_TRUE(fs::exists(Bundle("only_bundle.txt")));

    Put(Save("a.txt"), "A");
    Put(Save("b.txt"), "B");
    RValue renamed = Call("file_rename", {S("a.txt"), S("b.txt")});
    EXPECT_FALSE(RValue_ToBool(&renamed)); // an existing name is never replaced
    EXPECT_EQ(Get(Save("b.txt")), "B");
    renamed = Call("file_rename", {S("a.txt"), S("c.txt")});
    EXPECT_TRUE(RValue_ToBool(&renamed));
    EXPECT_EQ(Get(Save("c.txt")), "A");
    deleted = Call("file_delete", {S("c.txt")});
    EXPECT_TRUE(RValue_ToBool(&deleted));
    EXPECT_FALSE(fs::exists(Save("c.txt")));

    EXPECT_EQ(Number("file_copy", {S("only_bundle.txt"), S("deep/er/copy.txt")}), 0);
    EXPECT_EQ(Get(Save("deep/er/copy.txt")), "keep");
    EXPECT_EQ(Number("file_copy", {S("b.txt"), S("b.txt")}), 0); // onto itself: nothing lost
    EXPECT_EQ(Get(Save("b.txt")), "B");
    EXPECT_EQ(Number("file_copy", {S("missing.txt"), S("x.txt")}), -1);
    EXPECT_FALSE(fs::exists(Save("x.txt")));
}

TEST_F(FileSystemBuiltins, DirectoryCreateAndDestroy)
{
    fs::create_directories(Save("a"));
    RValue made = Call("directory_create", {S("a/b/c")});
    EXPECT_TRUE(RValue_ToBool(&made));
    EXPECT_TRUE(fs::is_directory(Save("a/b/c")));
    made = Call("directory_create", {S("a/b/c")}); // already there
    EXPECT_TRUE(RValue_ToBool(&made));

    // Destroying removes the tree, but a link inside is removed, never followed.
    const std::string outside = box.root + "/outside";
    Put(outside + "/keep.txt", "k");
    Put(Save("a/b/c/file.txt"), "f");
    fs::create_directory_symlink(outside, Save("a/b/link"));
    Call("directory_destroy", {S("a")});
    EXPECT_FALSE(fs::exists(Save("a")));
    EXPECT_EQ(Get(outside + "/keep.txt"), "k");

    // The save area itself is never destroyed whole.
    Put(Save("precious.sav"), "p");
    Call("directory_destroy", {S(".")});
    EXPECT_TRUE(fs::exists(Save("precious.sav")));
}

TEST_F(FileSystemBuiltins, FileNameParts)
{
    const struct {
        const char* builtin;
        const char* path;
        const char* expected;
    } cases[] = {
        {"filename_ext", "a.b\\c", ".b\\c"}, // the last dot of the whole path
        {"filename_ext", "dir/file.tar.gz", ".gz"},
        {"filename_ext", "noext", ""},
        {"filename_name", "C:\\x\\y.txt", "y.txt"},
        {"filename_name", "a/b\\c.txt", "c.txt"},
        {"filename_name", "plain", "plain"},
        {"filename_path", "C:\\x\\y.txt", "C:\\x\\"},
        {"filename_path", "/home/u/y.txt", "/home/u/"},
        {"filename_path", "", ""},
        {"filename_path", "nowhere.txt", ""}, // found nowhere
        {"filename_dir", "C:\\x\\y.txt", "C:\\x"},
        {"filename_dir", "/y.txt", ""},
        {"filename_drive", "C:\\x\\y.txt", "C:"},
        {"filename_drive", "/x/y", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.builtin, {S(c.path)}), c.expected) << c.builtin << " " << c.path;

    const struct {
        const char* path;
        const char* extension;
        const char* expected;
    } changes[] = {
        {"a.txt", "png", "apng"}, {"a", "png", "a.png"}, {"a", ".png", "a.png"}, {"a.txt", "", "a"}, {"a", "", "a"},
    };
    for (const auto& c : changes)
        EXPECT_EQ(Text("filename_change_ext", {S(c.path), S(c.extension)}), c.expected) << c.path;
}

TEST_F(FileSystemBuiltins, FileNamePathAndDirOfABareNameUseItsResolvedFolder)
{
    Put(Save("here.txt"), "");
    EXPECT_EQ(Text("filename_path", {S("here.txt")}), box.dataHome + "/FsGame/");
    EXPECT_EQ(Text("filename_dir", {S("here.txt")}), box.dataHome + "/FsGame");
    Put(Bundle("there.txt"), "");
    EXPECT_EQ(Text("filename_path", {S("there.txt")}), box.bundle + "/");
}

TEST_F(FileSystemBuiltins, ParametersAndEnvironment)
{
    static const char* const kParameters[] = {"game", "-debug", "level2"};
    Parameter_SetSource([] { return int32_t(3); }, [](int32_t i) { return kParameters[i]; });
    EXPECT_EQ(Number("parameter_count"), 3);
    EXPECT_EQ(Text("parameter_string", {N(2)}), "level2");
    EXPECT_EQ(Text("parameter_string", {N(-1)}), "");
    EXPECT_EQ(Text("parameter_string", {N(3)}), "");
    Parameter_SetSource(nullptr, nullptr);
    EXPECT_EQ(Number("parameter_count"), 0);

    setenv("KELVRIN_FILE_TEST_VAR", "value", 1);
    EXPECT_EQ(Text("environment_get_variable", {S("KELVRIN_FILE_TEST_VAR")}), "value");
    unsetenv("KELVRIN_FILE_TEST_VAR");
    EXPECT_EQ(Text("environment_get_variable", {S("KELVRIN_FILE_TEST_VAR")}), "");
}

// ---- load_csv -----------------------------------------------------------------

class LoadCsv : public FileSystemBuiltins {
protected:
    // The grid table, registered as start-up registers it, is what frees grids.
    void SetUp() override
    {
        FileSystemBuiltins::SetUp();
        ErrorProbeScope quiet; // names registered before are only recorded
        DsGrid_AddFunctions();
    }
    ~LoadCsv() override { DS_DestroyAll(); }

    // The cells of the grid load_csv makes of the text, row by row; numbers as "#n".
    std::vector<std::vector<std::string>> Load(const std::string& text)
    {
        Put(Bundle("t.csv"), text);
        RValue r = Call("load_csv", {S("t.csv")});
        EXPECT_EQ(RefPayload_Type(r.bits), REFTYPE_DS_GRID);
        auto* grid = static_cast<CDS_Grid*>(DS_GetTable(DS_TYPE_GRID)->At(RefPayload_Index(r.bits)));
        std::vector<std::vector<std::string>> rows;
        if (grid == nullptr) return rows;
        for (int32_t y = 0; y < grid->height; ++y) {
            rows.emplace_back();
            for (int32_t x = 0; x < grid->width; ++x) {
                const RValue* cell = grid->Cell(x, y);
                const char* text = RValue_StringText(cell);
                rows.back().push_back(text != nullptr ? text : "#" + std::to_string(RValue_ToReal(cell)));
            }
        }
        return rows;
    }
    using Rows = std::vector<std::vector<std::string>>;
};

TEST_F(LoadCsv, ByteOrderMarkAndTwoRowsGiveATwoByTwoGridOfStrings)
{
    EXPECT_EQ(Load("\xEF\xBB\xBF"
                   "a,b\n1,2"),
              (Rows{{"a", "b"}, {"1", "2"}}));
}

TEST_F(LoadCsv, ATextOfTenBillionCellsIsRefusedWithTheSizeError)
{
    // 100000 columns in the first row, 100000 rows.
    std::string text = std::string(99999, ',') + "\n";
    for (int row = 1; row < 100000; ++row) text += "x\n";
    Put(Bundle("huge.csv"), text);
    const std::string raised = ScriptTest_RaisedBy([&] {
        RValue r = Call("load_csv", {S("huge.csv")});
        EXPECT_EQ(RefPayload_Index(r.bits), -1);
    });
    EXPECT_NE(raised.find("invalid ds_grid size (100000, "), std::string::npos) << raised;
}

TEST_F(LoadCsv, QuotesLineEndsAndRaggedRows)
{
    const struct {
        const char* text;
        Rows grid;
        const char* shows;
    } cases[] = {
        {"\"x, \"\"y\"\"\",z\r\n", {{"x, \"y\"", "z"}}, "a quoted comma and doubled quotes"},
        {"\"two\nlines\",b\n1,2\n", {{"two\nlines", "b"}, {"1", "2"}}, "a quoted line break is one record"},
        {"\n\na,b\r\n\r\n\r1,2\n\n", {{"a", "b"}, {"1", "2"}}, "empty lines are no rows"},
        {"a,b\n1,2,3\nx\n", {{"a", "b"}, {"1", "2"}, {"x", "#0.000000"}}, "extra fields dropped, missing left"},
        {"a\rb\rc", {{"a"}, {"b"}, {"c"}}, "lone carriage returns end lines"},
        {"\"\"", {{""}}, "an empty quoted field"},
    };
    for (const auto& c : cases) EXPECT_EQ(Load(c.text), c.grid) << c.shows;
}

TEST_F(LoadCsv, MissingFileAndWrongArgument)
{
    RValue r = Call("load_csv", {S("nowhere.csv")});
    EXPECT_EQ(RefPayload_Type(r.bits), REFTYPE_DS_GRID);
    EXPECT_EQ(RefPayload_Index(r.bits), -1);
    EXPECT_EQ(ScriptTest_RaisedBy([] { Call("load_csv", {N(3)}); }), "load_csv - parameter should be a filename");
}

TEST(CsvRows, CountAndSplitAgree)
{
    char text[] = "a,\"b\nc\"\r\n\r\nd";
    const int32_t rows = CSV_CountRows(text, int32_t(sizeof text - 1));
    ASSERT_EQ(rows, 2);
    const std::vector<char*> starts = CSV_SplitRows(text, rows, int32_t(sizeof text - 1));
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_STREQ(starts[0], "a,\"b\nc\"");
    EXPECT_STREQ(starts[1], "d");
}

} // namespace
