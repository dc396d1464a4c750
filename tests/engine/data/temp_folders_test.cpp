#include "data/temp_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/sandbox.h"

namespace fs = std::filesystem;

namespace {

TEST(TempFolders, TheTemporaryFolderIsPrivateOpenToTheSandboxAndGoesWithItsContents)
{
    char pattern[] = "/tmp/kelvrin-tmp-XXXXXX";
    const std::string base = mkdtemp(pattern);
    const char* old = std::getenv("TMPDIR");
    const std::string previous = old ? old : "";
    setenv("TMPDIR", base.c_str(), 1);
    TempFolder_Delete();
    ASSERT_TRUE(TempFolder_Create("Marrow"));
    const std::string folder = TempFolder_Get();
    EXPECT_EQ(folder.rfind(base + "/Marrow.", 0), 0u) << folder;
    struct stat info;
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_TRUE(LoadSave_MatchAllowedPrefix(g_pWriteAllowedPaths, (folder + "deep/file").c_str()));
    EXPECT_TRUE(LoadSave_MatchAllowedPrefix(g_pReadAllowedPaths, (folder + "file").c_str()));

    fs::create_directories(folder + "a/b");
    std::ofstream(folder + "a/b/f") << "x";
    std::ofstream(base + "/outside") << "keep";
    fs::create_symlink(base + "/outside", folder + "a/link");
    TempFolder_Delete();
    EXPECT_EQ(TempFolder_Get(), nullptr);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(base + "/outside")); // a link is removed, never followed

    if (old)
        setenv("TMPDIR", previous.c_str(), 1);
    else
        unsetenv("TMPDIR");
    fs::remove_all(base);
}

TEST(TempFolders, DirectoryCreateMakesEveryMissingLevel)
{
    char pattern[] = "/tmp/kelvrin-dir-XXXXXX";
    const std::string base = mkdtemp(pattern);
    fs::create_directories(base + "/a");
    EXPECT_TRUE(Folder_CreateTree((base + "/a/b/c/").c_str()));
    EXPECT_TRUE(Folder_IsDirectory((base + "/a/b/c").c_str()));
    EXPECT_TRUE(Folder_CreateTree((base + "/a").c_str()));
    EXPECT_FALSE(Folder_CreateTree(""));
    std::ofstream(base + "/file") << "x";
    EXPECT_FALSE(Folder_CreateTree((base + "/file/sub").c_str()));
    EXPECT_TRUE(Directory_DeleteRecursive((base + "/a").c_str()));
    EXPECT_FALSE(fs::exists(base + "/a"));
    fs::remove_all(base);
}

} // namespace
