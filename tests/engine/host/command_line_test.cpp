#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "debug/debug_overlay.h"
#include "host/command_line.h"
#include "platform/console.h"
#include "host/entry.h"
#include "platform/clock.h"
#include "script/gc.h"
#include "support/capture_stdout.h"

namespace {

std::vector<std::string> Tokens(const char* line)
{
    std::vector<std::string> tokens;
    std::string token;
    for (size_t position = 0; line[position] != 0;) {
        position = CommandLine_NextToken(position, line, &token);
        tokens.push_back(token);
    }
    return tokens;
}

TEST(CommandLineTokens, QuotesSeparatorsAndText)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* line;
        V tokens;
    };
    const Case cases[] = {
        {"run.exe -game \"C:/My Games/data.win\"", V{"run.exe", "-game", "C:/My Games/data.win"}},
        {"abc\"d e\"fg", V{"abcd efg"}},
        {"  \t-a\r\n-b  ", V{"-a", "-b", ""}},
        {"\"\"", V{""}},
        {"\"unclosed quote runs to the end", V{"unclosed quote runs to the end"}},
        {"-game caf\xc3\xa9/d\xc3\xa4ta.win", V{"-game", "caf\xc3\xa9/d\xc3\xa4ta.win"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.line), c.tokens) << c.line;
}

TEST(CommandLineTokens, LongTokensAreCutButNotSplit)
{
    const std::string line = std::string(5000, 'x') + " next";
    const auto tokens = Tokens(line.c_str());
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], std::string(kCommandLineMaxToken, 'x'));
    EXPECT_EQ(tokens[1], "next");
}

TEST(CommandLineTokens, JoinSplitsBackIntoTheArguments)
{
    const char* argv[] = {"/opt/mk/marrow-keep", "-game", "/tmp/with space/data.win", "", "plain"};
    const std::string line = CommandLine_Join(5, argv);
    EXPECT_EQ(Tokens(line.c_str()),
              (std::vector<std::string>{"/opt/mk/marrow-keep", "-game", "/tmp/with space/data.win", "", "plain"}));
}

TEST(CommandLineTokens, QuoteCharactersAreDroppedWithoutMovingTheOtherArguments)
{
    using V = std::vector<std::string>;
    struct Case {
        V arguments;
        V tokens;
    };
    const Case cases[] = {
        {V{"mk", "\"", "-game", "a.win"}, V{"mk", "", "-game", "a.win"}},
        {V{"mk", "\"\"\"", "last"}, V{"mk", "", "last"}},
        {V{"mk", "-game", "\""}, V{"mk", "-game", ""}},
        {V{"mk", "say \"hi\"", "x"}, V{"mk", "say hi", "x"}},
        {V{"mk", "a\"b", "\" \""}, V{"mk", "ab", " "}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv;
        for (const std::string& a : c.arguments) argv.push_back(a.c_str());
        const std::string line = CommandLine_Join(int(argv.size()), argv.data());
        EXPECT_EQ(Tokens(line.c_str()), c.tokens) << line;
    }
}

// Resets the state the parser writes, so each case starts from the process defaults.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        g_RunnerOptions = RunnerOptions{};
        DebugOverlay_Flags[0] = DebugOverlay_Flags[1] = 0;
        Runner_SetGameDataPath("");
        Console_SetOutputDebugString(false);
        Console_SetLogFile(ConsoleLogFile::Output, nullptr);
        Console_SetLogFile(ConsoleLogFile::DebugOutput, nullptr);
        Console_SetTraceEnabled(false);
        GC_Enabled = true;
        Timing_SetSleepMargin(10);
        g_Runner.relaunchTokens.clear();
        g_Runner.restart = false;
    }
    void Parse(const std::string& line)
    {
        CapturedStdOut out;
        CommandLine_Parse(line.c_str());
        banner = out.Text();
    }
    std::string banner;
};

TEST_F(CommandLineTest, PrintsTheBannerEvenForAnEmptyLine)
{
    for (const char* line : {"", "run.exe"}) {
        Parse(line);
        EXPECT_EQ(banner, "\n***************************************\n *     Kelvrin v24.14.4.268    *\n"
                          "***************************************\n");
    }
}

TEST_F(CommandLineTest, EveryOptionReachesItsSwitch)
{
    const RunnerOptions& o = g_RunnerOptions;
    struct Case {
        const char* arguments;
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {"-trace", [&] { return o.trace; }},
        {"-vmtrace", [&] { return o.vmTrace; }},
        {"-ext", [&] { return o.ext; }},
        {"-noerrors", [&] { return o.noErrors; }},
        {"-oldexec", [&] { return !o.codeExecution; }},
        {"-noaudio", [&] { return o.noAudio; }},
        {"-inawindow", [&] { return o.inAWindow; }},
        {"-minidump", [&] { return o.miniDump && !o.fullMiniDump; }},
        {"-fullminidump", [&] { return o.fullMiniDump; }},
        {"-outputdebugstring", [] { return Console_GetOutputDebugString(); }},
        {"-minidumpdir /tmp/dumps", [&] { return o.miniDumpDir == "/tmp/dumps"; }},
        {"-game a.win -game b.win", [] { return Runner_GameDataPath() == "b.win"; }},
        {"-exit next.win", [&] { return o.exitPath == "next.win"; }},
        {"-dir x -dvdebugpath y -trace", [&] { return o.trace; }}, // values are consumed
        {"-record rec.bin", [&] { return o.record && o.recordFile == "rec.bin"; }},
        {"-steam", [&] { return o.steam; }},
        {"-software -intel -vanillaGFX -compresstextures -runTest", [&] { return !o.steam && o.codeExecution; }},
        {"-audiodebug", [] { return DebugOverlay_Flags[0] == 0x40000010 && DebugOverlay_Flags[1] == 0; }},
        {"-networkdebug", [&] { return o.networkDebug; }},
        {"-playback play.bin", [&] { return o.playback && o.playbackFile == "play.bin"; }},
        {"-headless", [&] { return o.headless && !GC_Enabled; }},
        {"-profiledump prof.txt 120", [&] { return o.profileDumpFile == "prof.txt" && o.profileFrames == 120; }},
        // Without an interval the next option stays an option.
        {"-profiledump prof.txt -headless",
         [&] { return o.profileDumpFile == "prof.txt" && o.profileFrames == 0 && o.headless; }},
        {"-sleepmargin 3", [&] { return o.sleepMarginGiven && Timing_GetSleepMargin() == 3; }},
        {"-multivb", [&] { return o.noVertexBufferChoice; }},
        {"-novb", [&] { return o.noVertexBufferChoice; }},
        {"-manualvsync", [&] { return o.manualVSync; }},
        {"-nodirectinput", [&] { return o.noDirectInput; }},
        {"-wallpaper", [&] { return o.wallpaper; }},
        {"-monitor span", [&] { return o.monitor == MonitorChoice::Span; }},
        {"-monitor main", [&] { return o.monitor == MonitorChoice::Main; }},
        {"-monitor 2", [&] { return o.monitor == MonitorChoice::Index && o.monitorIndex == 2; }},
        {"-normalprocesspriority", [&] { return o.normalProcessPriority; }},
        {"-debug", [] { return DebugOverlay_Flags[0] == 0x40000002 && DebugOverlay_Flags[1] == 0x40000002; }},
        {"-game x.win -debug", [] { return DebugOverlay_Flags[0] == 0 && DebugOverlay_Flags[1] == 0; }},
        {"-TRACE -trace=1 trace", [&] { return !o.trace; }},     // names match exactly
        {"-minidumpdir", [&] { return o.miniDumpDir.empty(); }}, // value missing at the end
    };
    for (const Case& c : cases) {
        Reset();
        Parse(std::string("run.exe ") + c.arguments);
        EXPECT_TRUE(c.holds()) << c.arguments;
    }
}

TEST_F(CommandLineTest, DebugIsIgnoredWhenDataSitsBesideTheProgram)
{
    Runner_SetGameDataPath("/opt/mk/data.win");
    Parse("run.exe -debug");
    EXPECT_EQ(DebugOverlay_Flags[0], 0u);
    EXPECT_EQ(DebugOverlay_Flags[1], 0u);
}

TEST_F(CommandLineTest, EachPassResetsOnlyItsOwnSwitches)
{
    Parse("run.exe -ext -noaudio -inawindow -oldexec -record r -playback p -audiodebug -trace -steam");
    DebugOverlay_Flags[1] = 7;
    Parse("run.exe");
    const RunnerOptions& o = g_RunnerOptions;
    EXPECT_FALSE(o.ext || o.noAudio || o.inAWindow || o.record || o.playback);
    EXPECT_TRUE(o.codeExecution);
    EXPECT_EQ(DebugOverlay_Flags[0], 0u);
    EXPECT_EQ(DebugOverlay_Flags[1], 7u);
    EXPECT_TRUE(o.trace && o.steam); // kept from the earlier pass
}

TEST_F(CommandLineTest, LogOptionsChooseTheConsolesFiles)
{
    Parse("run.exe -debugoutput /nonexistent/d.log");
    EXPECT_NE(g_TraceConsole, nullptr);
    CapturedStdOut out;
    g_TraceConsole->Output("traced");
    EXPECT_EQ(out.Text(), "traced");
}

TEST_F(CommandLineTest, DebugOutputTakesNoFollowingOptionAsItsFile)
{
    const std::string folder = ::testing::TempDir() + "debugoutput-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string log = folder + "/d.log";
    const struct {
        std::string arguments;
        std::string game; // the game-data path the line leaves
        bool logged;      // whether the main console writes d.log
    } cases[] = {
        {"-debugoutput -game " + folder + "/data.win -headless", folder + "/data.win", false},
        {"-debugoutput " + log + " -game x.win", "x.win", true},
        {"-game y.win -debugoutput", "y.win", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::filesystem::remove(log);
        Runner_SetGameDataPath("");
        Parse("run.exe " + c.arguments);
        EXPECT_EQ(Runner_GameDataPath(), c.game);
        CapturedStdOut out;
        g_MainConsole->Output("main line\n");
        EXPECT_EQ(std::filesystem::exists(log), c.logged);
        EXPECT_FALSE(std::filesystem::exists("-game"));
    }
    Console_SetLogFile(ConsoleLogFile::DebugOutput, nullptr);
    std::filesystem::remove_all(folder);
}

TEST_F(CommandLineTest, ParametersKeepEveryTokenInOrder)
{
    Parse("run.exe -game \"a b.win\" custom");
    ASSERT_EQ(CommandLine_ParameterCount(), 4);
    EXPECT_STREQ(CommandLine_Parameter(0), "run.exe");
    EXPECT_STREQ(CommandLine_Parameter(2), "a b.win");
    EXPECT_STREQ(CommandLine_Parameter(3), "custom");
    EXPECT_EQ(CommandLine_Parameter(4), nullptr);

    std::string many = "run.exe";
    for (int i = 0; i < 150; ++i) many += " p" + std::to_string(i);
    Parse(many);
    EXPECT_EQ(CommandLine_ParameterCount(), int32_t(kCommandLineMaxParameters));
}

TEST_F(CommandLineTest, RelaunchHandsTheExitPathOverAsOneToken)
{
    Runner_Relaunch();
    EXPECT_FALSE(g_Runner.restart);
    EXPECT_TRUE(g_Runner.relaunchTokens.empty());

    // A quote in the path cannot open a way for further options.
    Parse("run.exe -exit \"/games/odd\"\"name -noaudio.win\"");
    Runner_Relaunch();
    EXPECT_TRUE(g_Runner.restart);
    EXPECT_TRUE(g_RunnerOptions.exitPath.empty());
    ASSERT_EQ(g_Runner.relaunchTokens.size(), 2u);
    EXPECT_EQ(g_Runner.relaunchTokens[0], "-game");
    EXPECT_EQ(g_Runner.relaunchTokens[1], "/games/oddname -noaudio.win");

    CapturedStdOut out;
    CommandLine_ParseTokens(g_Runner.relaunchTokens);
    EXPECT_EQ(CommandLine_ParameterCount(), 2);
    EXPECT_EQ(Runner_GameDataPath(), "/games/oddname -noaudio.win");
    EXPECT_FALSE(g_RunnerOptions.noAudio);
}

} // namespace
