#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/profiler.h"
#include "support/fake_clock.h"

namespace {

constexpr int32_t kProfTestBuiltin = 7;

// The runtime's side as the report sees it: one named builtin, one named code entry.
void InstallProfTestSources()
{
    Profiler::Sources sources;
    sources.builtinName = [](int32_t index) -> const char* {
        return index == kProfTestBuiltin ? "array_length" : nullptr;
    };
    sources.builtinCount = [] { return 10; };
    sources.codeNames = [] { return std::vector<std::string>{"gml_Script_First", "gml_Script_Second"}; };
    sources.codeCount = [] { return 2; };
    sources.gameDataPath = [] { return std::string("/games/test.win"); };
    sources.osType = [] { return 6; };
    sources.resolveWritePath = [](const char* name, std::string* out) {
        *out = std::string("/save/area/") + name;
        return true;
    };
    Profiler::SetSources(sources);
}

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallProfTestSources();
        char pattern[] = "/tmp/kelvrin-profiler-XXXXXX";
        folder = mkdtemp(pattern);
    }
    void TearDown() override
    {
        Profiler::Shutdown();
        std::filesystem::remove_all(folder);
    }
    std::string ReadProfTestFile(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    ScopedFakeClock fake;
    std::string folder;
};

// One frame whose body calls the same builtin under two engine stages.
void RunTwoParentFrame(FakeClock& clock)
{
    ASSERT_TRUE(Profiler::StartFrame());
    Profiler::BeginFrame();
    Profiler::Push(Profiler::kKindMarker, 4);
    Profiler::Push(Profiler::kKindBuiltin, kProfTestBuiltin);
    clock.Advance(100);
    Profiler::Pop();
    Profiler::Pop();
    Profiler::Push(Profiler::kKindMarker, 10);
    Profiler::Push(Profiler::kKindBuiltin, kProfTestBuiltin);
    clock.Advance(50);
    Profiler::Pop();
    Profiler::Pop();
    Profiler::PopFrame();
    Profiler::EndFrame();
}

TEST_F(ProfilerTest, OneBuiltinUnderTwoParentsIsTwoNodesAndOneReportLine)
{
    const std::string path = folder + "/profile.txt";
    Profiler::Init(path.c_str(), 0);
    RunTwoParentFrame(fake.clock);

    const std::vector<Profiler::Node>& nodes = Profiler::Nodes();
    ASSERT_EQ(nodes.size(), 6u);
    int builtinNodes = 0;
    for (const Profiler::Node& n : nodes)
        if (n.key == uint32_t(kProfTestBuiltin)) ++builtinNodes;
    EXPECT_EQ(builtinNodes, 2);
    // The frame body hangs under "DoAStep" below the root.
    EXPECT_EQ(nodes[0].firstChild, 1);
    EXPECT_EQ(nodes[1].key, (6u << 28) + 21u);
    EXPECT_EQ(nodes[1].time, 150u);

    Profiler::DumpIfRequested();
    const std::string expected =
        "/games/test.win (Linux)\n\n"
        "Frame Count:                   1\n"
        "Frame total ms:                0\n"
        "Average frame time(ms):        0.15\n"
        "Average step time(ms):         0.15\n"
        "\n"
        "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME\n"
        "[DoAStep]                                          0.150        0.150        1.000\n"
        "array_length                                       0.150        0.075        2.000\n"
        "[HandleStep]                                       0.100        0.100        1.000\n"
        "[HandleOther]                                      0.050        0.050        1.000\n";
    EXPECT_EQ(ReadProfTestFile(path), expected);
}

TEST_F(ProfilerTest, NamesOutsideTheTablesReadAsUnknown)
{
    Profiler::Init((folder + "/p.txt").c_str(), 0);
    Profiler::DumpToFile(); // builds the code names
    struct Case {
        uint32_t kind, id;
        const char* name;
    } cases[] = {{6, 21, "[DoAStep]"}, {6, 27, "<?>"},         {1, 1, "gml_Script_Second"},
                 {1, 2, "<?>"},        {0, 7, "array_length"}, {0, 3, "<?>"},
                 {0, 12, "<?>"},       {2, 0, "<?>"}};
    for (const Case& c : cases) EXPECT_EQ(Profiler::NodeName((c.kind << 28) + c.id), c.name) << c.kind << " " << c.id;
}

TEST_F(ProfilerTest, WithoutIntervalTheReportIsWrittenOnlyAtShutDown)
{
    const std::string path = folder + "/profile.txt";
    Profiler::Init(path.c_str(), 0);
    for (int i = 0; i < 5; ++i) {
        RunTwoParentFrame(fake.clock);
        fake.clock.Advance(3000000);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    Profiler::DumpIfRequested();
    EXPECT_NE(ReadProfTestFile(path).find("Frame Count:                   5\n"), std::string::npos);
}

TEST_F(ProfilerTest, WithIntervalTheReportIsRewrittenOnceTheIntervalHasPassed)
{
    const std::string path = folder + "/profile.txt";
    Profiler::Init(path.c_str(), 2);
    RunTwoParentFrame(fake.clock);     // the first check only stamps the time
    fake.clock.Advance(2000000 - 150); // a frame takes 150 µs
    RunTwoParentFrame(fake.clock);
    EXPECT_FALSE(std::filesystem::exists(path)); // exactly the interval is not past it
    fake.clock.Advance(10);
    RunTwoParentFrame(fake.clock);
    EXPECT_NE(ReadProfTestFile(path).find("Frame Count:                   3\n"), std::string::npos);
    // The totals go on growing: the next report covers the whole run.
    fake.clock.Advance(2000100);
    RunTwoParentFrame(fake.clock);
    EXPECT_NE(ReadProfTestFile(path).find("Frame Count:                   4\n"), std::string::npos);
}

TEST_F(ProfilerTest, ABareFileNameGoesToTheSaveAreaAndAnUnwritableOneFailsQuietly)
{
    Profiler::Init("profile.txt", 0);
    EXPECT_EQ(Profiler::DumpPath(), "/save/area/profile.txt");
    Profiler::Init((folder + "/missing/profile.txt").c_str(), 0);
    RunTwoParentFrame(fake.clock);
    Profiler::DumpIfRequested();
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));
    // Profiling goes on after the failed report.
    RunTwoParentFrame(fake.clock);
}

TEST_F(ProfilerTest, DisablingMidFrameLeavesTheStackAndTheNextFrameStartsEmpty)
{
    Profiler::Init(nullptr, 0);
    EXPECT_FALSE(Profiler::StartFrame()); // nothing wants profiling yet
    Profiler::SetActive(true);
    RunTwoParentFrame(fake.clock);
    const size_t nodeCount = Profiler::Nodes().size();

    ASSERT_TRUE(Profiler::StartFrame());
    Profiler::BeginFrame();
    Profiler::Push(Profiler::kKindMarker, 4);
    Profiler::SetActive(false);
    Profiler::Pop();
    Profiler::Push(Profiler::kKindMarker, 5); // ignored: not profiling any more
    EXPECT_EQ(Profiler::StackDepth(), 2u);
    EXPECT_EQ(Profiler::Nodes().size(), nodeCount);
    Profiler::PopFrame();
    Profiler::EndFrame();
    EXPECT_FALSE(Profiler::StartFrame());

    Profiler::SetActive(true);
    ASSERT_TRUE(Profiler::StartFrame());
    EXPECT_EQ(Profiler::StackDepth(), 0u);
    // The frame body finds its old nodes again from the root.
    Profiler::BeginFrame();
    Profiler::Push(Profiler::kKindMarker, 4);
    Profiler::Pop();
    Profiler::PopFrame();
    Profiler::EndFrame();
    EXPECT_EQ(Profiler::Nodes().size(), nodeCount);
    EXPECT_EQ(Profiler::Nodes()[1].calls, 2u); // "DoAStep": the cut frame's entry was never closed
}

TEST_F(ProfilerTest, PausingStopsProfilingUntilResumed)
{
    Profiler::Init(nullptr, 0);
    Profiler::SetActive(true);
    Profiler::SetPaused(true);
    EXPECT_FALSE(Profiler::StartFrame());
    Profiler::Push(Profiler::kKindMarker, 4);
    EXPECT_EQ(Profiler::StackDepth(), 0u);
    Profiler::SetPaused(false);
    EXPECT_TRUE(Profiler::StartFrame());
}

TEST_F(ProfilerTest, TheProfilersOwnTimeIsLeftOutOfEveryMeasure)
{
    // Every clock reading moves time on, the profiler's own included.
    ScopedFakeClock ticking(3);
    Profiler::Init(nullptr, 0);
    Profiler::SetActive(true);
    ASSERT_TRUE(Profiler::StartFrame());
    Profiler::BeginFrame();
    Profiler::Push(Profiler::kKindMarker, 4);
    ticking.clock.Advance(100);
    Profiler::Pop();
    Profiler::Push(Profiler::kKindMarker, 10);
    // 300 distinct nodes: lookups, table doubling and stack growth all cost clock time.
    for (int32_t i = 0; i < 300; ++i) {
        Profiler::Push(Profiler::kKindBuiltin, i);
        Profiler::Pop();
    }
    ticking.clock.Advance(100);
    Profiler::Pop();
    Profiler::PopFrame();
    Profiler::EndFrame();

    const std::vector<Profiler::Node>& nodes = Profiler::Nodes();
    ASSERT_EQ(nodes.size(), 304u);
    const Profiler::Node& plain = nodes[2];
    const Profiler::Node& busy = nodes[3];
    ASSERT_EQ(plain.key, (6u << 28) + 4u);
    ASSERT_EQ(busy.key, (6u << 28) + 10u);
    // Only the reading that closes each call's own account stays in (one tick a
    // call); counted whole, the 600 calls would add at least 1,200 ticks.
    EXPECT_EQ(plain.time, 100u + 3u);
    EXPECT_EQ(busy.time, plain.time + 600u * 3u);
    for (size_t i = 4; i < nodes.size(); ++i) EXPECT_EQ(nodes[i].time, 3u) << i;
    // The frame's own time is handed to pacing at the next frame start.
    ASSERT_TRUE(Profiler::StartFrame());
    EXPECT_GE(Profiler::Overhead(), 600 * 3);
    Profiler::EndFrame();
}

void AppendProfTestWord(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void AppendProfTestFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    AppendProfTestWord(out, v);
}

TEST_F(ProfilerTest, StatusPayloadBytesAndTheEmptyingSend)
{
    Profiler::Init(nullptr, 0);
    Profiler::SetActive(true);
    std::vector<uint8_t> reply;
    Profiler::WriteProfileData(reply);
    EXPECT_EQ(reply, std::vector<uint8_t>(4, 0)); // nothing profiled yet

    ASSERT_TRUE(Profiler::StartFrame());
    fake.clock.Advance(10);
    Profiler::BeginFrame();
    Profiler::Push(Profiler::kKindMarker, 4);
    fake.clock.Advance(100);
    Profiler::Pop();
    fake.clock.Advance(5);
    Profiler::PopFrame();
    fake.clock.Advance(20);
    reply.clear();
    Profiler::WriteProfileData(reply);
    EXPECT_EQ(reply, std::vector<uint8_t>(4, 0)); // the frame is still open
    Profiler::EndFrame();

    std::vector<uint8_t> expected;
    AppendProfTestWord(expected, 1);
    AppendProfTestFloat(expected, 0.135f);
    AppendProfTestFloat(expected, 0.105f);
    AppendProfTestFloat(expected, 0.0f);
    AppendProfTestWord(expected, 3);
    for (uint32_t w : {0u, 0u, 0u, 1u, 0xFFFFFFFFu}) AppendProfTestWord(expected, w);
    for (uint32_t w : {600021u, 1u, 105u, 2u, 0xFFFFFFFFu}) AppendProfTestWord(expected, w);
    for (uint32_t w : {600004u, 1u, 100u, 0xFFFFFFFFu, 0xFFFFFFFFu}) AppendProfTestWord(expected, w);
    AppendProfTestWord(expected, 0);
    reply.clear();
    Profiler::WriteProfileData(reply);
    EXPECT_EQ(reply, expected);

    // The send empties the tree and the totals.
    EXPECT_EQ(Profiler::Nodes().size(), 1u);
    reply.clear();
    Profiler::WriteProfileData(reply);
    EXPECT_EQ(reply, std::vector<uint8_t>(4, 0));
}

} // namespace
