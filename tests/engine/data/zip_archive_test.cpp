#include "data/zip_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "async_capture.h"
#include "data/buffer_async.h"
#include "data/buffer_table.h"
#include "script/jobs.h"
#include "support/builtin_call.h"
#include "support/capture_stdout.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace fs = std::filesystem;

namespace {

struct ArchiveEntry {
    const char* name;
    std::string bytes;
    bool link = false;
};

class ZipArchives : public ::testing::Test {
protected:
    ZipArchives() : box("game", "Marrow"), save(box.dataHome + "/Marrow") { box.Enter(box.bundle); }
    void SetUp() override
    {
        ScriptTest_StartGlobalObject();
        Buffer_DeleteAll();
        Buffer_AsyncReset();
        AsyncCapture_Begin();
        jobs.Init(2);
        g_pJobManager = &jobs;
    }
    void TearDown() override
    {
        g_pJobManager = nullptr;
        AsyncCapture_End();
        Buffer_AsyncReset();
    }
    static RValue Call(const char* name, std::vector<RValue> args)
    {
        return TestBuiltins_CallTakingStrings(Zip_AddFunctions, name, std::move(args));
    }
    static RValue S(const char* text) { return TestValue_String(text); }
    static RValue N(double d) { return TestValue_Real(d); }

    // An archive written with libzip itself into the save area.
    void WriteArchive(const std::string& relative, const std::vector<ArchiveEntry>& entries) const
    {
        int error = 0;
        zip_t* archive = zip_open((save + "/" + relative).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(archive, nullptr);
        for (const ArchiveEntry& e : entries) {
            zip_int64_t index = -1;
            if (e.bytes.empty() && std::string(e.name).back() == '/') {
                index = zip_dir_add(archive, e.name, 0);
            } else {
                zip_source_t* source = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
                index = zip_file_add(archive, e.name, source, 0);
            }
            ASSERT_GE(index, 0) << e.name;
            if (e.link)
                zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
        }
        ASSERT_EQ(zip_close(archive), 0);
    }
    std::string Read(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<missing>");
    }
    // Walks the async list until the events arrive (workers run in between).
    void AwaitEvents(size_t count) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (AsyncCapture_Events().size() < count && std::chrono::steady_clock::now() < end) {
            Async_DispatchEvents();
            std::this_thread::yield();
        }
        ASSERT_EQ(AsyncCapture_Events().size(), count);
    }

    TempSandbox box;
    const std::string save;
    JobManager jobs;
};

const std::vector<ArchiveEntry> kHostileArchive = {
    {"a.txt", "alpha"},      {"../x.txt", "escaped"},       {"sub\\..\\..\\y.txt", "escaped"},
    {"/abs.txt", "escaped"}, {"link", "/etc/passwd", true}, {"sub/b.txt", "beta"},
    {"empty/", ""},
};

TEST_F(ZipArchives, UnzipSkipsClimbingAbsoluteAndLinkedEntriesAndExtractsTheRest)
{
    fs::create_directories(save);
    WriteArchive("in.zip", kHostileArchive);
    CapturedStdOut out;
    EXPECT_EQ(Call("zip_unzip", {S("in.zip"), S("out")}).real, 7);
    EXPECT_EQ(Read(save + "/out/a.txt"), "alpha");
    EXPECT_EQ(Read(save + "/out/sub/b.txt"), "beta");
    EXPECT_FALSE(fs::exists(save + "/x.txt"));
    EXPECT_FALSE(fs::exists(save + "/y.txt"));
    EXPECT_FALSE(fs::exists(save + "/out/link"));
    EXPECT_FALSE(fs::exists(save + "/out/abs.txt"));
    const std::string text = out.Text();
    EXPECT_NE(text.find("UNZIP: Suspicious zip entry file will be ignored: " + save + "/out/../x.txt\n"),
              std::string::npos);
    EXPECT_NE(text.find("UNZIP: Suspicious zip entry file will be ignored: " + save + "/out/link\n"),
              std::string::npos);
    EXPECT_EQ(Call("zip_unzip", {S("missing.zip"), S("out")}).real, 0);
}

TEST_F(ZipArchives, AnEntryClaimingMoreThanTheArchiveHoldsIsSkippedBeforeItIsRead)
{
    fs::create_directories(save);
    {
        int error = 0;
        zip_t* archive = zip_open((save + "/big.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(archive, nullptr);
        for (const char* name : {"big.bin", "small.txt"}) {
            zip_source_t* source = zip_source_buffer(archive, "0123456789", 10, 0);
            const zip_int64_t index = zip_file_add(archive, name, source, 0);
            ASSERT_GE(index, 0);
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
        ASSERT_EQ(zip_close(archive), 0);
    }
    // The first entry's size, in its local header (offset 22) and its directory record (offset 24).
    std::string bytes = Read(save + "/big.zip");
    const uint32_t claimed = 0x7FFFFF00;
    std::memcpy(&bytes[22], &claimed, 4);
    const size_t directory = bytes.find("PK\x01\x02");
    ASSERT_NE(directory, std::string::npos);
    std::memcpy(&bytes[directory + 24], &claimed, 4);
    std::ofstream(save + "/big.zip", std::ios::binary | std::ios::trunc) << bytes;

    CapturedStdOut out;
    EXPECT_EQ(Call("zip_unzip", {S("big.zip"), S("out")}).real, 2);
    EXPECT_FALSE(fs::exists(save + "/out/big.bin"));
    EXPECT_EQ(Read(save + "/out/small.txt"), "0123456789");
    EXPECT_NE(out.Text().find("UNZIP: zip entry " + save + "/out/big.bin claims 2147483392 bytes"), std::string::npos)
        << out.Text();

    // The same in the background: the neighbour is written, the event reports success.
    EXPECT_GE(Call("zip_unzip_async", {S("big.zip"), S("again")}).real, 0);
    AwaitEvents(1);
    EXPECT_FALSE(fs::exists(save + "/again/big.bin"));
    EXPECT_EQ(Read(save + "/again/small.txt"), "0123456789");
}

TEST_F(ZipArchives, GuardAcceptsOnlyTargetsBelowTheFolder)
{
    EXPECT_TRUE(Zip_TargetInsideFolder("/s/out", "/s/out/a/b"));
    EXPECT_TRUE(Zip_TargetInsideFolder("/s/out", "/s/OUT\\a"));
    EXPECT_FALSE(Zip_TargetInsideFolder("/s/out", "/s/out"));
    EXPECT_FALSE(Zip_TargetInsideFolder("/s/out", "/s/outer/a"));
    EXPECT_FALSE(Zip_TargetInsideFolder("/s/out", "/s/out/a/../../b"));
    EXPECT_FALSE(Zip_TargetInsideFolder("/s/out", "/s/out/..\\b"));
    EXPECT_FALSE(Zip_TargetInsideFolder("", "/a"));
}

TEST_F(ZipArchives, SavedArchiveUnzipsToTheSameFiles)
{
    fs::create_directories(save);
    std::ofstream(save + "/one.txt") << "first file";
    std::ofstream(box.bundle + "/two.txt") << "second file";
    RValue zip = Call("zip_create", {});
    ASSERT_EQ(zip.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Call("zip_add_file", {zip, S("docs/one.txt"), S("one.txt")}).real, 0);
    EXPECT_EQ(Call("zip_add_file", {zip, S("two.txt"), S("two.txt")}).real, 0);
    const double id = Call("zip_save", {zip, S("packed.zip")}).real;
    ASSERT_GE(id, 0);
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("zip_add_file", {zip, S("x"), S("y")});
              }),
              "zip_add_file() - can't add new file as specified zip file is currently being saved");
    AwaitEvents(1);
    EXPECT_EQ(AsyncCapture_Events()[0].subtype, kSaveLoadEventSubtype);
    EXPECT_EQ(AsyncCapture_Events()[0].numbers, (std::map<std::string, double>{{"id", id}, {"status", 0}}));

    EXPECT_EQ(Call("zip_unzip", {S("packed.zip"), S("back")}).real, 2);
    EXPECT_EQ(Read(save + "/back/docs/one.txt"), "first file");
    EXPECT_EQ(Read(save + "/back/two.txt"), "second file");

    // A second save of the same object reports under its own id.
    const double again = Call("zip_save", {zip, S("packed2.zip")}).real;
    ASSERT_GE(again, 0);
    EXPECT_NE(again, id);
    AwaitEvents(2);
    EXPECT_EQ(AsyncCapture_Events()[1].numbers.at("id"), again);
    EXPECT_EQ(AsyncCapture_Events()[1].numbers.at("status"), 0);
}

TEST_F(ZipArchives, SaveFailuresReportOnceOrNotAtAll)
{
    CapturedStdOut out;
    RValue empty = Call("zip_create", {N(12)});
    EXPECT_NE(out.Text().find("compression level must be between 0 and 9 but specified value was 12"),
              std::string::npos);
    EXPECT_EQ(Call("zip_save", {empty, S("none.zip")}).real, -1);

    RValue zip = Call("zip_create", {});
    Call("zip_add_file", {zip, S("a"), S("absent.txt")});
    const double id = Call("zip_save", {zip, S("bad.zip")}).real;
    ASSERT_GE(id, 0);
    AwaitEvents(1);
    EXPECT_EQ(AsyncCapture_Events()[0].numbers.at("id"), id);
    EXPECT_EQ(AsyncCapture_Events()[0].numbers.at("status"), -1);
    EXPECT_FALSE(fs::exists(save + "/bad.zip"));
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("zip_save", {N(3), S("x")});
              }),
              "zip_save() - first argument should be zip file object");
}

TEST_F(ZipArchives, AsyncUnzipExtractsInTheBackgroundAndSkipsTheSameEntries)
{
    fs::create_directories(save);
    WriteArchive("in.zip", kHostileArchive);
    const double id = Call("zip_unzip_async", {S("in.zip"), S("async")}).real;
    ASSERT_GE(id, 0);
    AwaitEvents(1);
    EXPECT_EQ(AsyncCapture_Events()[0].numbers, (std::map<std::string, double>{{"id", id}, {"status", 0}}));
    EXPECT_EQ(Read(save + "/async/a.txt"), "alpha");
    EXPECT_EQ(Read(save + "/async/sub/b.txt"), "beta");
    EXPECT_FALSE(fs::exists(save + "/x.txt"));

    const double failed = Call("zip_unzip_async", {S("missing.zip"), S("async")}).real;
    AwaitEvents(2);
    EXPECT_EQ(AsyncCapture_Events()[1].numbers.at("id"), failed);
    EXPECT_EQ(AsyncCapture_Events()[1].numbers.at("status"), -1);
    int32_t highest = 0;
    EXPECT_EQ(Buffer_CountLive(&highest, nullptr), 0); // every staging buffer is gone
}

} // namespace
