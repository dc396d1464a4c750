#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "host/file_unpack.h"

namespace fs = std::filesystem;

namespace {

class UnpackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("unpack_test_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "work");
        work = root / "work";
    }
    void TearDown() override
    {
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
    }
    void Touch(const fs::path& path, const std::string& text = "x") { std::ofstream(path) << text; }
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root;
    fs::path work;
};

TEST_F(UnpackTest, MovesFlattenedNamesIntoTheirFolders)
{
    Touch(work / "a@b@c", "deep");
    Touch(work / "levels@map1", "m");
    Touch(work / "plain.txt");
    EXPECT_EQ(Runner_UnpackAtNames(work.c_str()), 2);
    EXPECT_EQ(Read(work / "a" / "b" / "c"), "deep");
    EXPECT_EQ(Read(work / "levels" / "map1"), "m");
    EXPECT_FALSE(fs::exists(work / "a@b@c"));
    EXPECT_TRUE(fs::exists(work / "plain.txt"));
}

TEST_F(UnpackTest, LeavesAloneWhatItMustNotMove)
{
    // Names that would leave the folder or have no file name.
    const char* refused[] = {"@x", "x@", "a@@b", "a@..@x", "..@x", "a@.@x", "a@.."};
    for (const char* name : refused) Touch(work / name);
    Touch(work / ".hidden@y");
    Touch(work / "readonly@y");
    fs::permissions(work / "readonly@y", fs::perms::owner_write, fs::perm_options::remove);
    fs::create_directories(work / "d@e");
    fs::create_symlink(work / "plain", work / "link@z");

    EXPECT_EQ(Runner_UnpackAtNames(work.c_str()), 0);
    for (const char* name : refused) EXPECT_TRUE(fs::exists(work / name)) << name;
    for (const char* name : {".hidden@y", "readonly@y", "d@e"}) EXPECT_TRUE(fs::exists(work / name)) << name;
    EXPECT_TRUE(fs::is_symlink(work / "link@z"));
    EXPECT_FALSE(fs::exists(root / "x"));
    EXPECT_FALSE(fs::exists(work / "y"));
}

TEST_F(UnpackTest, NeverReplacesNorFollowsALinkOutOfTheFolder)
{
    fs::create_directories(work / "a");
    Touch(work / "a" / "b", "old");
    Touch(work / "a@b", "new");
    fs::create_directories(root / "outside");
    fs::create_directory_symlink(root / "outside", work / "out");
    Touch(work / "out@escape");
    Touch(work / "f");
    Touch(work / "f@g"); // a file sits where the folder would be

    EXPECT_EQ(Runner_UnpackAtNames(work.c_str()), 0);
    EXPECT_EQ(Read(work / "a" / "b"), "old");
    EXPECT_TRUE(fs::exists(work / "a@b"));
    EXPECT_FALSE(fs::exists(root / "outside" / "escape"));
    EXPECT_TRUE(fs::exists(work / "out@escape"));
    EXPECT_TRUE(fs::exists(work / "f@g"));
}

} // namespace
