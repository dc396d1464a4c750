#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "script/debugger_link.h"
#include "platform/console.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Captures what the consoles write to standard output, and gives them a log folder.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_stream = open_memstream(&m_text, &m_size);
        Console_SetStdOut(m_stream);
        m_dir = fs::temp_directory_path() / ("console_test_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        Console_SetStdOut(nullptr);
        Console_SetLogFile(ConsoleLogFile::Output, nullptr);
        Console_SetLogFile(ConsoleLogFile::DebugOutput, nullptr);
        Console_SetTraceEnabled(false);
        Console_SetCallback(nullptr);
        std::fclose(m_stream);
        std::free(m_text);
        fs::remove_all(m_dir);
    }
    std::string StdOut()
    {
        std::fflush(m_stream);
        return std::string(m_text, m_size);
    }

    fs::path m_dir;

private:
    FILE* m_stream = nullptr;
    char* m_text = nullptr;
    size_t m_size = 0;
};

TEST_F(ConsoleTest, FormatsAndFoldsLineEndsOnStandardOutputOnly)
{
    const fs::path log = m_dir / "debug.log";
    Console_SetLogFile(ConsoleLogFile::DebugOutput, log.c_str());

    struct Case {
        const char* text;
        const char* folded;
    };
    const Case cases[] = {
        {"a\r\nb", "a\nb"},   {"a\n\rb", "a\nb"}, {"lone\rcr\nlf", "lone\rcr\nlf"},
        {"\r\n\r\n", "\n\n"}, {"\n\r\n", "\n\n"},
    };
    std::string expectedOut, expectedLog;
    for (const Case& c : cases) {
        g_MainConsole->Output("%s", c.text);
        expectedOut += c.folded;
        expectedLog += c.text;
    }
    g_MainConsole->Output("%d-%s|", 42, "x");
    g_MainConsole->Output(nullptr);
    expectedOut += "42-x|\n";
    expectedLog += "42-x|\n";

    EXPECT_EQ(StdOut(), expectedOut);
    EXPECT_EQ(ReadFile(log), expectedLog);
}

TEST_F(ConsoleTest, LongMessagesAreCutEverywhere)
{
    const fs::path log = m_dir / "out.log";
    Console_SetLogFile(ConsoleLogFile::Output, log.c_str());
    static std::string seen;
    seen.clear();
    Console_SetCallback([](const char* text) { seen = text; });

    const std::string message(5000, 'm');
    g_OutputConsole->Output("%s", message.c_str());

    const std::string cut(kConsoleMaxText, 'm');
    EXPECT_EQ(StdOut(), cut);
    EXPECT_EQ(ReadFile(log), cut);
    EXPECT_EQ(seen, cut);
}

TEST_F(ConsoleTest, EachConsoleWritesItsOwnFile)
{
    const fs::path debugLog = m_dir / "debug.log";
    const fs::path outputLog = m_dir / "output.log";

    // Without log files nothing lands on disk, and the trace console is mute.
    g_MainConsole->Output("main0\n");
    g_OutputConsole->Output("out0\n");
    g_TraceConsole->Output("trace0\n");
    EXPECT_EQ(StdOut(), "main0\nout0\n");
    EXPECT_TRUE(fs::is_empty(m_dir));

    Console_SetLogFile(ConsoleLogFile::DebugOutput, debugLog.c_str());
    Console_SetLogFile(ConsoleLogFile::Output, outputLog.c_str());
    Console_SetTraceEnabled(true);
    g_MainConsole->Output("main\n");
    g_TraceConsole->Output("trace\n");
    g_OutputConsole->Output("out\n");

    EXPECT_EQ(ReadFile(debugLog), "main\ntrace\n");
    EXPECT_EQ(ReadFile(outputLog), "out\n");
    EXPECT_EQ(StdOut(), "main0\nout0\nmain\ntrace\nout\n");
}

TEST_F(ConsoleTest, AnUnopenableLogFileStillReachesStandardOutput)
{
    Console_SetLogFile(ConsoleLogFile::DebugOutput, (m_dir / "missing" / "x.log").c_str());
    g_MainConsole->Output("still here");
    Console_SetLogFile(ConsoleLogFile::DebugOutput, "");
    g_MainConsole->Output("!");
    EXPECT_EQ(StdOut(), "still here!");
}

TEST_F(ConsoleTest, StdOutPrintersBypassTheConsoles)
{
    StdOut_Printf("Error type %d at %s line %d in %s", 2, "f.cpp", 7, "boom");
    StdOut_WPrintf(L"minidump - %ls\n", L"caf\u00e9");
    EXPECT_EQ(StdOut(), "Error type 2 at f.cpp line 7 in boomminidump - caf\xc3\xa9\n");
}

} // namespace
