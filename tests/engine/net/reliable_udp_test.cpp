// Reliable UDP over loopback: engine sockets in reliable mode against a
// plain test socket that plays the other engine byte by byte (or against
// each other), with the engine clock driven by hand for the periods.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "engine/data/async_capture.h"
#include "net/network.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"
#include "net/sockets.h"
#include "support/builtin_call.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/script_runtime.h"

namespace reliable_udp_test {

using Bytes = std::vector<uint8_t>;

// CRC-32 with the reflected polynomial, started at all ones, not inverted at the end.
uint32_t Crc(const uint8_t* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c;
}

void Put(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

uint32_t Word(const Bytes& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | bytes.at(at + size_t(i));
    return v;
}

// A datagram with the reliability header (no sequence number for type 0) and a correct CRC.
Bytes Datagram(uint32_t type, uint32_t number, const Bytes& body)
{
    Bytes out;
    Put(out, 0);
    Put(out, type);
    if (type != 0) Put(out, number);
    out.insert(out.end(), body.begin(), body.end());
    const uint32_t crc = Crc(out.data() + 4, out.size() - 4);
    for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(crc >> (8 * i));
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Numbers(std::initializer_list<uint32_t> list)
{
    Bytes out;
    for (uint32_t n : list) Put(out, n);
    return out;
}

// A plain IPv4 UDP socket on loopback standing in for the other engine.
class PeerSocket {
public:
    PeerSocket()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    ~PeerSocket() { close(fd); }
    void SendTo(int32_t toPort, const Bytes& bytes) const
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(toPort));
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // The next datagram, or nothing within the wait.
    Bytes Receive(int waitMs = 1000) const
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return {};
        Bytes bytes(65536);
        const ssize_t r = recv(fd, bytes.data(), bytes.size(), 0);
        bytes.resize(r > 0 ? size_t(r) : 0);
        return bytes;
    }
    int fd = -1;
    int32_t port = 0;
};

// What each delivered networking event carried in its buffer.
std::vector<std::string>& Payloads()
{
    static std::vector<std::string> payloads;
    return payloads;
}

void PerformKeepingPayload(int32_t subtype)
{
    AsyncCapture_Perform(subtype);
    std::string payload;
    if (const CDS_Map* map = DS_GetMap(AsyncLoadMap))
        map->ForEach([&](const RValue* key, const RValue* value) {
            const char* name = RValue_StringText(key);
            if (name == nullptr || std::strcmp(name, "buffer") != 0 || value->Kind() != VALUE_REF) return;
            if (const IBuffer* b = Buffer_Get(RefPayload_Index(value->bits)))
                payload.assign(reinterpret_cast<const char*>(b->data), size_t(b->usedSize));
        });
    Payloads().push_back(payload);
}

RValue N(double d) { return TestValue_Real(d); }

class ReliableUdp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        AsyncCapture_Begin();
        Async_SetDeliveryHooks(PerformKeepingPayload, [](int32_t map) { DestroyDsMap(map, true); });
        Payloads().clear();
        ErrorProbeScope quiet;
        Networking_AddFunctions();
    }
    void TearDown() override
    {
        Network_FreeAllSockets();
        AsyncCapture_End();
        Buffer_DeleteAll();
    }

    static double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = TestBuiltins_CallTakingStrings(Networking_AddFunctions, name, std::move(args));
        const double d = r.Kind() == VALUE_REAL ? r.real : -999;
        RValue_Free(&r);
        return d;
    }
    static RValue BufferOf(const Bytes& bytes)
    {
        const int32_t index = Buffer_Create(int32_t(bytes.size()), BUFFER_FIXED, 1);
        if (!bytes.empty()) std::memcpy(Buffer_Get(index)->data, bytes.data(), bytes.size());
        RValue v;
        RValue_InitRef(&v, REFTYPE_BUFFER, uint32_t(index));
        return v;
    }
    // A bound UDP socket with reliable UDP on, and its port.
    static int32_t ReliableSocket(int32_t* port)
    {
        const int32_t id = int32_t(Call("network_create_socket_ext", {N(1), N(0)}));
        EXPECT_GE(id, 0);
        sockaddr_in6 bound{};
        socklen_t length = sizeof bound;
        getsockname(Network_SocketEntry(id)->socket->handle, reinterpret_cast<sockaddr*>(&bound), &length);
        *port = ntohs(bound.sin6_port);
        Call("network_set_config", {N(2), N(id)});
        return id;
    }
    static double SendUdp(int32_t id, int32_t port, const Bytes& bytes)
    {
        RValue buffer = BufferOf(bytes);
        const double r =
            Call("network_send_udp", {N(id), TestValue_String("127.0.0.1"), N(port), buffer, N(double(bytes.size()))});
        return r;
    }
    // Polls until count events arrived or about a second passed.
    static size_t PollUntil(size_t count)
    {
        for (int i = 0; i < 1000 && AsyncCapture_Events().size() < count; ++i) {
            Network_Poll();
            Async_DispatchEvents();
            if (AsyncCapture_Events().size() < count) usleep(1000);
        }
        return AsyncCapture_Events().size();
    }
    // Lets loopback datagrams land and polls them in.
    static void PollAFew()
    {
        for (int i = 0; i < 10; ++i) {
            usleep(1000);
            Network_Poll();
            Async_DispatchEvents();
        }
    }

    CapturedStdOut out;
};

TEST_F(ReliableUdp, OneCounterNumbersDatagramsAndListsAndListsAreAcknowledgedInTurn)
{
    ScopedFakeClock fake{0};
    PeerSocket peer;
    int32_t port = 0;
    const int32_t id = ReliableSocket(&port);

    // The first reliable datagram of the process carries 1.
    EXPECT_EQ(SendUdp(id, peer.port, Text("hello")), 5);
    const Bytes first = peer.Receive();
    ASSERT_EQ(first.size(), 17u);
    EXPECT_EQ(Word(first, 0), Crc(first.data() + 4, first.size() - 4));
    EXPECT_EQ(Word(first, 4), 1u);
    EXPECT_EQ(Word(first, 8), 1u);
    EXPECT_EQ(std::string(first.begin() + 12, first.end()), "hello");

    // A datagram of the peer is delivered and waits to be acknowledged.
    peer.SendTo(port, Datagram(1, 77, Text("abc")));
    ASSERT_EQ(PollUntil(1), 1u);
    EXPECT_EQ(Payloads()[0], "abc");
    EXPECT_EQ(AsyncCapture_Events()[0].numbers.at("port"), peer.port);

    // The list goes out once more than the period has passed, with the next number.
    fake.clock.Advance(1000000);
    PollAFew();
    EXPECT_TRUE(peer.Receive(50).empty());
    fake.clock.Advance(1);
    PollAFew();
    const Bytes list = peer.Receive();
    ASSERT_EQ(list.size(), 16u);
    EXPECT_EQ(Word(list, 0), Crc(list.data() + 4, list.size() - 4));
    EXPECT_EQ(Word(list, 4), 2u);
    EXPECT_EQ(Word(list, 8), 2u);
    EXPECT_EQ(Word(list, 12), 77u);
    EXPECT_EQ(Rely_PendingNumbers(), (std::vector<uint32_t>{1, 2}));

    // The peer acknowledges both; nothing is sent again, and its list is itself acknowledged.
    peer.SendTo(port, Datagram(2, 78, Numbers({1, 2})));
    PollAFew();
    EXPECT_TRUE(Rely_PendingNumbers().empty());
    EXPECT_EQ(AsyncCapture_Events().size(), 1u); // lists are never delivered
    fake.clock.Advance(3100000);
    PollAFew();
    const Bytes next = peer.Receive();
    ASSERT_EQ(next.size(), 16u);
    EXPECT_EQ(Word(next, 8), 3u);
    EXPECT_EQ(Word(next, 12), 78u);
    EXPECT_TRUE(peer.Receive(50).empty());
}

TEST_F(ReliableUdp, IncomingDatagramsAreCheckedAndDeliveredOnce)
{
    PeerSocket peer;
    int32_t port = 0;
    ReliableSocket(&port);
    const std::string from = "127.0.0.1:" + std::to_string(peer.port);

    Bytes framed;
    Put(framed, kPacketMagic);
    Put(framed, 12);
    Put(framed, 3);
    const Bytes framedPayload = [&] {
        Bytes b = framed;
        b.push_back('a');
        b.push_back('b');
        b.push_back('c');
        return b;
    }();
    Bytes damaged = Datagram(1, 12, Text("intact?"));
    damaged[14] ^= 0x01;
    Bytes shortSequenced = Datagram(1, 13, {});
    shortSequenced.resize(10);
    const uint32_t shortCrc = Crc(shortSequenced.data() + 4, 6);
    for (int i = 0; i < 4; ++i) shortSequenced[size_t(i)] = uint8_t(shortCrc >> (8 * i));

    struct Case {
        const char* what;
        Bytes datagram;
        const char* delivered; // null: nothing
        std::string logged;
    };
    const Case cases[] = {
        {"sequenced", Datagram(1, 10, Text("payload")), "payload", ""},
        {"a repeat", Datagram(1, 10, Text("payload")), nullptr, "Already received packet 10 from " + from + "\n"},
        {"a payload with a packet header", Datagram(1, 11, framedPayload), "abc", ""},
        {"plain", Datagram(0, 0, Text("xyz")), "xyz", ""},
        {"one changed byte", damaged, nullptr,
         "RELY: crc on incoming packet from " + from + " does not match, discarding!\n"},
        {"the same number intact: the damaged one was not noted", Datagram(1, 12, Text("intact!")), "intact!", ""},
        {"shorter than the plain header", Bytes{1, 2, 3, 4, 5}, nullptr,
         "RELY: malformed packet from " + from + " (too short).  discarding!\n"},
        {"shorter than the sequenced header", shortSequenced, nullptr,
         "RELY: malformed packet from " + from + " (too short).  discarding!\n"},
        {"unknown type", Datagram(7, 14, Text("?")), nullptr,
         "RELY: malformed packet from " + from + " (unknown type).  discarding!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AsyncCapture_Events().clear();
        Payloads().clear();
        const size_t mark = out.Text().size();
        peer.SendTo(port, c.datagram);
        if (c.delivered != nullptr) {
            ASSERT_EQ(PollUntil(1), 1u);
            EXPECT_EQ(Payloads()[0], c.delivered);
        }
        PollAFew();
        EXPECT_EQ(AsyncCapture_Events().size(), c.delivered != nullptr ? 1u : 0u);
        if (!c.logged.empty()) {
            EXPECT_NE(out.Text().find(c.logged, mark), std::string::npos) << out.Text();
        }
    }
}

TEST_F(ReliableUdp, UnacknowledgedDatagramsAreSentAgainAllOverdueOnesInOnePoll)
{
    ScopedFakeClock fake{0};
    PeerSocket peer;
    int32_t port = 0;
    const int32_t id = ReliableSocket(&port);

    std::vector<Bytes> sent;
    for (const char* text : {"one", "two", "three"}) {
        EXPECT_EQ(SendUdp(id, peer.port, Text(text)), double(std::strlen(text)));
        sent.push_back(peer.Receive());
    }
    fake.clock.Advance(2000000);
    // 100 bytes go out as a 112-byte datagram and count as 100.
    EXPECT_EQ(SendUdp(id, peer.port, Bytes(100, 'x')), 100);
    EXPECT_EQ(peer.Receive().size(), 112u);

    // At 3 s nothing is overdue; just past it the first three all go out in one poll.
    fake.clock.Advance(1000000);
    Network_Poll();
    EXPECT_TRUE(peer.Receive(50).empty());
    fake.clock.Advance(1);
    Network_Poll();
    for (const Bytes& again : sent) EXPECT_EQ(peer.Receive(), again);
    EXPECT_TRUE(peer.Receive(50).empty());
    EXPECT_EQ(Rely_PendingNumbers(), (std::vector<uint32_t>{4, 1, 2, 3}));

    // The peer took one copy damaged and the next intact: the intact one is delivered once.
    int32_t receiverPort = 0;
    ReliableSocket(&receiverPort);
    Bytes damaged = sent[0];
    damaged.back() ^= 0x20;
    peer.SendTo(receiverPort, damaged);
    PollAFew();
    EXPECT_TRUE(AsyncCapture_Events().empty());
    EXPECT_NE(out.Text().find("RELY: crc on incoming packet from 127.0.0.1:" + std::to_string(peer.port) +
                              " does not match, discarding!\n"),
              std::string::npos);
    peer.SendTo(receiverPort, sent[0]);
    peer.SendTo(receiverPort, sent[0]);
    PollAFew();
    ASSERT_EQ(AsyncCapture_Events().size(), 1u);
    EXPECT_EQ(Payloads()[0], "one");

    // A resend that fails (its socket is gone) drops the datagram.
    Call("network_destroy", {N(id)});
    fake.clock.Advance(3100000);
    Network_Poll();
    const std::vector<uint32_t> left = Rely_PendingNumbers();
    for (uint32_t n : {1u, 2u, 3u, 4u}) EXPECT_EQ(std::count(left.begin(), left.end(), n), 0) << n;
}

TEST_F(ReliableUdp, ThreeHundredDatagramsWithinOnePeriodAreAllAcknowledged)
{
    ScopedFakeClock fake{0};
    int32_t senderPort = 0, receiverPort = 0;
    const int32_t sender = ReliableSocket(&senderPort);
    ReliableSocket(&receiverPort);

    std::vector<uint32_t> numbers;
    for (int batch = 0; batch < 6; ++batch) {
        for (int i = 0; i < 50; ++i) {
            const Bytes text = Text("d" + std::to_string(batch * 50 + i));
            ASSERT_EQ(SendUdp(sender, receiverPort, text), double(text.size()));
            numbers.push_back(Rely_PendingNumbers().back());
        }
        ASSERT_EQ(PollUntil(size_t(batch + 1) * 50), size_t(batch + 1) * 50);
    }
    EXPECT_EQ(out.Text().find("Already received"), std::string::npos);
    fake.clock.Advance(1100000);
    PollAFew();
    const std::vector<uint32_t> left = Rely_PendingNumbers();
    for (uint32_t n : numbers) EXPECT_EQ(std::count(left.begin(), left.end(), n), 0) << n;
}

} // namespace reliable_udp_test
