// A game whose header leaves debugging on, started through Runner_StartUp with
// a profile report named: the frames' engine stages and the builtin that an
// object's step event calls reach the report, and the step event reads
// `fps_real`, the rate of the frame's "Total" timing section.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bytecode_assembler.h"
#include "fresh_runner.h"
#include "gamedata_writer.h"
#include "gamedata_writer_objects.h"
#include "gamedata_writer_rooms.h"
#include "gamedata_writer_vari.h"
#include "host/entry.h"
#include "host/frame.h"
#include "host/startup.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "script/object.h"
#include "platform/debug_timing.h"
#include "platform/profiler.h"
#include "script/frame_clock.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

// The step event: self.root = sqrt(16); self.rate = fps_real.
std::vector<uint8_t> ProfiledRunGame()
{
    BytecodeAssembler code;
    std::vector<std::pair<int32_t, std::string>> variables, functions;
    code.PushDouble(16).Conv(BT_DOUBLE, BT_VARIABLE);
    functions.emplace_back(code.Here() + 4, "sqrt");
    code.Call(0, 1);
    variables.emplace_back(code.Here(), "root");
    code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, BytecodeAssembler::VarRef(0));
    variables.emplace_back(code.Here(), "fps_real");
    code.PushVar(INSTANCE_BUILTIN, BytecodeAssembler::VarRef(0));
    variables.emplace_back(code.Here(), "rate");
    code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, BytecodeAssembler::VarRef(0));
    code.Exit();

    GameDataWriter w;
    HeaderDesc header;
    header.debugOff = 0;
    header.roomOrder = {0};
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    const std::vector<FilePlace> starts = WriteCode(w, {code.Entry("profiled_step")}, true);
    CodeReferences refs;
    refs.Add(starts[0], functions, variables);
    refs.Write(w);
    ObjectDesc object;
    object.name = "obj_profiled";
    object.events = {{EVENT_STEP, 0, 0}};
    WriteObjects(w, {object}, header.version);
    RoomDesc room;
    room.name = "rm_profiled";
    room.placed = {{0, 0, 0, 100001}};
    room.creationOrder = {100001};
    WriteRooms(w, {room});
    WriteIdList(w, "GLOB", {});
    return w.Build();
}

class ProfiledRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
    }
    void TearDown() override
    {
        g_Runner.running = false;
        Runner_EndGame();
        Runner_StopInput();
        Runner_Shutdown();
        Runner_SetGameDataPath("");
        g_RunnerOptions.profileDumpFile.clear();
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
};

TEST_F(ProfiledRun, StagesAndBuiltinsReachTheReportAndTheStepReadsTheRealRate)
{
    const std::string report = box.root + "/report.txt";
    g_RunnerOptions.profileDumpFile = report;
    Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", ProfiledRunGame()));
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running) << out.Text();
    for (int i = 0; i < 4; ++i) Run_DoFrame();
    EXPECT_GT(DebugTiming_RealRate(), 0.0f);
    EXPECT_EQ(g_FrameStats.fpsReal, DebugTiming_RealRate());
    // The step of the last frame read the rate the frame before it left.
    CInstance* self = Instance_FindById(100001);
    ASSERT_NE(self, nullptr);
    const RValue* rate = DVObjectBase_FindMemberByName(self, "rate");
    ASSERT_NE(rate, nullptr);
    EXPECT_GT(rate->real, 0.0);
    const RValue* root = DVObjectBase_FindMemberByName(self, "root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->real, 4.0);

    Runner_StopInput();
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    const std::string dump = text.str();
    ASSERT_FALSE(dump.empty()) << out.Text();
    EXPECT_NE(dump.find("Frame Count:                   4\n"), std::string::npos) << dump;
    for (const char* line : {"\n[DoAStep] ", "\n[HandleStep] ", "\n[RoomSpeedSync] ", "\nsqrt ", "\nprofiled_step "})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    // The builtin ran once a frame.
    const size_t sqrtLine = dump.find("\nsqrt ");
    EXPECT_NE(dump.substr(sqrtLine, dump.find('\n', sqrtLine + 1) - sqrtLine).find(" 1.000"), std::string::npos)
        << dump;
}

} // namespace
