#include "host/game_change.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/runner_block.h"
#include "support/capture_stdout.h"

namespace fs = std::filesystem;

namespace {

class GameChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kelvrin-change-XXXXXX";
        folder = mkdtemp(pattern);
        unsetenv(kRunnerBlockVariable);
    }
    void TearDown() override
    {
        RunnerBlock_Release();
        unsetenv(kRunnerBlockVariable);
        fs::remove_all(folder);
    }
    std::string Read(const std::string& path) const
    {
        std::ifstream in(path);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<missing>");
    }
    std::string folder;
};

TEST_F(GameChange, ParametersSplitWithoutAShell)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Process_SplitParameters(nullptr), V{});
    EXPECT_EQ(Process_SplitParameters("  -game  other.dat "), (V{"-game", "other.dat"}));
    EXPECT_EQ(Process_SplitParameters("\"a b\" c\"d e\""), (V{"a b", "cd e"}));
    EXPECT_EQ(Process_SplitParameters("x; rm -rf / $(id) `id`"), (V{"x;", "rm", "-rf", "/", "$(id)", "`id`"}));
    EXPECT_EQ(Process_SplitParameters("\"\" \\\"q\\\""), (V{"", "\"q\""}));
}

TEST_F(GameChange, TheChildGetsItsArgumentsTheFolderAndTheBlockAndTheParentStopsWaitingWhenItEnds)
{
    ASSERT_EQ(
        [] {
            uint32_t error = 0;
            return RunnerBlock_CreateOrMap(&error);
        }(),
        RunnerBlockSetup::Created);
    std::ofstream(folder + "/child.sh")
        << "printf '%s|%s|%s' \"$1\" \"$KELVRIN_RUNNER_BLOCK_HANDLE\" \"$(pwd)\" > out.txt\n";
    const uint32_t before = RunnerBlock_HandOverCount();
    CapturedStdOut out;
    const int64_t pid = GameChange_Start("/bin/sh", "child.sh \"a b; touch pwned\"", folder.c_str());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(GameChange_AwaitHandOver(pid, before, kHandOverTimeoutMicros), HandOverResult::ChildExited);
    const std::string text = Read(folder + "/out.txt");
    EXPECT_EQ(text.substr(0, text.find('|')), "a b; touch pwned");
    EXPECT_NE(text.find('|'), text.rfind('|')); // a handle was exported
    EXPECT_NE(text.substr(text.find('|') + 1, 1), "|");
    EXPECT_EQ(text.substr(text.rfind('|') + 1), fs::canonical(folder).string());
    EXPECT_FALSE(fs::exists(folder + "/pwned"));
    EXPECT_EQ(std::getenv(kRunnerBlockVariable), nullptr); // the parent does not keep it

    EXPECT_EQ(GameChange_Start("/nonexistent/runner", "", nullptr), -1);
    EXPECT_NE(out.Text().find("CreateProcess() failed with error code: 0x2\n"), std::string::npos);
}

TEST_F(GameChange, AChildMapsTheInheritedBlockAndCountsItsFirstFrame)
{
    const int fd = memfd_create("test-block", 0);
    ASSERT_EQ(ftruncate(fd, sizeof(SharedRunnerBlock)), 0);
    auto* parent = static_cast<SharedRunnerBlock*>(
        mmap(nullptr, sizeof(SharedRunnerBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ASSERT_NE(parent, MAP_FAILED);
    new (parent) SharedRunnerBlock();
    parent->gameWidth = 321;
    char hex[32];
    std::snprintf(hex, sizeof hex, "%X", fd);
    setenv(kRunnerBlockVariable, hex, 1);
    uint32_t error = 0;
    ASSERT_EQ(RunnerBlock_CreateOrMap(&error), RunnerBlockSetup::Inherited);
    EXPECT_FALSE(RunnerBlock_IsFirstLaunch());
    EXPECT_EQ(std::getenv(kRunnerBlockVariable), nullptr);
    EXPECT_EQ(RunnerBlock_Get()->gameWidth, 321);
    RunnerBlock_NoteFramePresented();
    RunnerBlock_NoteFramePresented();
    EXPECT_EQ(parent->handOverCounter, 1u);
    munmap(parent, sizeof(SharedRunnerBlock));
    RunnerBlock_Release(); // closes fd

    for (const char* bad : {"ZZ", "", "7FFFFFF0", "0"}) {
        setenv(kRunnerBlockVariable, bad, 1);
        EXPECT_EQ(RunnerBlock_CreateOrMap(&error), RunnerBlockSetup::InheritFailed) << bad;
    }
}

} // namespace
