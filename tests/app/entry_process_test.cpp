#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "gamedata_writer.h"

extern char** environ;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string out;
};

// Runs the built executable (beside the test tree, or a copy of it) with the arguments, no shell involved.
Outcome RunMarrowKeep(const std::vector<std::string>& arguments,
                      const std::string& program = std::filesystem::absolute("../app/marrow-keep").string())
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    Outcome outcome;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return outcome;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    char block[4096];
    for (ssize_t n; (n = read(pipeFds[0], block, sizeof block)) > 0;) outcome.out.append(block, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

const char* const kBanner = "\n***************************************\n *     Kelvrin v24.14.4.268    *\n"
                            "***************************************\n";

TEST(MarrowKeep, AMissingGameFileIsReportedWithExitCodeOne)
{
    const Outcome run = RunMarrowKeep({"-game", "some/file.win", "-normalprocesspriority"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.rfind(kBanner, 0), 0u) << run.out;
    const std::string full = (std::filesystem::current_path() / "some/file.win").string();
    EXPECT_NE(run.out.find("Unable to find game!!: " + full), std::string::npos) << run.out;
    // Said to be missing, not refused by the file sandbox.
    EXPECT_NE(run.out.find("The game file " + full + " does not exist\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("not allowing file operation"), std::string::npos) << run.out;
}

// The build puts the game's data file beside the executable: a copy elsewhere has no game at all.
TEST(MarrowKeep, NoGameAtAllEndsWithExitCodeOne)
{
    char pattern[] = "/tmp/kelvrin-nogame-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    const std::filesystem::path program = folder / "marrow-keep";
    std::filesystem::copy_file(std::filesystem::absolute("../app/marrow-keep"), program);
    for (const char* mode : {"-headless", "-normalprocesspriority"}) {
        const Outcome run = RunMarrowKeep({mode}, program.string());
        EXPECT_EQ(run.exitCode, 1) << mode;
        EXPECT_EQ(run.out.rfind(kBanner, 0), 0u) << run.out;
    }
    std::filesystem::remove_all(folder);
}

// The demo carries bytecode of its own: it runs that, not the game's compiled functions at its code indices.
TEST(MarrowKeep, ADataFileWithItsOwnCodeRunsItInsteadOfTheGame)
{
    const std::string demo = std::filesystem::absolute("../demo/data.win").string();
    const Outcome run = RunMarrowKeep({"-game", demo, "-headless", "-normalprocesspriority"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("The game data carries its own code: the compiled code is not used"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Entering main loop."), std::string::npos) << run.out;
}

TEST(MarrowKeep, StartsTheGameBesideItWithoutGameOption)
{
    ASSERT_TRUE(std::filesystem::exists("../app/data.win"));
    const Outcome run = RunMarrowKeep({"-headless", "-normalprocesspriority"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("/app/data.win"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Entering main loop."), std::string::npos) << run.out;
}

// Game files the loader refuses: the run ends with exit code 1 and the loader's message.
TEST(MarrowKeep, ARefusedGameFileEndsWithExitCodeOne)
{
    char pattern[] = "/tmp/kelvrin-refused-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    auto header = [] {
        GameDataWriter w;
        HeaderDesc h;
        h.projectName = "RefusedTest";
        WriteHeader(w, h);
        return w;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Case> cases;
    {
        GameDataWriter w = header();
        WriteFunctions(w, {{"no_such_function_anywhere", {{-1, 12}}}}, true);
        cases.push_back({"unknown-function.win", w.Build(), "Unable to find function no_such_function_anywhere"});
    }
    {
        GameDataWriter w = header();
        WriteIdList(w, "GLOB", {1, 2, 3});
        std::vector<uint8_t> bytes = w.Build();
        bytes.resize(bytes.size() - 6);
        cases.push_back({"truncated.win", bytes, "Error attempting to load wad file with unexpected size"});
    }
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), file);
        std::fclose(file);
        const Outcome run = RunMarrowKeep({"-game", path, "-normalprocesspriority"});
        EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.name << "\n" << run.out;
    }
    std::filesystem::remove_all(folder);
}

// A game whose header leaves debugging on: "-profiledump" writes the report at shut-down
// (headless: no frame runs).
TEST(MarrowKeep, ProfileDumpWritesTheReportAtShutDown)
{
    char pattern[] = "/tmp/kelvrin-profile-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    GameDataWriter w;
    HeaderDesc h;
    h.projectName = "ProfileTest";
    h.debugOff = 0;
    WriteHeader(w, h);
    const std::vector<uint8_t> bytes = w.Build();
    const std::string game = folder + "/profile.win";
    std::FILE* file = std::fopen(game.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    const std::string report = folder + "/report.txt";
    const Outcome run = RunMarrowKeep({"-game", game, "-headless", "-profiledump", report, "-normalprocesspriority"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("Dumping profile data to " + report + "\n"), std::string::npos) << run.out;
    std::FILE* in = std::fopen(report.c_str(), "r");
    ASSERT_NE(in, nullptr) << run.out;
    char text[4096] = {};
    std::fread(text, 1, sizeof text - 1, in);
    std::fclose(in);
    EXPECT_EQ(std::string(text),
              game + " (Win32)\n\n" // the platform `os_type` gives
                     "Frame Count:                   0\n"
                     "Frame total ms:                0\n"
                     "Average frame time(ms):        0.00\n"
                     "Average step time(ms):         0.00\n"
                     "\n"
                     "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME\n");
    std::filesystem::remove_all(folder);
}

} // namespace
