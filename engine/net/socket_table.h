// The process-wide table of 1024 sockets (the ids scripts hold), its lock
// "SocketMutex", the network_* builtins, the per-frame poll and the
// networking async events.
#pragma once

#include <cstdint>

class dvSocket;
class dvServer;

constexpr int32_t kSocketTableSize = 1024;
constexpr int32_t kSocketMaxMessageSize = 67108864;
constexpr int32_t kNetworkingSubtype = 68;

struct SocketTableEntry {
    bool used = false;
    dvSocket* socket = nullptr;        // owned
    dvServer* server = nullptr;        // owned (servers are not built yet: always null)
    dvServer* servingServer = nullptr; // not owned
};

void Network_LockSockets();
void Network_UnlockSockets();
// The first free entry, now used; -1 when all are.
int32_t Network_AllocSocketSlot();
void Network_FreeSocketIndex(int32_t index);
int32_t FreeSocket(dvSocket* socket);
// The entry of an index, null outside the table.
SocketTableEntry* Network_SocketEntry(int32_t index);
// Whether the socket layer has been started by a builtin.
bool Network_SocketsStarted();
// WebSocket sockets need a client that this platform does not have yet.
bool Network_IsWebSocketAvailable();

// The shared body of network_send_udp (framed) and network_send_udp_raw:
// the datagram's length when sent, -1 when nothing was sent, else the
// send's negative error; the name goes into the wrong-kind message.
int32_t Network_SendUDP(int32_t index, const char* host, int32_t port, int32_t buffer, int32_t size, bool framed,
                        const char* name);

void Network_PollServers();
void Network_PostDataEvent(int32_t socketId, int32_t buffer, int32_t size, const int32_t* messageType);
void Network_PostConnectResultEvent(int32_t socketId, bool succeeded);

void Networking_AddFunctions();
