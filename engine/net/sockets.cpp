#include "net/sockets.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "script/runner_state.h"

int32_t g_NetworkConnectTimeout = 50000;
bool g_NetworkAsyncConnect = false;
int32_t g_NetworkLastError = 0;

namespace {

std::atomic<bool> g_InterfacesChanged{true};
std::set<uint32_t> g_InterfaceSet;
// The numeric address of the last datagram's sender, shared by all sockets.
char g_SenderText[256];

void LogText(const char* text) { g_MainConsole->Output("%s", text); }

void PutU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void Grow(std::vector<uint8_t>& block, size_t size)
{
    if (block.size() < size) block.resize(size);
}

bool IsDatagramKind(int32_t kind) { return kind == 1 || kind == 4 || kind == 5; }

// Whole elapsed milliseconds since a start in microseconds, truncated.
int64_t ElapsedMs(int64_t start) { return (Timing_Time() - start) / 1000; }

sockaddr_in6 WithPort(sockaddr_in6 address, int32_t port)
{
    address.sin6_port = htons(uint16_t(port));
    return address;
}

} // namespace

bool SocketType_IsStream(int32_t kind) { return kind == 0 || kind == 3 || kind == 6 || kind == 7; }

void PendingBytes::Keep(const uint8_t* bytes, int32_t n)
{
    if (n > 0) {
        const uint8_t* begin = data.data();
        if (bytes != begin) {
            if (!data.empty() && bytes > begin && bytes < begin + data.size())
                std::memmove(data.data(), bytes, size_t(n)); // a tail of the held bytes
            else {
                Grow(data, size_t(n));
                std::memcpy(data.data(), bytes, size_t(n));
            }
        }
    }
    count = n;
}

// ---- Construction ----

dvSocket::dvSocket(int32_t kind, int32_t maxMessageSize) : kind(kind), maxMessageSize(maxMessageSize) {}

dvSocket::dvSocket(NativeSocket accepted, int32_t kind, int32_t maxMessageSize, bool withReceiveBuffer)
    : handle(accepted), kind(kind), maxMessageSize(maxMessageSize)
{
    if (withReceiveBuffer) AllocReceiveBuffer(4096);
}

dvSocket::~dvSocket()
{
    Close();
    joinedInterfaces.clear(); // the groups go with the handle
}

void dvSocket::AllocReceiveBuffer(int32_t size) { receiveBuffer.assign(size_t(std::max(size, 0)), 0); }

// ---- The system half ----

int32_t dvSocket::CreateNative()
{
    bool stream;
    if (kind == 0 || kind == 6 || kind == 7)
        stream = true;
    else if (kind == 1)
        stream = false;
    else
        return -1;
    if (handle == kNoSocket) {
        handle = Socket_Open(stream, LogText);
        if (handle == kNoSocket) {
            g_MainConsole->Output("Error: Can't create socket\n");
            return -1;
        }
    }
    if (stream) {
        if (int r = Socket_SetNoDelay(handle, true); r != 0) {
            g_MainConsole->Output("Error (0x%8x): Could not set socket option\n", unsigned(Socket_LastError()));
            return r;
        }
        if (int r = Socket_SetLinger(handle, false, 0); r != 0) {
            g_MainConsole->Output("Error (0x%08x): Could not set socket option\n", unsigned(Socket_LastError()));
            return r;
        }
    }
    if (int r = Socket_SetV6Only(handle, false); r != 0) {
        g_MainConsole->Output("Error attempting to set IPV6_V6ONLY\n");
        return r;
    }
    if (Socket_SetNonBlocking(handle, true) != 0) g_MainConsole->Output("Error: Can't put socket into ASYNC mode\n");
    if (int r = Socket_SetReceiveTimeout(handle, receiveTimeout); r != 0) return r;
    return Socket_SetSendTimeout(handle, sendTimeout);
}

int32_t dvSocket::Connect(const char* host, int32_t targetPort)
{
    sockaddr_in6 address;
    if (!Network_ResolveAddress(host, &address)) return -1;
    address = WithPort(address, targetPort);
    if (!Socket_AddressPortText(address, addressText, sizeof addressText)) {
        g_MainConsole->Output("Socket WSAAddressToStringA failed\n");
        return -1;
    }
    port = targetPort;
    if (handle == kNoSocket) CreateNative();
    if (handle == kNoSocket) return -1;
    Socket_SetNoDelay(handle, true);
    if (Socket_SetLinger(handle, true, 0) != 0)
        g_MainConsole->Output("Error (0x%08x): Could not set socket option\n", unsigned(Socket_LastError()));
    Socket_SetV6Only(handle, false);
    if (int r = Socket_SetNonBlocking(handle, true); r != 0)
        g_MainConsole->Output("ioctlsocket failed with error: %ld\n", long(r));
    const int r = Socket_Connect(handle, address);
    if (r != 0) {
        const int32_t error = Socket_LastError();
        if (error != kSockEWOULDBLOCK) {
            g_MainConsole->Output("Socket(%d): Connection to %s failed (%u)\n", id, host, unsigned(error));
            Close();
            g_NetworkLastError = error;
            return r;
        }
    }
    g_NetworkLastError = 0;
    if (g_NetworkAsyncConnect) {
        connectPending = true;
        connectStart = Timing_Time();
        return 0;
    }
    bool writable = false, failed = false;
    const int ready = Socket_WaitWritable(handle, g_NetworkConnectTimeout, &writable, &failed);
    if (writable) {
        Socket_SetNonBlocking(handle, false); // blocking from now on
        return 0;
    }
    if (failed) {
        int32_t code = 0;
        if (Socket_PendingError(handle, &code))
            g_MainConsole->Output("Socket(%d): Connection to %s failed (%u)\n", id, host, unsigned(code));
        else
            g_MainConsole->Output("Socket(%d): Connection to %s failed (unknown error)\n", id, host);
    } else if (ready <= 0) {
        g_MainConsole->Output("Socket(%d): Connection to %s failed (timeout)\n", id, host);
    } else {
        return 0;
    }
    Close();
    g_NetworkLastError = -1;
    return -1;
}

int32_t dvSocket::PollConnect()
{
    bool writable = false, failed = false;
    Socket_WaitWritable(handle, 0, &writable, &failed);
    if (failed) {
        int32_t code = 0;
        if (Socket_PendingError(handle, &code))
            g_MainConsole->Output("Socket(%d): Connection failed (%u)\n", id, unsigned(code));
        else
            g_MainConsole->Output("Socket(%d): Connection failed (unknown error)\n", id);
        return -1;
    }
    return writable ? 1 : 0;
}

int32_t dvSocket::Bind(const sockaddr_in6& address)
{
    int r = Socket_Bind(handle, address);
    if (r != 0) {
        g_MainConsole->Output("Error (0x%8x): Can't bind port\n", unsigned(Socket_LastError()));
        g_MainConsole->Output("Setting SO_REUSEADDR and retrying...");
        Socket_SetReuseAddress(handle, true);
        r = Socket_Bind(handle, address);
        if (r != 0)
            g_MainConsole->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n",
                                  unsigned(Socket_LastError()));
    }
    return r;
}

int32_t dvSocket::Listen(int32_t backlog)
{
    const int r = Socket_Listen(handle, backlog);
    if (r != 0) g_MainConsole->Output("Error: Can't listen to socket\n");
    return r;
}

NativeSocket dvSocket::Accept()
{
    const NativeSocket accepted = Socket_Accept(handle, nullptr);
    if (accepted == kNoSocket) Network_LogLastError();
    return accepted;
}

void dvSocket::Close()
{
    if (handle == kNoSocket) return;
    Socket_Close(handle);
    handle = kNoSocket;
}

int32_t dvSocket::AvoidTimeWait()
{
    const int r = Socket_SetLinger(handle, true, 0);
    if (r != 0) g_MainConsole->Output("Error (0x%08x): Could not set socket option\n", unsigned(Socket_LastError()));
    return r;
}

int32_t dvSocket::SetTimeouts(int32_t receiveMs, int32_t sendMs)
{
    receiveTimeout = receiveMs;
    sendTimeout = sendMs;
    if (int r = Socket_SetReceiveTimeout(handle, receiveMs); r != 0) return r;
    return Socket_SetSendTimeout(handle, sendMs);
}

int32_t dvSocket::Available() const { return handle == kNoSocket ? 0 : Socket_Available(handle); }

int32_t dvSocket::Read(void* into, int32_t count, int32_t flags)
{
    return Socket_Receive(handle, into, count, flags | int(callFlags));
}

int32_t dvSocket::Write(const void* data, int32_t count) { return Socket_Send(handle, data, count, int(callFlags)); }

int32_t dvSocket::ReceiveFrom(void* into, int32_t size, int32_t flags, const char** senderText, int32_t* senderPort)
{
    sockaddr_in6 sender{};
    const int r = Socket_ReceiveFrom(handle, into, size, flags | int(callFlags), &sender);
    if (r >= 0) {
        Socket_AddressText(sender, g_SenderText, sizeof g_SenderText);
        *senderPort = sender.sin6_family == AF_INET6 ? ntohs(sender.sin6_port) : 0;
        *senderText = g_SenderText;
    }
    return r;
}

int32_t dvSocket::SendDatagram(const char* host, int32_t targetPort, const void* data, int32_t count)
{
    sockaddr_in6 address;
    if (!Network_ResolveAddress(host, &address)) return g_NetworkLastError < 0 ? g_NetworkLastError : -1;
    const int r = Socket_SendTo(handle, data, count, WithPort(address, targetPort));
    if (r < 0) {
        Network_LogLastError();
        return -2;
    }
    return r < count ? -3 : 0;
}

int32_t dvSocket::SendBroadcast(int32_t targetPort, const void* data, int32_t count)
{
    int32_t r = 0;
    bool ready = true;
    if (!broadcastEnabled) {
        if (Socket_SetBroadcast(handle, true) != 0) {
            g_MainConsole->Output("Error setting SO_BROADCAST option (%u)\n", unsigned(Socket_LastError()));
            r = -1;
            ready = false;
        } else {
            broadcastEnabled = true;
        }
    }
    if (ready) {
        sockaddr_in6 all{};
        all.sin6_family = AF_INET6;
        all.sin6_addr.s6_addr[10] = all.sin6_addr.s6_addr[11] = 0xFF;
        std::memset(&all.sin6_addr.s6_addr[12], 0xFF, 4);
        const int sent = Socket_SendTo(handle, data, count, WithPort(all, targetPort));
        if (sent < 0) {
            g_MainConsole->Output("Error sending broadcast message to 255.255.255.255:%d (%u)\n", targetPort,
                                  unsigned(Socket_LastError()));
            r = -2;
        } else {
            r = sent < count ? -3 : 0;
        }
    }
    if (multicast) {
        sockaddr_in6 group{};
        group.sin6_family = AF_INET6;
        inet_pton(AF_INET6, "ff02::1", &group.sin6_addr);
        for (uint32_t index : g_InterfaceSet) {
            group.sin6_scope_id = index;
            if (Socket_SendTo(handle, data, count, WithPort(group, targetPort)) < 0) {
                g_MainConsole->Output("Failed to send multicast message to [FF02::1%%%u]:%d: (%u)\n", index, targetPort,
                                      unsigned(Socket_LastError()));
                r = -2;
            }
        }
    }
    return r;
}

void dvSocket::SetMulticast(bool on)
{
    multicast = on;
    if (kind != eSocketType_udp) return;
    SyncMulticastGroups(on ? g_InterfaceSet : std::set<uint32_t>());
}

void dvSocket::SyncMulticastGroups(const std::set<uint32_t>& target)
{
    for (auto it = joinedInterfaces.begin(); it != joinedInterfaces.end();) {
        if (target.count(*it) != 0) {
            ++it;
            continue;
        }
        if (Socket_JoinAllNodes(handle, *it, false) != 0)
            g_MainConsole->Output("[Socket %d] Failed to leave multicast group FF02::1%%%u (error code %u)\n", id, *it,
                                  unsigned(Socket_LastError()));
        it = joinedInterfaces.erase(it);
    }
    for (uint32_t index : target) {
        if (joinedInterfaces.count(index) != 0) continue;
        if (Socket_JoinAllNodes(handle, index, true) == 0)
            joinedInterfaces.insert(index);
        else
            g_MainConsole->Output("[Socket %d] Failed to join multicast group FF02::1%%%u (error code %u)\n", id, index,
                                  unsigned(Socket_LastError()));
    }
}

// ---- Framing, connects and the handshake ----

int32_t dvSocket::SendFramed(const void* data, int32_t length)
{
    if (g_RunnerOptions.networkDebug) {
        g_MainConsole->Output("WRI : ");
        Console_HexDump(static_cast<const uint8_t*>(data), length);
    }
    Grow(sendBuffer, size_t(length) + kPacketHeaderSize);
    if (length > 0) std::memcpy(sendBuffer.data() + kPacketHeaderSize, data, size_t(length));
    PutU32(sendBuffer.data(), kPacketMagic);
    PutU32(sendBuffer.data() + 4, kPacketHeaderSize);
    PutU32(sendBuffer.data() + 8, uint32_t(length));
    return Write(sendBuffer.data(), length + kPacketHeaderSize);
}

int32_t dvSocket::SendTo(const char* host, int32_t targetPort, const void* data, int32_t length, bool framed)
{
    const int32_t n = framed ? length + kPacketHeaderSize : length;
    Grow(sendBuffer, size_t(n));
    if (length > 0) std::memcpy(sendBuffer.data() + (framed ? kPacketHeaderSize : 0), data, size_t(length));
    if (framed) {
        PutU32(sendBuffer.data(), kPacketMagic);
        PutU32(sendBuffer.data() + 4, kPacketHeaderSize);
        PutU32(sendBuffer.data() + 8, uint32_t(length));
    }
    const int32_t r = SendDatagram(host, targetPort, sendBuffer.data(), n);
    return r < 0 ? r : n;
}

int32_t dvSocket::ConnectWrap(const char* text, int32_t targetPort, bool framed)
{
    framedConnect = framed;
    connectStart = Timing_Time();
    const int32_t r = Connect(text, targetPort);
    if (r != 0) {
        g_MainConsole->Output("Socket ConnectWrap failed error:%d\n", r);
        return r > 0 ? -1 : r;
    }
    if (g_NetworkAsyncConnect) {
        g_MainConsole->Output("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
                              framed ? 1 : 0, id);
        return 0;
    }
    if (framed) {
        handshakeState = Handshake_Idle;
        int32_t step;
        while ((step = ProcessKVSHandshakeData2()) != 0 && step != 2) {
            Network_PollServers();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (step == 0) {
            Close();
            return -1;
        }
    }
    g_MainConsole->Output("Socket(%d): Synchronous connection completed\n", id);
    return 0;
}

int32_t dvSocket::ReadExact(void* destination, int32_t count)
{
    if (Available() < count) return 1;
    return Read(destination, count, 0) == count ? 2 : 0;
}

int32_t dvSocket::ProcessKVSHandshakeData2()
{
    switch (handshakeState) {
    case Handshake_Idle:
        handshakeStepStart = Timing_Time();
        if (!framedConnect) {
            g_MainConsole->Output("ProcessKVSHandshake shouldn't happen %d\n", id);
            return 2;
        }
        g_MainConsole->Output("Starting KVS handshake for socket(%d) at t=%lld\n", id,
                              static_cast<long long>(handshakeStepStart));
        handshakeState = Handshake_AwaitingGreeting;
        return 1;
    case Handshake_AwaitingGreeting: {
        char greeting[kHandshakeGreetingSize];
        const int32_t read = ReadExact(greeting, kHandshakeGreetingSize);
        if (read == 2 && std::strncmp(greeting, kHandshakeGreeting, kHandshakeGreetingSize) == 0) {
            uint8_t answer[16];
            PutU32(answer, kHandshakeAnswerA);
            PutU32(answer + 4, kHandshakeAnswerB);
            PutU32(answer + 8, 16);
            PutU32(answer + 12, 0);
            Write(answer, sizeof answer);
            g_MainConsole->Output("Socket(%d): Handshake step 1 completed.\n", id);
            handshakeStepStart = Timing_Time();
            handshakeState = Handshake_AwaitingConfirmation;
            return 1;
        }
        if (read != 1) {
            g_MainConsole->Output("Socket(%d): Handshake step 1 failed (format mismatch).\n", id);
            return 0;
        }
        if (ElapsedMs(handshakeStepStart) > g_NetworkConnectTimeout) {
            g_MainConsole->Output("Socket(%d): Handshake step 1 timed out (start=%lld, now=%lld).\n", id,
                                  static_cast<long long>(handshakeStepStart), static_cast<long long>(Timing_Time()));
            return 0;
        }
        return 1;
    }
    case Handshake_AwaitingConfirmation: {
        uint8_t confirmation[12];
        const int32_t read = ReadExact(confirmation, sizeof confirmation);
        if (read == 2) {
            const uint32_t c = GetU32(confirmation), d = GetU32(confirmation + 4), size = GetU32(confirmation + 8);
            if (c == kHandshakeConfirmC && d == kHandshakeConfirmD && size == 12) {
                g_MainConsole->Output("ProcessKVSHandshakeData2 returning true %d\n", id);
                g_MainConsole->Output("Socket(%d): Handshake completed.\n", id);
                return 2;
            }
            g_MainConsole->Output("ProcessKVSHandshakeData2 failed SIG1 %d SIG2 %d Size %d\n", int32_t(c), int32_t(d),
                                  int32_t(size));
            g_MainConsole->Output("Socket(%d): Handshake step 2 failed (format mismatch).\n", id);
            return 0;
        }
        if (read == 0) {
            g_MainConsole->Output("Socket(%d): Handshake step 2 failed (format mismatch).\n", id);
            return 0;
        }
        if (ElapsedMs(handshakeStepStart) > g_NetworkConnectTimeout) {
            g_MainConsole->Output("Socket(%d): Handshake step 2 timed out (start=%lld, now=%lld).\n", id,
                                  static_cast<long long>(handshakeStepStart), static_cast<long long>(Timing_Time()));
            return 0;
        }
        return 1;
    }
    default: return 1;
    }
}

void dvSocket::Update()
{
    const auto timedOut = [this] { return Timing_Time() - connectStart > int64_t(g_NetworkConnectTimeout) * 1000; };
    if (connectPending) {
        const int32_t state = PollConnect();
        if (state == 0) {
            if (timedOut()) {
                g_MainConsole->Output("Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n", id,
                                      static_cast<long long>(connectStart), static_cast<long long>(Timing_Time()));
                connectPending = false;
                Close();
                Network_PostConnectResultEvent(id, false);
            }
        } else if (state < 0) {
            connectPending = false;
            Close();
            Network_PostConnectResultEvent(id, false);
        } else {
            connectPending = false;
            if (framedConnect) {
                handshakeState = Handshake_Idle;
                handshakeActive = true;
            } else {
                Network_PostConnectResultEvent(id, true);
            }
        }
    }
    if (handshakeActive) {
        const int32_t step = ProcessKVSHandshakeData2();
        if (step == 0) {
            webSocketConnectPending = false;
            Close();
            handshakeActive = false;
            Network_PostConnectResultEvent(id, false);
        } else if (step == 2) {
            Network_PostConnectResultEvent(id, true);
            handshakeActive = false;
        }
    }
}

bool dvSocket::UnpackKVS(uint8_t** cursor, uint8_t** end, uint8_t** packet, int32_t* length)
{
    if (packetSkip > 0) {
        const int32_t drop = int32_t(std::min<int64_t>(packetSkip, *end - *cursor));
        *cursor += drop;
        packetSkip -= drop;
    }
    uint8_t* work = *cursor;
    int64_t n = *end - *cursor;
    if (pendingPacket.count > 0) {
        const int32_t held = pendingPacket.count;
        Grow(pendingPacket.data, size_t(held + n));
        if (n > 0) std::memcpy(pendingPacket.data.data() + held, *cursor, size_t(n));
        work = pendingPacket.data.data();
        n += held;
        pendingPacket.count = 0;
    }
    uint8_t* const workEnd = work + n;
    *cursor = *end = workEnd; // what is not handed over below is consumed or held
    if (raw && SocketType_IsStream(kind)) {
        if (n == 0) return false;
        *packet = work;
        *length = int32_t(n);
        return true;
    }
    const bool datagram = !SocketType_IsStream(kind);
    uint8_t* p = work;
    while (workEnd - p >= kPacketHeaderSize) {
        const uint32_t magic = GetU32(p), headerSize = GetU32(p + 4);
        const int32_t size = int32_t(GetU32(p + 8));
        int64_t whole;
        if (magic == kPacketMagic && headerSize == uint32_t(kPacketHeaderSize) && size >= 0)
            whole = int64_t(size) + kPacketHeaderSize;
        else if (magic == kDebuggerPacketMagic && headerSize == uint32_t(kDebuggerHeaderSize) &&
                 size >= kPacketHeaderSize)
            whole = size; // handed over with its header
        else if (datagram)
            break;
        else {
            g_MainConsole->Output(
                "WARNING: Discarding malformed data on socket %d - are you mixing raw/non-raw network APIs?\n", id);
            return false;
        }
        if (size > maxMessageSize) {
            g_MainConsole->Output("WARNING: Discarding %d byte message on socket %d - use network_set_config() to "
                                  "increase message size limit\n",
                                  size, id);
            if (whole > workEnd - p) {
                // A datagram drops only itself; a stream drops the rest as it arrives.
                if (!datagram) packetSkip = int32_t(whole - (workEnd - p));
                return false;
            }
            p += whole;
            continue;
        }
        if (whole > workEnd - p) break;
        if (magic == kPacketMagic) {
            *packet = p + kPacketHeaderSize;
            *length = size;
        } else {
            *packet = p;
            *length = size;
        }
        *cursor = p + whole;
        return true;
    }
    const int64_t remaining = workEnd - p;
    if (IsDatagramKind(kind)) {
        if (remaining <= 0) return false;
        *packet = p;
        *length = int32_t(remaining);
        return true;
    }
    pendingPacket.Keep(p, int32_t(remaining));
    return false;
}

// ---- Receiving ----

bool dvSocket::ReceiveStream(dvServer*)
{
    int32_t waiting = Available();
    if (waiting <= 0 || receiveBuffer.empty()) return false;
    int32_t n = 0;
    for (;;) {
        int32_t room = int32_t(receiveBuffer.size()) - n;
        if (waiting > room) {
            receiveBuffer.resize(receiveBuffer.size() + size_t(waiting - room) + 16384);
            room = int32_t(receiveBuffer.size()) - n;
        }
        const int32_t r = Read(receiveBuffer.data() + n, std::min(waiting, room), 0);
        if (r <= 0) break;
        n += r;
        if (r == waiting) break;
        waiting = Available();
        if (waiting <= 0) break;
    }
    if (n <= 0) return false;
    uint8_t* cursor = receiveBuffer.data();
    uint8_t* end = cursor + n;
    uint8_t* packet = nullptr;
    int32_t length = 0;
    while (UnpackKVS(&cursor, &end, &packet, &length)) DeliverPacket(length, packet, nullptr);
    return true;
}

void dvSocket::ReceiveDatagram()
{
    for (;;) {
        const int32_t waiting = Available();
        if (size_t(std::max(waiting, 0)) > receiveBuffer.size()) receiveBuffer.resize(receiveBuffer.size() + 32768);
        if (waiting <= 0) {
            // An empty datagram shows no bytes waiting; take it so the ones behind it come through.
            if (handle != kNoSocket && Socket_Readable(handle)) {
                const char* ignored = nullptr;
                int32_t ignoredPort = 0;
                ReceiveFrom(receiveBuffer.data(), int32_t(receiveBuffer.size()), 0, &ignored, &ignoredPort);
            }
            return;
        }
        const char* sender = nullptr;
        int32_t senderPort = 0;
        const int32_t r = ReceiveFrom(receiveBuffer.data(), int32_t(receiveBuffer.size()), 0, &sender, &senderPort);
        if (r <= 0) return;
        std::snprintf(addressText, sizeof addressText, "%s", sender);
        port = senderPort;
        uint8_t* cursor = receiveBuffer.data();
        uint8_t* end = cursor + r;
        if (reliableUdp) {
            const uint8_t* payload = Rely_ProcessIncoming(id, cursor, r, addressText, port);
            if (payload == nullptr) continue;
            cursor += payload - receiveBuffer.data();
        }
        uint8_t* packet = nullptr;
        int32_t length = 0;
        if (UnpackKVS(&cursor, &end, &packet, &length))
            DeliverPacket(length, packet, nullptr);
        else
            g_MainConsole->Output("Got a UDP packet, but UnpackKVS() didn't like it, dropping!\n");
    }
}

void dvSocket::DeliverPacket(int32_t length, const uint8_t* data, const int32_t* messageType)
{
    if (data == nullptr) data = receiveBuffer.data();
    if (g_RunnerOptions.networkDebug) {
        g_MainConsole->Output("RCV : ");
        Console_HexDump(data, length);
    }
    const int32_t buffer = Buffer_Create(length, BUFFER_FIXED, 1);
    if (IBuffer* b = Buffer_Get(buffer)) {
        if (length > 0 && b->data != nullptr) std::memcpy(b->data, data, size_t(std::min(length, b->size)));
        b->usedSize = std::min(length, b->size);
    }
    Network_PostDataEvent(id, buffer, length, messageType);
}

// ---- The layer ----

int32_t Network_StartSockets()
{
    if (const int32_t error = Socket_WatchInterfaces(); error != 0)
        g_MainConsole->Output("Unable to register for network interface change events (%u)\n", unsigned(error));
    return 0;
}

void Network_OnInterfaceChange() { g_InterfacesChanged.exchange(true); }

bool Network_RefreshInterfaces()
{
    if (Socket_InterfacesChanged()) Network_OnInterfaceChange();
    if (!g_InterfacesChanged.exchange(false)) return false;
    g_InterfaceSet = Socket_LinkLocalInterfaces();
    return true;
}

const std::set<uint32_t>& Network_InterfaceSet() { return g_InterfaceSet; }

bool Network_ResolveAddress(const char* host, sockaddr_in6* out)
{
    g_NetworkLastError = Socket_Resolve(host != nullptr ? host : "", out);
    return g_NetworkLastError == 0;
}

bool Network_ResolveToText(const char* host, char* out, size_t size)
{
    sockaddr_in6 address;
    if (!Network_ResolveAddress(host, &address)) return false;
    return Socket_AddressText(address, out, size);
}

void Network_LogErrorCode(int32_t code)
{
    static const struct {
        int32_t code;
        const char* text;
    } kTexts[] = {
        {kSockEINTR, "Error (WSAEINTR): interrupted system call\n"},
        {kSockEBADF, "Error (WSAEBADF): bad file number\n"},
        {kSockEACCES, "Error (WSAEACCES): permission denied\n"},
        {kSockEFAULT, "Error (WSAEFAULT): bad address\n"},
        {kSockEINVAL, "Error (WSAEINVAL): invalid argument\n"},
        {kSockEMFILE, "Error (WSAEMFILE): too many open files\n"},
        {kSockEWOULDBLOCK, "Error (WSAEWOULDBLOCK): operation would block\n"},
        {kSockEINPROGRESS, "Error (WSAEINPROGRESS): operation now in progress\n"},
        {kSockEALREADY, "Error (WSAEALREADY): operation already in progress\n"},
        {kSockENOTSOCK, "Error (WSAENOTSOCK): socket operation on non-socket\n"},
        {kSockEDESTADDRREQ, "Error (WSAEDESTADDRREQ): destination address required\n"},
        {kSockEPROTOTYPE, "Error (WSAEPROTOTYPE): protocol wrong type for socket\n"},
        {kSockEPROTONOSUPPORT, "Error (WSAEPROTONOSUPPORT): protocol not suppported\n"},
        {kSockEOPNOTSUPP, "Error (WSAEOPNOTSUPP): operation not supported on socket\n"},
        {kSockETIMEDOUT, "Error (WSAETIMEDOUT): Connection timed out.\n"},
        {kSockECONNREFUSED, "Error (WSAECONNREFUSED): Connection refused.\n"},
        {kSockSERVICE_NOT_FOUND, "Error (WSASERVICE_NOT_FOUND): (Winsock2)\n"},
    };
    for (const auto& row : kTexts)
        if (row.code == code) {
            g_MainConsole->Output("%s", row.text);
            return;
        }
}

void Network_LogLastError() { Network_LogErrorCode(Socket_LastError()); }

void Console_HexDump(const uint8_t* data, int32_t length)
{
    for (int32_t offset = 0; offset < length; offset += 16) {
        const int32_t run = std::min(16, length - offset);
        std::string line;
        char piece[16];
        std::snprintf(piece, sizeof piece, "%08x :: ", unsigned(offset));
        line += piece;
        for (int32_t i = 0; i < run; ++i) {
            std::snprintf(piece, sizeof piece, " %02x", data[offset + i]);
            line += piece;
        }
        line += '\t';
        for (int32_t i = 0; i < run; ++i) {
            const unsigned char c = data[offset + i];
            line += ' ';
            line += std::isalnum(c) ? char(c) : '.';
        }
        line += '\n';
        g_MainConsole->Output("%s", line.c_str());
    }
}

// ---- SocketSet ----

bool SocketSet::Add(dvSocket* socket, bool read, bool write, bool except)
{
    if (int32_t(m_sockets.size()) >= kCapacity) return false;
    const bool wanted[3] = {read, write, except};
    for (int k = 0; k < 3; ++k) {
        if (!wanted[k]) continue;
        Set& set = m_sets[k];
        if (std::find(set.handles.begin(), set.handles.end(), socket->handle) == set.handles.end() &&
            int32_t(set.handles.size()) < kCapacity)
            set.handles.push_back(socket->handle);
        if (set.interest == 0) set.ready.clear();
        ++set.interest;
    }
    m_sockets.push_back(socket);
    return true;
}

bool SocketSet::Remove(dvSocket* socket)
{
    const auto at = std::find(m_sockets.begin(), m_sockets.end(), socket);
    if (at == m_sockets.end()) return false;
    for (Set& set : m_sets) {
        const auto h = std::find(set.handles.begin(), set.handles.end(), socket->handle);
        if (h == set.handles.end()) continue;
        set.handles.erase(h);
        --set.interest;
    }
    *at = m_sockets.back();
    m_sockets.pop_back();
    return true;
}

int32_t SocketSet::Select(int32_t ms)
{
    std::vector<NativeSocket>* lists[3];
    for (int k = 0; k < 3; ++k) {
        m_sets[k].ready = m_sets[k].handles;
        lists[k] = m_sets[k].interest > 0 ? &m_sets[k].ready : nullptr;
    }
    return Socket_Select(lists[0], lists[1], lists[2], ms);
}

bool SocketSet::IsSet(int32_t index, int32_t which) const
{
    if (index < 0 || index >= Count() || which < 0 || which > 2) return false;
    const Set& set = m_sets[which];
    if (set.interest <= 0) return false;
    return std::find(set.ready.begin(), set.ready.end(), m_sockets[size_t(index)]->handle) != set.ready.end();
}

dvSocket* SocketSet::Get(int32_t index) const
{
    return index >= 0 && index < Count() ? m_sockets[size_t(index)] : nullptr;
}
