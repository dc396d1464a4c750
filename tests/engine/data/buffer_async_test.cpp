#include "data/buffer_async.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "async_capture.h"
#include "data/buffer_builtins.h"
#include "data/buffer_table.h"
#include "data/sandbox.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace fs = std::filesystem;

namespace {

class BufferAsync : public ::testing::Test {
protected:
    BufferAsync() : box("game", "Marrow") { box.Enter(box.bundle); }
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        Buffer_DeleteAll();
        Buffer_AsyncReset();
        AsyncCapture_Begin();
    }
    void TearDown() override
    {
        AsyncCapture_End();
        Buffer_AsyncReset();
        Buffer_DeleteAll();
    }
    static RValue Call(const char* name, std::vector<RValue> args)
    {
        return TestBuiltins_CallTakingStrings(Buffer_AddFunctions, name, std::move(args));
    }
    static double Number(const char* name, std::vector<RValue> args) { return Call(name, std::move(args)).real; }
    static std::string Raised(const char* name, std::vector<RValue> args)
    {
        return ScriptTest_RaisedBy([&] { Call(name, args); });
    }
    static RValue N(double d) { return TestValue_Real(d); }
    static RValue S(const char* text) { return TestValue_String(text); }
    // A grow buffer holding the text's bytes.
    static int32_t Holding(const std::string& text)
    {
        const int32_t b = Buffer_Create(0, BUFFER_GROW, 1);
        Buffer_WriteBlock(b, text.data(), int32_t(text.size()));
        return b;
    }
    std::string Saved(const std::string& relative) const
    {
        std::ifstream in(box.dataHome + "/Marrow/" + relative, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<missing>");
    }
    void PutSave(const std::string& relative, const std::string& text) const
    {
        const fs::path path = box.dataHome + "/Marrow/" + relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Contents(int32_t b)
    {
        const IBuffer* buffer = Buffer_Get(b);
        return std::string(reinterpret_cast<const char*>(buffer->data), size_t(buffer->usedSize));
    }
    static const std::vector<DeliveredEvent>& Events() { return AsyncCapture_Events(); }

    TempSandbox box;
};

TEST_F(BufferAsync, SaveOutsideAGroupLandsInTheDefaultFolderAndReportsItsId)
{
    const int32_t b = Holding("0123456789");
    const double id = Number("buffer_save_async", {N(b), S("game.sav"), N(2), N(100)});
    EXPECT_GE(id, 0);
    Buffer_WriteBlock(b, "later", 5);                  // after the request: not in the file
    EXPECT_EQ(Saved("default/game.sav"), "<missing>"); // nothing before the async stage
    Async_DispatchEvents();
    EXPECT_EQ(Saved("default/game.sav"), "23456789");
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].subtype, kSaveLoadEventSubtype);
    EXPECT_EQ(Events()[0].numbers, (std::map<std::string, double>{{"id", id}, {"status", 1}, {"error", 0}}));
    EXPECT_EQ(Async_PendingCount(), 0);
}

TEST_F(BufferAsync, AGroupOfSavesGivesOneIdAndOneFolder)
{
    Call("buffer_async_group_begin", {S("saves")});
    EXPECT_EQ(Number("buffer_save_async", {N(Holding("one")), S("a.dat"), N(0), N(-1)}), -1);
    EXPECT_EQ(Number("buffer_save_async", {N(Holding("two")), S("b.dat"), N(0), N(-1)}), -1);
    const double id = Number("buffer_async_group_end", {});
    EXPECT_GE(id, 0);
    EXPECT_FALSE(Buffer_IsGroupOpen());
    Async_DispatchEvents();
    EXPECT_EQ(Saved("saves/a.dat"), "one");
    EXPECT_EQ(Saved("saves/b.dat"), "two");
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].numbers.at("id"), id);
    EXPECT_EQ(Events()[0].numbers.at("status"), 1);
}

TEST_F(BufferAsync, LoadLooksInTheGroupFolderThenTheBareNameAndHoldsTheBuffer)
{
    PutSave("default/level.dat", "saved");
    std::ofstream(box.bundle + "/bundled.dat") << "shipped";
    const int32_t first = Buffer_Create(0, BUFFER_GROW, 1), second = Buffer_Create(0, BUFFER_GROW, 1),
                  third = Buffer_Create(0, BUFFER_GROW, 1);
    const double a = Number("buffer_load_async", {N(first), S("level.dat"), N(0), N(-1)});
    const double b = Number("buffer_load_async", {N(second), S("bundled.dat"), N(0), N(-1)});
    const double c = Number("buffer_load_async", {N(third), S("nowhere.dat"), N(0), N(-1)});
    EXPECT_EQ(Raised("buffer_delete", {N(first)}), "Cannot delete buffer, it's in use by 1 others");
    Async_DispatchEvents();
    EXPECT_EQ(Contents(first), "saved");
    EXPECT_EQ(Contents(second), "shipped");
    // Requests link at the head of the async list: the newest is delivered first.
    ASSERT_EQ(Events().size(), 3u);
    EXPECT_EQ(Events()[0].numbers.at("id"), c);
    EXPECT_EQ(Events()[1].numbers.at("id"), b);
    EXPECT_EQ(Events()[2].numbers.at("id"), a);
    EXPECT_EQ(Events()[0].numbers.at("status"), 0);
    EXPECT_EQ(Events()[2].numbers.at("status"), 1);
    Call("buffer_delete", {N(first)});
    EXPECT_EQ(Buffer_Get(first), nullptr);
}

TEST_F(BufferAsync, GroupMisuseIsReported)
{
    const int32_t b = Holding("x");
    Call("buffer_async_group_begin", {S("g")});
    Call("buffer_save_async", {N(b), S("a"), N(0), N(-1)});
    EXPECT_EQ(Raised("buffer_load_async", {N(b), S("a"), N(0), N(-1)}),
              "mixing async save and loads in the same group");
    EXPECT_EQ(Raised("buffer_async_group_begin", {S("h")}), "only one buffer group at a time");
    Number("buffer_async_group_end", {});

    Call("buffer_async_group_begin", {S("empty")});
    EXPECT_EQ(Raised("buffer_async_group_end", {}), "no content in group to save");
    EXPECT_EQ(Raised("buffer_async_group_begin", {S("again")}), "only one buffer group at a time");
    Buffer_AsyncReset();

    for (const char* bad : {"a/b", "a\\b", "a b", "a\tb"}) {
        EXPECT_EQ(Raised("buffer_async_group_begin", {S(bad)}),
                  "Group name should not contain whitespace or slash characters.")
            << bad;
        EXPECT_FALSE(Buffer_IsGroupOpen());
    }
    EXPECT_EQ(Raised("buffer_async_group_end", {}), "no matching buffer_group_begin");
    EXPECT_EQ(Raised("buffer_save_async", {N(77), S("a"), N(0), N(-1)}), "Illegal Buffer Index 77");
}

TEST_F(BufferAsync, ALoadGroupMixingBundleAndSaveFilesIsRefused)
{
    std::ofstream(box.bundle + "/bundled.dat") << "shipped";
    PutSave("g/mine.dat", "mine");
    const int32_t a = Buffer_Create(0, BUFFER_GROW, 1), b = Buffer_Create(0, BUFFER_GROW, 1);
    Call("buffer_async_group_begin", {S("g")});
    Call("buffer_load_async", {N(a), S("bundled.dat"), N(0), N(-1)});
    Call("buffer_load_async", {N(b), S("mine.dat"), N(0), N(-1)});
    EXPECT_EQ(Raised("buffer_async_group_end", {}), "Do not mix buffer loads from bundle and savedata in one group.");
    EXPECT_EQ(Buffer_Get(a)->inUseCount, 0);
    EXPECT_FALSE(Buffer_IsGroupOpen());

    Call("buffer_async_group_begin", {S("g")});
    Call("buffer_load_async", {N(b), S("mine.dat"), N(0), N(-1)});
    EXPECT_GE(Number("buffer_async_group_end", {}), 0);
    Async_DispatchEvents();
    EXPECT_EQ(Contents(b), "mine");
}

TEST_F(BufferAsync, TemprlocOpensOnlyFoldersInsideTheSaveArea)
{
    const std::string inside = box.dataHome + "/Marrow/staging";
    EXPECT_EQ(Number("buffer_async_group_option", {S("temprloc"), S(inside.c_str())}), 0);
    EXPECT_TRUE(LoadSave_MatchAllowedPrefix(g_pWriteAllowedPaths, (inside + "/x").c_str()));
    const std::string outside = box.root + "/elsewhere";
    const std::string climbing = box.dataHome + "/Marrow/../../elsewhere";
    Call("buffer_async_group_option", {S("temprloc"), S(outside.c_str())});
    Call("buffer_async_group_option", {S("temprloc"), S(climbing.c_str())});
    EXPECT_FALSE(LoadSave_MatchAllowedPrefix(g_pWriteAllowedPaths, (outside + "/x").c_str()));
    EXPECT_EQ(Number("buffer_async_group_option", {S("subtitle"), S("t")}), 1);
    EXPECT_EQ(Number("buffer_async_group_option", {S("savepadindex"), N(2)}), 0);
}

} // namespace
