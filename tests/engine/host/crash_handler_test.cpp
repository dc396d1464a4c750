#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <unistd.h>

#include "host/command_line.h"
#include "platform/console.h"
#include "host/crash_handler.h"
#include "script/array.h"
#include "script/calls.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"
#include "support/capture_stdout.h"

namespace fs = std::filesystem;

namespace {

TEST(CrashDump, PathTakesOneSeparatorAndTheId)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/dumps", "/tmp/dumps/ID.dmp"},
        {"/tmp/dumps/", "/tmp/dumps/ID.dmp"},
        {"C:\\dumps\\", "C:\\dumps\\ID.dmp"},
    };
    for (auto [folder, path] : cases) EXPECT_EQ(CrashHandler_DumpPath(folder, "ID"), path) << folder;
}

TEST(CrashDump, IdsAreFreshVersionFourUuids)
{
    const std::string a = CrashHandler_NewUuid();
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << a;
    EXPECT_NE(a, CrashHandler_NewUuid());
}

TEST(CrashDump, WritesIntoTheDumpFolderAndSaysWhere)
{
    const fs::path folder = fs::temp_directory_path() / ("dumps_" + std::to_string(getpid())) / "nested";
    g_RunnerOptions.miniDumpDir = folder.string();
    CapturedStdOut out;
    const CrashInfo info{0xC0000005, nullptr, SIGSEGV};
    CrashHandler_WriteMiniDump(&info);
    g_RunnerOptions.miniDumpDir.clear();

    ASSERT_TRUE(fs::is_directory(folder));
    const auto entry = *fs::directory_iterator(folder);
    EXPECT_EQ(entry.path().extension(), ".dmp");
    EXPECT_GT(fs::file_size(entry.path()), 0u);
    const std::string text = out.Text();
    EXPECT_NE(text.find("CreateMiniDump called...\nminidump - " + entry.path().stem().string() + "\n"),
              std::string::npos);
    EXPECT_NE(text.find("Minidump created.\nMinidump filepath is " + entry.path().string() + ".\n"), std::string::npos);
    fs::remove_all(folder.parent_path());
}

TEST(CrashDump, AnUnwritableFolderIsReported)
{
    g_RunnerOptions.miniDumpDir = "/proc/no-dumps-here";
    CapturedStdOut out;
    CrashHandler_WriteMiniDump(nullptr);
    g_RunnerOptions.miniDumpDir.clear();
    EXPECT_TRUE(
        std::regex_search(out.Text(), std::regex("CreateFile /proc/no-dumps-here/.*\\.dmp failed\\. Error: \\d+ \n")));
}

// The crash texts go to standard output; the death tests read stderr, so the
// child points the consoles there first.
TEST(CrashHandlerDeathTest, FilterPrintsTheHeadlessTextsAndExitsWithOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Console_SetStdOut(stderr);
            CrashHandler_Filter(CrashInfo{0xC0000005, reinterpret_cast<void*>(0x10), SIGSEGV});
        },
        ::testing::ExitedWithCode(1), "\nException detected during headless!\nKRS stack frame is!\n");
}

void FakeCallStack(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitStringCopy(Array_SlotForWrite(&result, 0), "krs_Script_inner:7");
    RValue_InitReal(Array_SlotForWrite(&result, 1), 3); // not a string: skipped
    RValue_InitStringCopy(Array_SlotForWrite(&result, 2), "krs_Object_main_Step_0:2");
}

TEST(CrashHandlerDeathTest, FilterListsTheScriptCallStackAndTheRunningBuiltin)
{
    static const BuiltinEntry kRunning{"array_sort", nullptr, 2};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Console_SetStdOut(stderr);
            Function_Add("debug_get_callstack", &FakeCallStack, 0, false);
            g_RunningBuiltin = &kRunning;
            CrashHandler_Filter(CrashInfo{0xC0000005, nullptr, SIGSEGV});
        },
        ::testing::ExitedWithCode(1),
        "KRS stack frame is!\nkrs_Script_inner:7\nkrs_Object_main_Step_0:2\nFailing function is\narray_sort\n");
}

TEST(CrashHandlerDeathTest, InstalledHandlerCatchesAFault)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Console_SetStdOut(stderr);
            CrashHandler_Install();
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(1), "Exception detected during headless!");
}

TEST(CrashHandlerDeathTest, FatalRuntimeErrorPrintsAndExitsWithOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Console_SetStdOut(stderr);
            CrashHandler_FatalRuntimeError(2, "file.cpp", 12, "bad thing");
        },
        ::testing::ExitedWithCode(1), "Error type 2 at file.cpp line 12 in bad thing");
}

} // namespace
