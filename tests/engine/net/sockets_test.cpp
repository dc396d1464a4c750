// Sockets over loopback: the network builtins against a test-side server
// that speaks the login handshake (or not), packets cut back out of what
// arrives in any split, the connect results, and the table's refusals.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "engine/data/async_capture.h"
#include "net/network.h"
#include "net/socket_table.h"
#include "net/sockets.h"
#include "script/runner_state.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/script_runtime.h"

namespace {

void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// A framed packet: the 12-byte header and the payload.
std::vector<uint8_t> Framed(const std::string& payload, int32_t claimed = -1)
{
    std::vector<uint8_t> out;
    PutWord(out, kPacketMagic);
    PutWord(out, 12);
    PutWord(out, uint32_t(claimed >= 0 ? claimed : int32_t(payload.size())));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A loopback TCP server of the test: accepts one client and, when asked,
// plays the server's side of the handshake.
class TestServer {
public:
    TestServer()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener, 4);
        socklen_t length = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    ~TestServer()
    {
        if (peer.joinable()) peer.join();
        if (client >= 0) close(client);
        close(listener);
    }
    // Small writes go out at once (no waiting for the peer's delayed acknowledgement).
    void Accept()
    {
        client = accept(listener, nullptr, nullptr);
        const int on = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    void Send(const std::vector<uint8_t>& bytes) { send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    void Send(const std::string& text) { send(client, text.data(), text.size(), MSG_NOSIGNAL); }
    std::vector<uint8_t> Receive(size_t count)
    {
        std::vector<uint8_t> bytes(count);
        size_t got = 0;
        while (got < count) {
            const ssize_t r = recv(client, bytes.data() + got, count - got, 0);
            if (r <= 0) break;
            got += size_t(r);
        }
        bytes.resize(got);
        return bytes;
    }
    // Greeting, the client's answer, then a confirmation (a wrong one when asked).
    bool Handshake(bool rightConfirmation = true)
    {
        Send(std::string(kHandshakeGreeting, kHandshakeGreetingSize));
        const std::vector<uint8_t> answer = Receive(16);
        if (answer.size() != 16) return false;
        std::vector<uint8_t> confirmation;
        PutWord(confirmation, kHandshakeConfirmC);
        PutWord(confirmation, rightConfirmation ? kHandshakeConfirmD : 7u);
        PutWord(confirmation, 12);
        Send(confirmation);
        uint32_t a, b, size;
        std::memcpy(&a, answer.data(), 4);
        std::memcpy(&b, answer.data() + 4, 4);
        std::memcpy(&size, answer.data() + 8, 4);
        return a == kHandshakeAnswerA && b == kHandshakeAnswerB && size == 16;
    }

    // Accepts and handshakes on a thread of its own while the engine polls.
    void AcceptAndHandshakeMeanwhile()
    {
        peer = std::thread([this] {
            Accept();
            handshakeOk = Handshake();
        });
    }
    bool Finished()
    {
        if (peer.joinable()) peer.join();
        return handshakeOk;
    }

    int listener = -1, client = -1;
    int32_t port = 0;
    std::thread peer;
    bool handshakeOk = false;
};

RValue Num(double d) { return TestValue_Real(d); }

class Sockets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        AsyncCapture_Begin();
        ErrorProbeScope quiet; // registered again: the names are taken already
        Networking_AddFunctions();
        g_NetworkConnectTimeout = 50000;
        g_NetworkAsyncConnect = false;
    }
    void TearDown() override
    {
        Network_FreeAllSockets();
        AsyncCapture_End();
        Buffer_DeleteAll();
        g_RunnerOptions.networkDebug = false;
        g_NetworkConnectTimeout = 50000;
        g_NetworkAsyncConnect = false;
    }

    static double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = TestBuiltins_CallTakingStrings(Networking_AddFunctions, name, std::move(args));
        const double d = r.Kind() == VALUE_REAL ? r.real : -999;
        RValue_Free(&r);
        return d;
    }
    // A buffer holding the bytes, as a script value.
    static RValue BufferOf(const std::string& bytes)
    {
        const int32_t index = Buffer_Create(int32_t(bytes.size()), BUFFER_FIXED, 1);
        std::memcpy(Buffer_Get(index)->data, bytes.data(), bytes.size());
        RValue v;
        RValue_InitRef(&v, REFTYPE_BUFFER, uint32_t(index));
        return v;
    }
    // Polls (waiting a little between polls) until count events arrived or a second passed.
    static const std::vector<DeliveredEvent>& PollFor(size_t count)
    {
        for (int i = 0; i < 1000 && AsyncCapture_Events().size() < count; ++i) {
            Network_Poll();
            Async_DispatchEvents();
            if (AsyncCapture_Events().size() < count) usleep(1000);
        }
        return AsyncCapture_Events();
    }
    // Polls a few more times; what arrives meanwhile is more than expected.
    static void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            Network_Poll();
            Async_DispatchEvents();
            usleep(1000);
        }
    }
    // A framed client socket connected (with the handshake) to the server.
    int32_t ConnectFramed(TestServer& server)
    {
        const int32_t id = int32_t(Call("network_create_socket", {Num(0)}));
        Call("network_set_config", {Num(1), Num(1)}); // connects return at once
        EXPECT_EQ(Call("network_connect", {Num(id), TestValue_String("127.0.0.1"), Num(server.port)}), 0);
        Call("network_set_config", {Num(1), Num(0)});
        server.AcceptAndHandshakeMeanwhile();
        const std::vector<DeliveredEvent>& events = PollFor(1);
        EXPECT_TRUE(server.Finished());
        EXPECT_EQ(events.size(), 1u);
        if (!events.empty()) {
            EXPECT_EQ(events[0].numbers.at("succeeded"), 1);
        }
        AsyncCapture_Events().clear();
        return id;
    }

    CapturedStdOut out;
};

TEST_F(Sockets, FramedPacketsComeOutWholeWhateverTheReadsCutThem)
{
    TestServer server;
    const int32_t id = ConnectFramed(server);

    // One packet over three reads: one event, after the third.
    const std::vector<uint8_t> packet = Framed("hello, world");
    server.Send(std::vector<uint8_t>(packet.begin(), packet.begin() + 5));
    Settle();
    server.Send(std::vector<uint8_t>(packet.begin() + 5, packet.begin() + 14));
    Settle();
    EXPECT_TRUE(AsyncCapture_Events().empty());
    server.Send(std::vector<uint8_t>(packet.begin() + 14, packet.end()));
    ASSERT_EQ(PollFor(1).size(), 1u);
    const DeliveredEvent& first = AsyncCapture_Events()[0];
    EXPECT_EQ(first.subtype, 68);
    EXPECT_EQ(first.numbers.at("type"), 3);
    EXPECT_EQ(first.numbers.at("id"), id);
    EXPECT_EQ(first.numbers.at("size"), 12);
    EXPECT_EQ(first.texts.at("ip"), "127.0.0.1:" + std::to_string(server.port));
    EXPECT_EQ(first.numbers.count("server"), 0u);
    EXPECT_EQ(first.numbers.count("message_type"), 0u);

    // Two packets in one read: two events, in order.
    std::vector<uint8_t> two = Framed("ab");
    const std::vector<uint8_t> second = Framed("cde");
    two.insert(two.end(), second.begin(), second.end());
    server.Send(two);
    ASSERT_EQ(PollFor(3).size(), 3u);
    EXPECT_EQ(AsyncCapture_Events()[1].numbers.at("size"), 2);
    EXPECT_EQ(AsyncCapture_Events()[2].numbers.at("size"), 3);

    // Bytes without the magic are dropped; the connection stays and the next packet comes.
    server.Send(std::string("not a packet header!"));
    Settle();
    EXPECT_EQ(AsyncCapture_Events().size(), 3u);
    EXPECT_NE(out.Text().find("WARNING: Discarding malformed data on socket " + std::to_string(id) +
                              " - are you mixing raw/non-raw network APIs?\n"),
              std::string::npos);
    server.Send(Framed("after"));
    ASSERT_EQ(PollFor(4).size(), 4u);
    EXPECT_EQ(AsyncCapture_Events()[3].numbers.at("size"), 5);
}

TEST_F(Sockets, AnOversizedPacketIsDroppedAsItArrivesAndTheNextOneDelivered)
{
    TestServer server;
    const int32_t id = ConnectFramed(server);
    Call("network_set_config", {Num(8), Num(id), Num(100)});
    const std::vector<uint8_t> big = Framed(std::string(1000, 'x'));
    server.Send(std::vector<uint8_t>(big.begin(), big.begin() + 300));
    Settle();
    server.Send(std::vector<uint8_t>(big.begin() + 300, big.end()));
    Settle();
    EXPECT_TRUE(AsyncCapture_Events().empty());
    EXPECT_NE(out.Text().find("WARNING: Discarding 1000 byte message on socket " + std::to_string(id) +
                              " - use network_set_config() to increase message size limit\n"),
              std::string::npos);
    server.Send(Framed("next"));
    ASSERT_EQ(PollFor(1).size(), 1u);
    EXPECT_EQ(AsyncCapture_Events()[0].numbers.at("size"), 4);
}

TEST_F(Sockets, SynchronousConnectsReportTheHandshakesFailures)
{
    {
        // A wrong confirmation: the connect fails and the socket is closed.
        TestServer server;
        const int32_t id = int32_t(Call("network_create_socket", {Num(0)}));
        std::thread peer([&] {
            server.Accept();
            server.Handshake(false);
        });
        EXPECT_EQ(Call("network_connect", {Num(id), TestValue_String("127.0.0.1"), Num(server.port)}), -1);
        peer.join();
        EXPECT_NE(out.Text().find("Socket(" + std::to_string(id) + "): Handshake step 2 failed (format mismatch).\n"),
                  std::string::npos);
        EXPECT_EQ(Network_SocketEntry(id)->socket->handle, kNoSocket);
    }
    {
        // A server that never greets: step 1 times out after the connect timeout.
        TestServer server;
        Call("network_set_config", {Num(0), Num(30)});
        const int32_t id = int32_t(Call("network_create_socket", {Num(0)}));
        EXPECT_EQ(Call("network_connect", {Num(id), TestValue_String("127.0.0.1"), Num(server.port)}), -1);
        EXPECT_NE(out.Text().find("Socket(" + std::to_string(id) + "): Handshake step 1 timed out"), std::string::npos);
    }
    EXPECT_TRUE(AsyncCapture_Events().empty()); // a synchronous connect posts no result
}

TEST_F(Sockets, AnAsynchronousConnectGivesExactlyOneResult)
{
    ScopedFakeClock fake{0};
    {
        TestServer server;
        const int32_t id = int32_t(Call("network_create_socket", {Num(0)}));
        EXPECT_EQ(Call("network_connect_async", {Num(id), TestValue_String("localhost"), Num(server.port)}), id);
        server.AcceptAndHandshakeMeanwhile();
        ASSERT_EQ(PollFor(1).size(), 1u);
        ASSERT_TRUE(server.Finished());
        Settle();
        ASSERT_EQ(AsyncCapture_Events().size(), 1u);
        const DeliveredEvent& result = AsyncCapture_Events()[0];
        EXPECT_EQ(result.numbers.at("type"), 4);
        EXPECT_EQ(result.numbers.at("socket"), id);
        EXPECT_EQ(result.numbers.at("id"), id);
        EXPECT_EQ(result.numbers.at("succeeded"), 1);
        EXPECT_EQ(result.numbers.at("port"), server.port);
        EXPECT_FALSE(g_NetworkAsyncConnect); // forced on for the call only
    }
    AsyncCapture_Events().clear();
    {
        // The greeting never comes: the step times out by the engine clock.
        TestServer server;
        Call("network_set_config", {Num(0), Num(1000)});
        const int32_t id = int32_t(Call("network_create_socket", {Num(0)}));
        EXPECT_EQ(Call("network_connect_async", {Num(id), TestValue_String("127.0.0.1"), Num(server.port)}), id);
        Settle();
        EXPECT_TRUE(AsyncCapture_Events().empty());
        fake.clock.Advance(1000 * 1000); // exactly the timeout: not above it
        Settle();
        EXPECT_TRUE(AsyncCapture_Events().empty());
        fake.clock.Advance(1000);
        ASSERT_EQ(PollFor(1).size(), 1u);
        Settle();
        ASSERT_EQ(AsyncCapture_Events().size(), 1u);
        EXPECT_EQ(AsyncCapture_Events()[0].numbers.at("succeeded"), 0);
        EXPECT_NE(out.Text().find("Handshake step 1 timed out"), std::string::npos);
    }
}

TEST_F(Sockets, DatagramsAreDeliveredWholeUnlessTheyAreFramed)
{
    const int32_t receiver = int32_t(Call("network_create_socket_ext", {Num(1), Num(0)}));
    ASSERT_GE(receiver, 0);
    sockaddr_in6 bound{};
    socklen_t length = sizeof bound;
    getsockname(Network_SocketEntry(receiver)->socket->handle, reinterpret_cast<sockaddr*>(&bound), &length);
    const int32_t port = ntohs(bound.sin6_port);
    const int32_t sender = int32_t(Call("network_create_socket", {Num(1)}));
    Call("network_set_config", {Num(8), Num(receiver), Num(20)});

    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
        int32_t size; // -1: nothing delivered
    };
    std::vector<uint8_t> shortOne = Framed("abc", 10);
    std::vector<uint8_t> oversized = Framed(std::string(18, 'o'), 100);
    const Case cases[] = {
        {"framed", Framed("hello"), 5},
        {"no header: whole", {'r', 'a', 'w', '!'}, 4},
        {"header claiming more than it holds: whole, header included", shortOne, 15},
        {"oversized: only itself dropped", oversized, -1},
        {"the one after the oversized one", Framed("next"), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AsyncCapture_Events().clear();
        const std::string bytes(c.datagram.begin(), c.datagram.end());
        RValue buffer = BufferOf(bytes);
        EXPECT_EQ(Call("network_send_udp_raw",
                       {Num(sender), TestValue_String("127.0.0.1"), Num(port), buffer, Num(double(bytes.size()))}),
                  double(bytes.size()));
        if (c.size < 0) {
            Settle();
            EXPECT_TRUE(AsyncCapture_Events().empty());
            continue;
        }
        ASSERT_EQ(PollFor(1).size(), 1u);
        EXPECT_EQ(AsyncCapture_Events()[0].numbers.at("size"), c.size);
        EXPECT_EQ(AsyncCapture_Events()[0].numbers.at("id"), receiver);
        EXPECT_EQ(AsyncCapture_Events()[0].texts.at("ip"), "127.0.0.1");
    }
}

TEST_F(Sockets, NetworkDebugDumpsWhatIsSentAndReceived)
{
    const uint8_t bytes[] = {'A', 'b', '1', ' ', 0x00, 0xFF, '.', 'z', 'Z', '9', '#', 'q', 'r', 's', 't', 'u', 'v'};
    Console_HexDump(bytes, int32_t(sizeof bytes));
    EXPECT_EQ(out.Text(),
              "00000000 ::  41 62 31 20 00 ff 2e 7a 5a 39 23 71 72 73 74 75\t A b 1 . . . . z Z 9 . q r s t u\n"
              "00000010 ::  76\t v\n");

    // With "-networkdebug" a framed send and every received packet are dumped.
    TestServer server;
    const int32_t id = ConnectFramed(server);
    g_RunnerOptions.networkDebug = true;
    RValue buffer = BufferOf("ping");
    EXPECT_EQ(Call("network_send_packet", {Num(id), buffer, Num(4)}), 16);
    EXPECT_NE(out.Text().find("WRI : 00000000 ::  70 69 6e 67\t p i n g\n"), std::string::npos);
    server.Send(Framed("pong"));
    ASSERT_EQ(PollFor(1).size(), 1u);
    EXPECT_NE(out.Text().find("RCV : 00000000 ::  70 6f 6e 67\t p o n g\n"), std::string::npos);
    RValue_Free(&buffer);
}

TEST_F(Sockets, TheTableHandsOutTheLowestFreeIdAndRefusesThe1025th)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < kSocketTableSize; ++i) ids.push_back(int32_t(Call("network_create_socket", {Num(0)})));
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), kSocketTableSize - 1);
    EXPECT_EQ(ScriptTest_RaisedBy([] { Call("network_create_socket", {Num(0)}); }), "Cannot allocate any more sockets");
    Call("network_destroy", {Num(5)});
    EXPECT_EQ(Call("network_create_socket", {Num(0)}), 5);
}

TEST_F(Sockets, WrongArgumentsAndWrongKindsAreRaisedOrLogged)
{
    const int32_t tcp = int32_t(Call("network_create_socket", {Num(0)}));
    const int32_t udp = int32_t(Call("network_create_socket", {Num(1)}));
    RValue buffer = BufferOf("0123456789");
    EXPECT_EQ(ScriptTest_RaisedBy([] { Call("network_create_socket", {Num(2)}); }),
              "Error: Bluetooth not yet implemented");
    EXPECT_EQ(ScriptTest_RaisedBy([] { Call("network_set_config", {Num(99)}); }),
              "network_set_config : unknown parameter");
    EXPECT_EQ(Call("network_set_config", {Num(2), Num(5000)}), 0);
    EXPECT_EQ(ScriptTest_RaisedBy([] {
                  Call("network_connect", {Num(-1), TestValue_String("x"), Num(1)});
              }),
              "Illegal socket index");

    EXPECT_EQ(Call("network_send_packet", {Num(udp), buffer, Num(4)}), -1);
    EXPECT_NE(out.Text().find("network_send_packet() - can only be used on TCP sockets\n"), std::string::npos);
    EXPECT_EQ(Call("network_send_udp", {Num(tcp), TestValue_String("127.0.0.1"), Num(9), buffer, Num(4)}), -1);
    EXPECT_NE(out.Text().find("network_send_udp() - can only send UDP on UDP sockets\n"), std::string::npos);
    Call("network_destroy", {Num(5000)});
    EXPECT_NE(out.Text().find("FreeSocket: Specified socket 5000 invalid\n"), std::string::npos);

    // Guarded: an id past the table or a free entry, a size past the buffer,
    // a host that cannot be resolved.
    EXPECT_EQ(Call("network_connect", {Num(5000), TestValue_String("127.0.0.1"), Num(1)}), -1);
    EXPECT_EQ(Call("network_connect_async", {Num(700), TestValue_String("127.0.0.1"), Num(1)}), -1);
    EXPECT_EQ(Call("network_send_udp_raw", {Num(udp), TestValue_String("127.0.0.1"), Num(9), buffer, Num(11)}), -1);
    EXPECT_LT(Call("network_send_udp", {Num(udp), TestValue_String("no-such-host.invalid"), Num(9), buffer, Num(4)}),
              0);
    RValue_Free(&buffer);
}

TEST_F(Sockets, ResolvingPrefersTheIPv4AddressAndLocalhostIsLoopback)
{
    RValue r =
        TestBuiltins_CallTakingStrings(Networking_AddFunctions, "network_resolve", {TestValue_String("localhost")});
    EXPECT_STREQ(RValue_StringText(&r), "127.0.0.1");
    RValue_Free(&r);
    r = TestBuiltins_CallTakingStrings(Networking_AddFunctions, "network_resolve",
                                       {TestValue_String("no-such-host.invalid")});
    EXPECT_STREQ(RValue_StringText(&r), "");
    RValue_Free(&r);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "fe80::1", &address.sin6_addr);
    address.sin6_scope_id = 3;
    char text[64];
    ASSERT_TRUE(Socket_AddressText(address, text, sizeof text));
    EXPECT_STREQ(text, "fe80::1%3");
}

} // namespace
