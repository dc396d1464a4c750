#include "data/sandbox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <atomic>
#include <thread>
#include <string>

#include "script/jobs.h"
#include "support/temp_sandbox.h"

namespace fs = std::filesystem;

namespace {

// A bundle at games/X beside a prefix sibling games/X2; the process runs in the bundle.
class SandboxTest : public ::testing::Test {
protected:
    SandboxTest() : box("games/X", "Marrow"), root(box.root), bundle(box.bundle), dataHome(box.dataHome)
    {
        fs::create_directories(bundle + "/levels");
        fs::create_directories(root + "/games/X2");
        Enter(bundle);
    }
    void Enter(const std::string& dir) { box.Enter(dir); }

    static std::pair<int, std::string> Read(const char* name)
    {
        char out[2048];
        const int r = LoadSave_ResolveReadPath(out, sizeof out, name);
        return {r, out};
    }
    static std::pair<int, std::string> Write(const char* name)
    {
        char out[2048];
        const int r = LoadSave_ResolveWritePath(out, sizeof out, name);
        return {r, out};
    }
    std::string Save() const { return dataHome + "/Marrow"; }

    TempSandbox box;
    const std::string root, bundle, dataHome;
};

using Result = std::pair<int, std::string>;

} // namespace

TEST_F(SandboxTest, ReadsResolveToTheBundle)
{
    EXPECT_EQ(Read("levels\\a.txt"), Result(0, bundle + "/levels/a.txt"));
    EXPECT_EQ(Read("./levels/../levels/a.txt"), Result(0, bundle + "/levels/a.txt"));
    EXPECT_EQ(Read((bundle + "/levels/a.txt").c_str()), Result(0, bundle + "/levels/a.txt"));
    EXPECT_EQ(Read(nullptr), Result(-1, ""));
    // Refused: outside the bundle, climbing out of it, a sibling that shares its prefix.
    EXPECT_EQ(Read("/etc/passwd"), Result(0, ""));
    EXPECT_EQ(Read("../X2/secret"), Result(0, ""));
    EXPECT_EQ(Read((root + "/games/X2/secret").c_str()), Result(0, ""));
    EXPECT_EQ(Read("../../../../../../../etc/passwd"), Result(0, ""));
}

TEST_F(SandboxTest, RelativeReadsFromElsewhereAreRebasedOntoTheBundle)
{
    Enter(root);
    LoadSave_SetWorkingFolder(nullptr);
    EXPECT_EQ(Read("levels/a.txt"), Result(0, bundle + "/levels/a.txt"));
    EXPECT_EQ(Read("games/X/levels/a.txt"), Result(0, bundle + "/levels/a.txt"));
}

TEST_F(SandboxTest, WritesLandInTheSaveArea)
{
    EXPECT_STREQ(GetSavePrePend(), (Save() + "/").c_str());
    EXPECT_EQ(Write("levels\\a.txt"), Result(0, Save() + "/levels/a.txt"));
    EXPECT_EQ(Write((bundle + "/levels/a.txt").c_str()), Result(0, Save() + "/levels/a.txt"));
    EXPECT_EQ(Write((Save() + "/b.sav").c_str()), Result(0, Save() + "/b.sav"));
    EXPECT_EQ(Write(""), Result(-1, ""));
    EXPECT_EQ(Write(nullptr), Result(-1, ""));
    // Refused: climbing out of the save area, absolute paths elsewhere, prefix siblings.
    EXPECT_EQ(Write("../Other/x.sav"), Result(-1, ""));
    EXPECT_EQ(Write("/etc/x"), Result(-1, ""));
    EXPECT_EQ(Write((root + "/games/X2/x").c_str()), Result(-1, ""));
    EXPECT_EQ(Write((dataHome + "/Marrow2/x").c_str()), Result(-1, ""));
}

TEST_F(SandboxTest, SaveAreaBelowTheCurrentFolderIsNotNestedAgain)
{
    Enter(root);
    EXPECT_EQ(Write("a.sav"), Result(0, Save() + "/a.sav"));
}

TEST_F(SandboxTest, AllowListsAndSandboxSwitch)
{
    const std::string tempDir = root + "/tmp/Game";
    LoadSave_AddAllowedPrefix(&g_pWriteAllowedPaths, (tempDir + "/").c_str(), true);
    LoadSave_AddAllowedPrefix(&g_pWriteAllowedPaths, (root + "/Data/Save.DAT").c_str(), false);
    EXPECT_EQ(Write((tempDir + "/x.bin").c_str()), Result(0, tempDir + "/x.bin"));
    EXPECT_EQ(Write((root + "/tmp/GameX/x.bin").c_str()), Result(-1, ""));
    EXPECT_EQ(Write((root + "/tmp/game/x.bin").c_str()), Result(-1, "")); // folders: case-sensitive
    EXPECT_EQ(Write((root + "/data/save.dat").c_str()), Result(0, root + "/data/save.dat"));
    EXPECT_EQ(Write((root + "/Data/Save.DAT.bak").c_str()), Result(-1, ""));
    EXPECT_TRUE(LoadSave_MatchAllowedPrefixUTF8(g_pWriteAllowedPaths, (tempDir + "/a/b").c_str()));
    EXPECT_FALSE(LoadSave_MatchAllowedPrefixUTF8(g_pWriteAllowedPaths, (root + "/Data/Save.DAT").c_str()));

    LoadSave_SetSandboxOff(true);
    EXPECT_EQ(Write("/etc/x"), Result(0, "/etc/x"));
    EXPECT_EQ(Read("/etc/passwd"), Result(0, "/etc/passwd"));
    LoadSave_SetSandboxOff(false);
}

TEST_F(SandboxTest, NoSaveAreaKeepsWritesInTheCurrentFolder)
{
    for (const char* bad : {"", "..", ".", "a/b", "a\\b", "x..y", "tab\there"}) {
        EXPECT_FALSE(LoadSave_ValidProjectName(bad)) << bad;
        LoadSave_SetProjectName(bad, false);
        EXPECT_STREQ(GetSavePrePend(), "") << bad;
        // Relative names stay in the current folder, folded; nothing absolute, nothing above it.
        EXPECT_EQ(Write("a.sav"), Result(0, bundle + "/a.sav")) << bad;
        EXPECT_EQ(Write("saves\\..\\b\\c.sav"), Result(0, bundle + "/b/c.sav")) << bad;
        EXPECT_EQ(Write("../escape.sav"), Result(-1, "")) << bad;
        EXPECT_EQ(Write("a/../../escape.sav"), Result(-1, "")) << bad;
        EXPECT_EQ(Write((bundle + "/abs.sav").c_str()), Result(-1, "")) << bad;
        EXPECT_EQ(Write("/etc/passwd"), Result(-1, "")) << bad;
    }
    EXPECT_TRUE(LoadSave_ValidProjectName("Marrow Keep"));
}

// A link planted in the save area (or the bundle) never leads a read, a write, a delete or a
// new folder out of it, whichever way the files are opened.
TEST_F(SandboxTest, LinksOutOfTheSaveAreaAreNotFollowed)
{
    const std::string outside = root + "/outside";
    fs::create_directories(outside);
    fs::create_directories(Save());
    std::ofstream(outside + "/secret.txt") << "secret";
    fs::create_symlink(outside + "/secret.txt", Save() + "/link.sav");
    fs::create_symlink(outside, Save() + "/dir");
    fs::create_symlink(outside + "/new.sav", Save() + "/dangling.sav");
    fs::create_symlink(outside + "/secret.txt", bundle + "/link.txt");
    std::ofstream(Save() + "/inside.sav") << "inside";

    for (bool openat2 : {true, false}) {
        LoadSave_UseOpenat2(openat2);
        int size = -1;
        EXPECT_EQ(LoadSave_ReadSaveFile("link.sav", &size), nullptr) << openat2;
        EXPECT_EQ(LoadSave_ReadSaveFile("dir/secret.txt", &size), nullptr) << openat2;
        EXPECT_EQ(LoadSave_ReadBundleFile("link.txt", &size), nullptr) << openat2;
        EXPECT_FALSE(LoadSave_SaveFileExists("link.sav")) << openat2;
        EXPECT_FALSE(LoadSave_SaveFileExists("dir/secret.txt")) << openat2;
        EXPECT_FALSE(LoadSave_FileExists("link.txt")) << openat2;

        EXPECT_FALSE(LoadSave_WriteSaveFile("link.sav", "x", 1)) << openat2;
        EXPECT_FALSE(LoadSave_WriteSaveFile("dir/secret.txt", "x", 1)) << openat2;
        EXPECT_FALSE(LoadSave_WriteSaveFile("dangling.sav", "x", 1)) << openat2;
        EXPECT_FALSE(LoadSave_WriteSaveFile("dir/deeper/new.sav", "x", 1)) << openat2;
        EXPECT_FALSE(LoadSave_DeleteSaveFile("dir/secret.txt")) << openat2;

        std::ifstream in(outside + "/secret.txt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "secret") << openat2;
        EXPECT_FALSE(fs::exists(outside + "/new.sav")) << openat2;
        EXPECT_FALSE(fs::exists(outside + "/deeper")) << openat2;

        // Files that really are inside still work.
        uint8_t* block = LoadSave_ReadSaveFile("inside.sav", &size);
        ASSERT_NE(block, nullptr) << openat2;
        EXPECT_STREQ(reinterpret_cast<char*>(block), "inside");
        LoadSave_FreeBlock(block);
        EXPECT_TRUE(LoadSave_WriteSaveFile("sub/ok.sav", "ok", 2)) << openat2;
        EXPECT_TRUE(LoadSave_DeleteSaveFile("sub/ok.sav")) << openat2;
    }
    LoadSave_UseOpenat2(true);
    // The links themselves are still there, untouched.
    EXPECT_TRUE(fs::is_symlink(Save() + "/link.sav"));
}

TEST_F(SandboxTest, WholeFileWriteReadDelete)
{
    EXPECT_TRUE(LoadSave_WriteSaveFile("deep/dir/a.sav", "hello", 5));
    EXPECT_TRUE(LoadSave_SaveFileExists("deep/dir/a.sav"));
    EXPECT_FALSE(LoadSave_FileExists("deep/dir/a.sav"));
    int size = -1;
    uint8_t* block = LoadSave_ReadSaveFile("deep/dir/a.sav", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_STREQ(reinterpret_cast<char*>(block), "hello");
    LoadSave_FreeBlock(block);
    EXPECT_TRUE(LoadSave_DeleteSaveFile("deep/dir/a.sav"));
    EXPECT_FALSE(LoadSave_SaveFileExists("deep/dir/a.sav"));
    EXPECT_FALSE(LoadSave_WriteSaveFile("../escape.sav", "x", 1));

    std::ofstream(bundle + "/empty.txt").close();
    block = LoadSave_ReadBundleFile("empty.txt", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(block[0], 0);
    LoadSave_FreeBlock(block);
    EXPECT_EQ(LoadSave_ReadBundleFile("missing.txt", &size), nullptr);
    EXPECT_FALSE(File_Exists(bundle.c_str())); // a folder is not a file
}

namespace {

struct AsyncResult {
    std::atomic<bool> done{false};
    std::string text;
    int size = -1;
};

void TakeBlock(uint8_t* block, int size, void* user)
{
    auto* result = static_cast<AsyncResult*>(user);
    result->size = size;
    if (block != nullptr) result->text.assign(reinterpret_cast<char*>(block), size_t(size));
    LoadSave_FreeBlock(block);
    result->done = true;
}

} // namespace

TEST_F(SandboxTest, AsyncReadRunsOnAWorker)
{
    std::ofstream(bundle + "/levels/a.txt") << "level";
    EXPECT_FALSE(LoadSave_ReadFileAsync("levels/a.txt", TakeBlock, nullptr)); // no job manager yet
    JobManager manager;
    manager.Init(2);
    g_pJobManager = &manager;
    AsyncResult found, missing;
    ASSERT_TRUE(LoadSave_ReadFileAsync("levels\\a.txt", TakeBlock, &found));
    ASSERT_TRUE(LoadSave_ReadFileAsync("../outside.txt", TakeBlock, &missing));
    while (!found.done || !missing.done) std::this_thread::yield();
    EXPECT_EQ(found.text, "level");
    EXPECT_EQ(found.size, 5);
    EXPECT_EQ(missing.size, 0);
    EXPECT_FALSE(LoadSave_ReadFileAsync(nullptr, TakeBlock, nullptr));
    g_pJobManager = nullptr;
}
