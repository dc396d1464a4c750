// The engine's socket: the native socket with its options, the packet
// framing (a 12-byte header before every packet that is not raw), the
// three-message login handshake of a framed connect, and the per-frame
// service that finishes connects. Main thread, under "SocketMutex".
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/sockets.h"

// The kind of a socket, chosen by the script.
enum eSocketType : int32_t {
    eSocketType_tcp = 0,
    eSocketType_udp = 1,
    eSocketType_bluetooth = 2,
    eSocketType_ws = 6,
    eSocketType_wss = 7,
};
// Kinds 0, 3, 6 and 7 are streams; every other value counts as datagrams.
bool SocketType_IsStream(int32_t kind);

// Set on connections only by server code and the socket table.
enum ServerConnectionState : int32_t { ServerConnection_None = 0, ServerConnection_Closed = 3 };

enum ClientHandshakeState : int32_t {
    Handshake_Idle = 0,
    Handshake_AwaitingGreeting = 1,
    Handshake_AwaitingConfirmation = 3
};

constexpr uint32_t kPacketMagic = 0xDEADC0DEu;
constexpr uint32_t kDebuggerPacketMagic = 0xBE11C0DEu;
constexpr int32_t kPacketHeaderSize = 12;
constexpr int32_t kDebuggerHeaderSize = 44;
// The greeting with its terminating zero byte.
constexpr char kHandshakeGreeting[] = "KV:Studio-Connect";
constexpr int32_t kHandshakeGreetingSize = 18;
// The words client and server share: the answer's A and B, the confirmation's C and D.
constexpr uint32_t kHandshakeAnswerA = 0xCAFE5EED, kHandshakeAnswerB = 0x4B56C11E;
constexpr uint32_t kHandshakeConfirmC = 0x5EEDCAFE, kHandshakeConfirmD = 0x4B565E12;

// The incomplete tail of received bytes.
struct PendingBytes {
    std::vector<uint8_t> data;
    int32_t count = 0;
    // Keeps count bytes (copied unless they already lie in the data).
    void Keep(const uint8_t* bytes, int32_t count);
};

class dvServer;

class dvSocket {
public:
    dvSocket(int32_t kind, int32_t maxMessageSize);
    // Wraps an accepted handle; with a receive buffer of 4,096 bytes when asked.
    dvSocket(NativeSocket handle, int32_t kind, int32_t maxMessageSize, bool withReceiveBuffer);
    ~dvSocket();
    dvSocket(const dvSocket&) = delete;
    dvSocket& operator=(const dvSocket&) = delete;

    void AllocReceiveBuffer(int32_t size);

    // ---- The system half ----
    int32_t Init() { return 0; }
    int32_t CreateNative();
    int32_t Connect(const char* host, int32_t port);
    // 1 connected, -1 failed, 0 still under way.
    int32_t PollConnect();
    int32_t Bind(const sockaddr_in6& address);
    int32_t Listen(int32_t backlog);
    NativeSocket Accept();
    void Close();
    int32_t AvoidTimeWait();
    int32_t SetTimeouts(int32_t receiveMs, int32_t sendMs);
    int32_t Available() const;
    int32_t Read(void* into, int32_t count, int32_t flags);
    int32_t Write(const void* data, int32_t count);
    // The sender's numeric text (shared by all sockets) and port on success.
    int32_t ReceiveFrom(void* into, int32_t size, int32_t flags, const char** senderText, int32_t* senderPort);
    // 0 sent, -2 send failed, -3 short; a host that cannot be resolved gives
    // the resolver's code when negative, else -1.
    int32_t SendDatagram(const char* host, int32_t port, const void* data, int32_t count);
    int32_t SendBroadcast(int32_t port, const void* data, int32_t count);
    void SetMulticast(bool on);
    void SyncMulticastGroups(const std::set<uint32_t>& target);

    // ---- Framing, connects and the handshake ----
    int32_t SendFramed(const void* data, int32_t length);
    int32_t SendTo(const char* host, int32_t port, const void* data, int32_t length, bool framed);
    int32_t ConnectWrap(const char* text, int32_t port, bool framed);
    // One client handshake step: 0 failed, 1 in progress, 2 done.
    int32_t ProcessKVSHandshakeData2();
    // 2 read, 1 not yet there, 0 wrong size.
    int32_t ReadExact(void* destination, int32_t count);
    void Update();
    // The next packet of the bytes [*cursor, *end); false when none is ready.
    bool UnpackKVS(uint8_t** cursor, uint8_t** end, uint8_t** packet, int32_t* length);

    // ---- Receiving (the per-frame poll) ----
    bool ReceiveStream(dvServer* server);
    void ReceiveDatagram();
    void DeliverPacket(int32_t length, const uint8_t* data, const int32_t* messageType);

    bool Connecting() const { return connectPending || webSocketConnectPending || handshakeActive; }

    NativeSocket handle = kNoSocket;
    int32_t kind;
    uint32_t callFlags = 0;
    int32_t connectionState = ServerConnection_None;
    bool connectPending = false;
    bool webSocketConnectPending = false;
    bool framedConnect = false;
    bool handshakeActive = false;
    bool reliableUdp = false;
    bool raw = false;
    bool multicast = false;
    bool broadcastEnabled = false;
    int32_t handshakeState = Handshake_Idle;
    int64_t handshakeStepStart = 0;
    int64_t connectStart = 0;
    std::vector<uint8_t> receiveBuffer;
    std::vector<uint8_t> sendBuffer;
    std::vector<uint8_t> deliveryBuffer;
    PendingBytes pendingPacket;
    int32_t packetSkip = 0;
    int32_t id = 0;
    char addressText[64] = {};
    int32_t port = 0;
    int32_t otherPort = 0;
    int32_t receiveTimeout = 120;
    int32_t sendTimeout = 120;
    std::vector<char> webSocketProtocol; // empty: none
    int32_t maxMessageSize;
    dvServer* servingServer = nullptr;
    std::set<uint32_t> joinedInterfaces;
};

// ---- The layer's process-wide state ----

// The connect timeout (ms) and whether connects return at once.
extern int32_t g_NetworkConnectTimeout;
extern bool g_NetworkAsyncConnect;
// The result of the last name resolution or connect.
extern int32_t g_NetworkLastError;

int32_t Network_StartSockets();
// The operating system's notice of an interface change (any thread).
void Network_OnInterfaceChange();
// Rebuilds the link-local interface set after a notice; true when it did.
bool Network_RefreshInterfaces();
const std::set<uint32_t>& Network_InterfaceSet();
// A resolved address with port 0; false when the host has none.
bool Network_ResolveAddress(const char* host, sockaddr_in6* out);
// The numeric text of a host's address; empty when it cannot be resolved.
bool Network_ResolveToText(const char* host, char* out, size_t size);
// Prints the text of the last socket error, when it is one the engine names.
void Network_LogLastError();
void Network_LogErrorCode(int32_t code);
// "%08x :: " lines of 16 bytes in hex and as letters and digits.
void Console_HexDump(const uint8_t* data, int32_t length);

// The select wrapper with which servers wait on many sockets.
class SocketSet {
public:
    static constexpr int32_t kCapacity = 1024;
    bool Add(dvSocket* socket, bool read, bool write, bool except);
    bool Remove(dvSocket* socket);
    int32_t Select(int32_t ms);
    bool IsSet(int32_t index, int32_t which) const;
    int32_t Count() const { return int32_t(m_sockets.size()); }
    dvSocket* Get(int32_t index) const;

private:
    struct Set {
        std::vector<NativeSocket> handles, ready;
        int32_t interest = 0;
    };
    Set m_sets[3];
    std::vector<dvSocket*> m_sockets;
};
