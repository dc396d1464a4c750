// Sockets as a running game reaches them: a tools-written data file started
// with Runner_StartUp whose object binds a UDP socket, sends itself a
// datagram and reads the networking event in its async event.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "data/buffer_table.h"
#include "fresh_runner.h"
#include "host/frame.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "running_game.h"
#include "script/conversions.h"
#include "support/capture_stdout.h"
#include "support/temp_sandbox.h"

namespace {

// A UDP port nothing is bound to just now.
int32_t FreeUdpPort()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    close(s);
    return ntohs(a.sin_port);
}

// Any number kind of an instance variable as a double; -999 when missing.
double NumberMember(CInstance* instance, const char* name)
{
    const RValue* v = DVObjectBase_FindMemberByName(instance, name);
    return v != nullptr ? RValue_ToReal(v) : -999;
}

class RunningNetwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
    }
    void TearDown() override
    {
        if (started) {
            Runner_EndGame();
            Runner_StopInput();
            Runner_Shutdown();
        }
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }

    void SendItselfTwoBytes(bool reliable);

    TempSandbox box{"game", ""};
    CapturedStdOut out;
    bool started = false;
};

// The object binds a UDP socket (switched to reliable UDP when asked), sends
// itself two bytes and keeps what its networking event carried.
void RunningNetwork::SendItselfTwoBytes(bool reliable)
{
    const int32_t port = FreeUdpPort();
    RunningGame game;
    RunningCode create;
    create.Call("network_create_socket_ext", {1, double(port)}, "sock");
    if (reliable) create.CallArgs("network_set_config", {2, RunningArg::Var("sock")});
    create.Call("buffer_create", {8, 0, 1}, "buf")
        .CallArgs("buffer_write", {RunningArg::Var("buf"), 1, 72})
        .CallArgs("buffer_write", {RunningArg::Var("buf"), 1, 105})
        .CallArgs("network_send_udp",
                  {RunningArg::Var("sock"), game.Text("127.0.0.1"), double(port), RunningArg::Var("buf"), 2}, "sent");
    RunningCode async;
    const RunningArg load = RunningArg::Var("async_load", INSTANCE_BUILTIN);
    async.CallArgs("ds_map_find_value", {load, game.Text("type")}, "got_type")
        .CallArgs("ds_map_find_value", {load, game.Text("id")}, "got_id")
        .CallArgs("ds_map_find_value", {load, game.Text("size")}, "got_size")
        .CallArgs("ds_map_find_value", {load, game.Text("port")}, "got_port")
        .CallArgs("ds_map_find_value", {load, game.Text("buffer")}, "got_buffer")
        .CallArgs("buffer_peek", {RunningArg::Var("got_buffer"), 0, 1}, "got_first")
        .CallArgs("buffer_peek", {RunningArg::Var("got_buffer"), 1, 1}, "got_second");
    const int32_t createCode = game.Code(std::move(create));
    const int32_t asyncCode = game.Code(std::move(async));
    game.objects = {RunningObject("obj_net", {{EVENT_CREATE, 0, createCode}, {EVENT_OTHER, 68, asyncCode}})};
    game.rooms = {RunningRoom("rm_only", {{0, 0, 0, 100001}})};
    Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
    Runner_StartUp();
    started = true;
    ASSERT_TRUE(g_Runner.running) << out.Text();

    CInstance* probe = Instance_FindById(100001);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(RunningMember(probe, "sock"), 0);
    // Framed: the 12-byte header and the two bytes; reliable: the two bytes.
    EXPECT_EQ(RunningMember(probe, "sent"), reliable ? 2 : 14);
    for (int frame = 0; frame < 200 && RunningMember(probe, "got_size") == -999; ++frame) {
        Run_DoFrame();
        usleep(1000);
    }
    EXPECT_EQ(RunningMember(probe, "got_type"), 3);
    EXPECT_EQ(RunningMember(probe, "got_id"), 0);
    EXPECT_EQ(RunningMember(probe, "got_size"), 2);
    EXPECT_EQ(RunningMember(probe, "got_port"), port); // the sender: the socket itself
    EXPECT_EQ(NumberMember(probe, "got_first"), 72);   // buffer_peek of a u8 answers an integer
    EXPECT_EQ(NumberMember(probe, "got_second"), 105);
    // The event's buffer went with the event.
    const RValue* buffer = DVObjectBase_FindMemberByName(probe, "got_buffer");
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->Kind(), VALUE_REF);
    EXPECT_EQ(Buffer_Get(int32_t(RefPayload_Index(buffer->bits))), nullptr);
}

TEST_F(RunningNetwork, AUdpSocketSendsItselfADatagramThatArrivesAsANetworkingEvent) { SendItselfTwoBytes(false); }

// The reliability header is gone on arrival.
TEST_F(RunningNetwork, AReliableUdpDatagramArrivesWithoutItsHeaders) { SendItselfTwoBytes(true); }

} // namespace
