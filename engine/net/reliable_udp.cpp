#include "net/reliable_udp.h"

#include <cstring>
#include <iterator>
#include <list>
#include <string>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "net/socket_table.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "script/checksum.h"
#include "script/value_buffer.h"

float RelyAckPeriod = 1.0f;
float RelyResendPeriod = 3.0f;

namespace {

struct RelyPeer {
    std::string host;
    int32_t port = 0;
    int32_t socketId = 0;
    uint32_t ring[kRelyRingSize] = {};
    uint8_t start = 0; // first number not yet acknowledged
    uint8_t end = 0;   // next slot to write
    int64_t lastAckTime = 0;

    int32_t Waiting() const { return (int32_t(end) - int32_t(start) + kRelyRingSize) % kRelyRingSize; }
    void SendAcks();
};

struct RelyPending {
    uint32_t number = 0;
    int32_t buffer = -1;
    std::string host;
    int32_t port = 0;
    int32_t socketId = 0;
    int64_t lastSend = 0;
};

uint32_t g_RelyCounter = 1;
std::list<RelyPeer> g_RelyPeers;
std::list<RelyPending> g_RelyPending;

void PutWord32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

uint32_t GetWord32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Seconds between two engine times, in float arithmetic.
float SecondsSince(int64_t then) { return float(Timing_Time() - then) / 1000000.0f; }

// A fast buffer of the table holding the header {crc, type, number} and the
// body, the CRC covering everything after its own word; -1 when none could be made.
int32_t MakeDatagram(uint32_t type, uint32_t number, const uint8_t* body, int32_t bodySize)
{
    const int32_t index = Buffer_Create(bodySize + kRelyHeaderSize, BUFFER_FAST, 1);
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr || buffer->data == nullptr) return -1;
    uint8_t* bytes = buffer->data;
    PutWord32(bytes, 0);
    PutWord32(bytes + 4, type);
    PutWord32(bytes + 8, number);
    if (bodySize > 0) std::memcpy(bytes + kRelyHeaderSize, body, size_t(bodySize));
    PutWord32(bytes, CRC32_Compute(bytes + 4, int64_t(bodySize) + kRelyHeaderSize - 4));
    buffer->usedSize = bodySize + kRelyHeaderSize;
    return index;
}

void QueuePending(int32_t socketId, const char* host, int32_t port, int32_t buffer, uint32_t number)
{
    RelyPending entry;
    entry.number = number;
    entry.buffer = buffer;
    entry.host = host;
    entry.port = port;
    entry.socketId = socketId;
    entry.lastSend = Timing_Time();
    g_RelyPending.push_back(std::move(entry));
}

void RemovePending(std::list<RelyPending>::iterator at)
{
    Buffer_Free(at->buffer);
    g_RelyPending.erase(at);
}

void RelyPeer::SendAcks()
{
    const int32_t n = Waiting();
    if (n == 0) return;
    const uint32_t number = g_RelyCounter++;
    std::vector<uint8_t> body(size_t(n) * 4);
    for (int32_t i = 0, slot = start; i < n; ++i, slot = (slot + 1) % kRelyRingSize)
        PutWord32(body.data() + 4 * i, ring[slot]);
    const int32_t buffer = MakeDatagram(RelyPacket_AckList, number, body.data(), int32_t(body.size()));
    if (buffer >= 0) {
        Rely_SendRaw(socketId, host.c_str(), port, buffer, -1);
        QueuePending(socketId, host.c_str(), port, buffer, number);
    }
    start = end;
    lastAckTime = Timing_Time();
}

void LogDiscarded(const char* why, const char* sender, int32_t port)
{
    g_MainConsole->Output("RELY: malformed packet from %s:%d (%s).  discarding!\n", sender, port, why);
}

} // namespace

int32_t Rely_SendRaw(int32_t socketId, const char* host, int32_t port, int32_t buffer, int32_t size)
{
    const IBuffer* b = Buffer_Get(buffer);
    if (b == nullptr) return -1;
    return Network_SendUDP(socketId, host, port, buffer, size < 0 ? b->usedSize : size, false, "network_send_udp_raw");
}

int32_t Rely_Send(int32_t socketId, const char* host, int32_t port, int32_t scriptBuffer, int32_t size)
{
    const IBuffer* source = Buffer_Get(scriptBuffer);
    if (source == nullptr || size < 0 || size > source->size) return -1;
    const uint32_t number = g_RelyCounter++;
    const int32_t buffer = MakeDatagram(RelyPacket_Sequenced, number, source->data, size);
    if (buffer < 0) return -1;
    const int32_t r = Rely_SendRaw(socketId, host, port, buffer, size + kRelyHeaderSize);
    QueuePending(socketId, host, port, buffer, number);
    if (r > kRelyHeaderSize) return r - kRelyHeaderSize;
    return r >= 0 ? -4 : r;
}

bool Rely_NoteReceived(int32_t socketId, const char* host, int32_t port, uint32_t number)
{
    RelyPeer* peer = nullptr;
    for (RelyPeer& p : g_RelyPeers)
        if (p.port == port && p.socketId == socketId && p.host == host) {
            peer = &p;
            break;
        }
    if (peer == nullptr) {
        peer = &g_RelyPeers.emplace_back();
        peer->host = host;
        peer->port = port;
        peer->socketId = socketId;
        peer->lastAckTime = Timing_Time();
    } else {
        for (uint32_t held : peer->ring)
            if (held == number) {
                g_MainConsole->Output("Already received packet %d from %s:%d\n", int32_t(number), host, port);
                return false;
            }
    }
    peer->ring[peer->end] = number;
    peer->end = uint8_t((peer->end + 1) % kRelyRingSize);
    // One more would wrap the waiting count to 0 and lose the numbers: send them now.
    if (peer->Waiting() == kRelyRingSize - 1) peer->SendAcks();
    return true;
}

const uint8_t* Rely_ProcessIncoming(int32_t socketId, const uint8_t* datagram, int32_t length, const char* sender,
                                    int32_t port)
{
    // Too short for the words read below: dropped before they are read.
    const uint8_t type = length >= kRelyPlainHeaderSize ? datagram[4] : 0xFF;
    const int32_t header = type == RelyPacket_Plain ? kRelyPlainHeaderSize : kRelyHeaderSize;
    if (length < header) {
        LogDiscarded("too short", sender, port);
        return nullptr;
    }
    if (CRC32_Compute(datagram + 4, int64_t(length) - 4) != GetWord32(datagram)) {
        g_MainConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", sender, port);
        return nullptr;
    }
    switch (type) {
    case RelyPacket_Plain: return datagram + kRelyPlainHeaderSize;
    case RelyPacket_Sequenced:
        if (!Rely_NoteReceived(socketId, sender, port, GetWord32(datagram + 8))) return nullptr;
        return datagram + kRelyHeaderSize;
    case RelyPacket_AckList: {
        if (!Rely_NoteReceived(socketId, sender, port, GetWord32(datagram + 8))) return nullptr;
        for (int32_t i = 0; i < (length - kRelyHeaderSize) / 4; ++i) {
            const uint32_t number = GetWord32(datagram + kRelyHeaderSize + 4 * i);
            for (auto it = g_RelyPending.begin(); it != g_RelyPending.end(); ++it)
                if (it->number == number) {
                    RemovePending(it);
                    break;
                }
        }
        return nullptr;
    }
    default: LogDiscarded("unknown type", sender, port); return nullptr;
    }
}

void Rely_RunTimers()
{
    for (RelyPeer& peer : g_RelyPeers)
        if (SecondsSince(peer.lastAckTime) > RelyAckPeriod) peer.SendAcks();

    // Each entry is visited once: those sent again go to the tail.
    size_t left = g_RelyPending.size();
    auto it = g_RelyPending.begin();
    while (left-- > 0 && it != g_RelyPending.end() && SecondsSince(it->lastSend) > RelyResendPeriod) {
        const auto next = std::next(it);
        if (Rely_SendRaw(it->socketId, it->host.c_str(), it->port, it->buffer, -1) < 0) {
            RemovePending(it);
        } else {
            it->lastSend = Timing_Time();
            g_RelyPending.splice(g_RelyPending.end(), g_RelyPending, it);
        }
        it = next;
    }
}

std::vector<uint32_t> Rely_PendingNumbers()
{
    std::vector<uint32_t> numbers;
    for (const RelyPending& entry : g_RelyPending) numbers.push_back(entry.number);
    return numbers;
}

void Rely_Shutdown()
{
    while (!g_RelyPending.empty()) RemovePending(g_RelyPending.begin());
    g_RelyPeers.clear();
    g_RelyCounter = 1;
}
