// The freeze log in a temporary save area: the console echo always, the file
// only while Steam runs, rotated once per program run; and the time-stop answer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "game_boot.h"
#include "platform/steam.h"
#include "data/sandbox.h"
#include "script/string.h"
#include "support/capture_stdout.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A data home of its own, so the game's save area is a fresh temporary folder.
class TempDataHome {
public:
    TempDataHome()
    {
        char pattern[] = "/tmp/kelvrin-freeze-log-XXXXXX";
        root = mkdtemp(pattern);
        const char* old = std::getenv("XDG_DATA_HOME");
        if (old) m_previous = old;
        m_had = old != nullptr;
        setenv("XDG_DATA_HOME", root.c_str(), 1);
        LoadSave_ResetSavePrePend(); // the save area is worked out again, under the new data home
    }
    ~TempDataHome()
    {
        if (m_had)
            setenv("XDG_DATA_HOME", m_previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        LoadSave_ResetSavePrePend();
        Steam_SetRunning(false);
        fs::remove_all(root);
    }
    // The game's save area, made; empty (with a failure) when it is not under this home.
    fs::path SaveArea() const
    {
        const fs::path area = GetSavePrePend();
        if (area.string().rfind(root.string() + "/", 0) != 0) {
            ADD_FAILURE() << "the save area is not the temporary one: " << area;
            return {};
        }
        fs::create_directories(area);
        return area;
    }
    fs::path root;

private:
    std::string m_previous;
    bool m_had = false;
};

const std::regex kSessionLine(R"(=== session start: .+ gameVersion=2026093002 ===)");
const std::regex kEntryLine(R"(.+ (.*))");

// The lines of a log file, each ended as the engine's writeln ends a line
// (the text file layer writes a line end as CR LF).
std::vector<std::string> Lines(const fs::path& path)
{
    const std::string text = ReadFile(path);
    EXPECT_TRUE(text.empty() || text.back() == '\n') << path;
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TEST(FreezeLog, WritesOnlyWhileSteamRunsAndRotatesOncePerRun)
{
    TempDataHome home;
    ASSERT_TRUE(Game_RunBooted([&] {
        const fs::path area = home.SaveArea();
        if (area.empty()) return;
        const fs::path log = area / "freeze_log.txt", previous = area / "prev_freeze_log.txt";
        std::ofstream(log) << "last run\n";
        std::ofstream(previous) << "the run before\n";

        // Steam off: the console line only, and the rotation is not used up.
        {
            CapturedStdOut out;
            Game_Call("freeze_log", {"offline"});
            EXPECT_NE(out.Text().find("[freeze_log] offline\n"), std::string::npos) << out.Text();
        }
        EXPECT_EQ(ReadFile(log), "last run\n");
        EXPECT_EQ(ReadFile(previous), "the run before\n");

        Steam_SetRunning(true);
        Game_Call("freeze_log", {"first"});
        Game_Call("freeze_log", {"second"});
        EXPECT_EQ(ReadFile(previous), "last run\n"); // the older one is gone
        const std::vector<std::string> lines = Lines(log);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(std::regex_match(lines[0], kSessionLine)) << lines[0];
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[1], m, kEntryLine)) << lines[1];
        EXPECT_EQ(m[1], "first");
        ASSERT_TRUE(std::regex_match(lines[2], m, kEntryLine)) << lines[2];
        EXPECT_EQ(m[1], "second");
    }));
}

TEST(FreezeLog, TheFirstLogOfAFreshAreaStartsWithTheSessionLine)
{
    TempDataHome home;
    ASSERT_TRUE(Game_RunBooted([&] {
        const fs::path area = home.SaveArea();
        if (area.empty()) return;
        const fs::path log = area / "freeze_log.txt", previous = area / "prev_freeze_log.txt";
        Steam_SetRunning(true);
        // No earlier log: nothing to move, the file starts with the session line.
        Game_Call("freeze_log", {"hello"});
        EXPECT_FALSE(fs::exists(previous));
        std::vector<std::string> lines = Lines(log);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(std::regex_match(lines[0], kSessionLine)) << lines[0];
        EXPECT_TRUE(lines[1].size() > 6 && lines[1].compare(lines[1].size() - 6, 6, " hello") == 0) << lines[1];
    }));
}

TEST(FreezeLog, AFailedMoveIsReportedAndTheOldLogKeepsGrowing)
{
    TempDataHome home;
    ASSERT_TRUE(Game_RunBooted([&] {
        const fs::path area = home.SaveArea();
        if (area.empty()) return;
        const fs::path log = area / "freeze_log.txt", previous = area / "prev_freeze_log.txt";
        // A folder in the previous log's place, with something in it: the move cannot replace it.
        fs::create_directories(previous / "keep");
        std::ofstream(log) << "last run\n";
        Steam_SetRunning(true);
        CapturedStdOut out;
        Game_Call("freeze_log", {"entry"});
        Game_Call("freeze_log", {"more"});
        const std::string console = out.Text();
        EXPECT_NE(console.find("[freeze_log] could not move "), std::string::npos) << console;
        EXPECT_EQ(console.find("could not move ", console.find("could not move ") + 1), std::string::npos)
            << "the rotation is tried once";
        const std::vector<std::string> lines = Lines(log);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], "last run");
        EXPECT_TRUE(std::regex_match(lines[1], kSessionLine)) << lines[1];
    }));
}

} // namespace

namespace {

using krs::Value;

Value FreezeLogCreate(const char* object)
{
    return Game_Builtin("instance_create_depth", {0, 0, 0, Game_Builtin("asset_get_index", {object})});
}
void FreezeLogSet(const Value& instance, const char* member, const Value& value)
{
    Game_Builtin("variable_instance_set", {instance, member, value});
}

TEST(TimeStop, StandsStillForTransitionsScreensAndAHoldingTimeVoid)
{
    ASSERT_TRUE(Game_RunBooted([] {
        auto stopped = [] { return bool(Game_Call("TimeStopped")); };
        const Value manager = FreezeLogCreate("TransitionManager");
        FreezeLogSet(manager, "midTransition", false);
        EXPECT_FALSE(stopped());
        FreezeLogSet(manager, "midTransition", true);
        EXPECT_TRUE(stopped());
        FreezeLogSet(manager, "midTransition", false);

        // Any time void that holds time stops it, wherever it stands in the order.
        const Value idle = FreezeLogCreate("Timevoid"), holding = FreezeLogCreate("Timevoid");
        FreezeLogSet(idle, "stopped", false);
        FreezeLogSet(holding, "stopped", false);
        EXPECT_FALSE(stopped());
        FreezeLogSet(holding, "stopped", true);
        EXPECT_TRUE(stopped());
        FreezeLogSet(holding, "stopped", false);

        const Value finished = FreezeLogCreate("RunFinished");
        EXPECT_TRUE(stopped());
        Game_Builtin("instance_destroy", {finished});
        EXPECT_FALSE(stopped());
        FreezeLogCreate("Upgrade");
        EXPECT_TRUE(stopped());
    }));
}

} // namespace
