// Reliable UDP: datagrams of network_send_udp on a socket switched to
// reliable mode carry a CRC and a sequence number; receivers drop damaged
// and repeated datagrams and acknowledge the rest with lists of numbers;
// senders send again until acknowledged. Order is not restored. The state
// is process-wide; main thread, under "SocketMutex".
#pragma once

#include <cstdint>
#include <vector>

enum RelyPacketType : uint32_t { RelyPacket_Plain = 0, RelyPacket_Sequenced = 1, RelyPacket_AckList = 2 };

constexpr int32_t kRelyHeaderSize = 12;
constexpr int32_t kRelyPlainHeaderSize = 8;
constexpr int32_t kRelyRingSize = 255;
extern float RelyAckPeriod;    // seconds
extern float RelyResendPeriod; // seconds

// Sends a script buffer's first size bytes reliably; the builtin's result.
int32_t Rely_Send(int32_t socketId, const char* host, int32_t port, int32_t scriptBuffer, int32_t size);
// The payload of a received datagram (the rest of it), or null when nothing
// is to be delivered.
const uint8_t* Rely_ProcessIncoming(int32_t socketId, const uint8_t* datagram, int32_t length, const char* sender,
                                    int32_t port);
// Records a number received from a sender; false for a repeat.
bool Rely_NoteReceived(int32_t socketId, const char* host, int32_t port, uint32_t number);
// Runs the unframed datagram send with a buffer of the table (-1: its used size).
int32_t Rely_SendRaw(int32_t socketId, const char* host, int32_t port, int32_t buffer, int32_t size);
// Once a poll, after the sockets: due acknowledgements, then overdue resends.
void Rely_RunTimers();
// The sequence numbers awaiting acknowledgement, oldest send first.
std::vector<uint32_t> Rely_PendingNumbers();
// At shut-down: frees what is pending, forgets the peers, restarts the counter.
void Rely_Shutdown();
