#include "net/socket_table.h"

#include <netinet/in.h>

#include <cstring>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_list_map_builtins.h"
#include "data/ds_map.h"
#include "net/network.h"
#include "net/reliable_udp.h"
#include "net/sockets.h"
#include "platform/console.h"
#include "platform/threads.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/runner_state.h"
#include "script/string.h"

namespace {

SocketTableEntry g_Sockets[kSocketTableSize];
bool g_SocketsStarted = false;

Mutex& SocketMutex()
{
    static Mutex mutex("SocketMutex");
    return mutex;
}

struct SocketsLock {
    SocketsLock() { Network_LockSockets(); }
    ~SocketsLock() { Network_UnlockSockets(); }
    SocketsLock(const SocketsLock&) = delete;
    SocketsLock& operator=(const SocketsLock&) = delete;
};

void FreeEntry(SocketTableEntry& entry)
{
    entry.used = false;
    // An entry holds a server only once servers are built; its connections go with it then.
    if (dvSocket* socket = entry.socket) {
        socket->Close();
        socket->connectionState = ServerConnection_Closed;
        delete socket;
    }
    entry.socket = nullptr;
    entry.server = nullptr;
    entry.servingServer = nullptr;
}

void StartLayer()
{
    if (g_SocketsStarted) return;
    Network_StartSockets();
    g_SocketsStarted = true;
}

// Every builtin of the table first refuses to run quietly in a live wallpaper.
void CheckWallpaper(const char* name)
{
    if (g_RunnerOptions.wallpaper) Code_RaiseError("Error :: %s invalid in a Live Wallpaper\n", name);
}

// The used entry of an index, or null.
SocketTableEntry* UsedEntry(int32_t index)
{
    if (index < 0 || index >= kSocketTableSize || !g_Sockets[index].used) return nullptr;
    return &g_Sockets[index];
}

// The socket of an entry: its own, or a server's listening socket (none while servers are not built).
dvSocket* EntrySocket(const SocketTableEntry& entry) { return entry.socket; }

IBuffer* BufferArgument(RValue* args, int index)
{
    const int32_t slot = Arg_GetRefChecked(args, index, REFTYPE_BUFFER, nullptr);
    return slot < 0 ? nullptr : Buffer_Get(slot);
}

// The bytes a send may take from a buffer: the size asked, or -1 when it
// runs past the buffer's end.
int32_t SendSize(const IBuffer* buffer, int32_t size)
{
    if (size < 0 || size > buffer->size) return -1;
    return size;
}

// ---- Creation ----

int32_t CreateSocket(int32_t kind, bool everyKindNative)
{
    if (kind == eSocketType_bluetooth) {
        Code_RaiseError("Error: Bluetooth not yet implemented");
        return -1;
    }
    if ((kind == eSocketType_ws || kind == eSocketType_wss) && !Network_IsWebSocketAvailable()) {
        g_MainConsole->Output("WebSocket is only available on Windows 8 and newer");
        return -1;
    }
    const int32_t index = Network_AllocSocketSlot();
    if (index < 0) {
        Code_RaiseError("Cannot allocate any more sockets");
        return -1;
    }
    auto* socket = new dvSocket(kind, kSocketMaxMessageSize);
    g_Sockets[index].socket = socket;
    socket->Init();
    socket->id = index;
    socket->AllocReceiveBuffer(65536);
    if (everyKindNative || kind == 1 || kind == 4 || kind == 5) socket->CreateNative();
    return index;
}

void F_NetworkCreateSocket(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckWallpaper("network_create_socket");
    Result_SetNumber(result, -1);
    SocketsLock hold;
    StartLayer();
    Result_SetNumber(result, CreateSocket(Arg_GetInt32(args, 0), false));
}

void F_NetworkCreateSocketExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckWallpaper("network_create_socket_ext");
    Result_SetNumber(result, -1);
    StartLayer();
    const int32_t kind = Arg_GetInt32(args, 0), port = Arg_GetInt32(args, 1);
    const int32_t index = CreateSocket(kind, true);
    if (index < 0) return;
    if (kind != 3) {
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        any.sin6_addr = in6addr_any;
        any.sin6_port = htons(uint16_t(port & 0xFFFF));
        if (g_Sockets[index].socket->Bind(any) != 0) {
            Network_FreeSocketIndex(index);
            return;
        }
    }
    Result_SetNumber(result, index);
}

// ---- Connects ----

// The socket a connect works on: the index's own, else null (nothing is touched).
dvSocket* ConnectTarget(int32_t index)
{
    SocketTableEntry* entry = UsedEntry(index);
    return entry != nullptr ? entry->socket : nullptr;
}

struct ForcedAsync {
    bool saved = g_NetworkAsyncConnect;
    ForcedAsync() { g_NetworkAsyncConnect = true; }
    ~ForcedAsync() { g_NetworkAsyncConnect = saved; }
    ForcedAsync(const ForcedAsync&) = delete;
    ForcedAsync& operator=(const ForcedAsync&) = delete;
};

void F_NetworkConnect(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    CheckWallpaper("network_connect");
    Result_SetNumber(result, 0);
    StartLayer();
    if (argc != 3) {
        Code_RaiseError("Illegal argument count");
        return;
    }
    const int32_t index = Arg_GetInt32(args, 0);
    if (index < 0) {
        Code_RaiseError("Illegal socket index");
        return;
    }
    const char* text = Arg_GetString(args, 1);
    const int32_t port = Arg_GetInt32(args, 2);
    SocketsLock hold;
    dvSocket* socket = ConnectTarget(index);
    if (socket == nullptr) {
        Result_SetNumber(result, -1);
        return;
    }
    socket->raw = false;
    Result_SetNumber(result, socket->ConnectWrap(text, port, true));
}

void F_NetworkConnectAsync(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    CheckWallpaper("network_connect_async");
    Result_SetNumber(result, -1);
    SocketsLock hold;
    StartLayer();
    if (argc != 3) {
        Code_RaiseError("Illegal argument count");
        return;
    }
    const int32_t index = Arg_GetInt32(args, 0);
    if (index < 0) {
        Code_RaiseError("Illegal socket index");
        return;
    }
    const char* text = Arg_GetString(args, 1);
    const int32_t port = Arg_GetInt32(args, 2);
    dvSocket* socket = ConnectTarget(index);
    if (socket == nullptr) return;
    socket->raw = false;
    ForcedAsync forced;
    if (socket->ConnectWrap(text, port, true) >= 0) Result_SetNumber(result, index);
}

void ConnectRaw(RValue& result, RValue* args, bool forceAsync)
{
    Result_SetNumber(result, -1);
    SocketsLock hold;
    StartLayer();
    const int32_t index = Arg_GetInt32(args, 0);
    if (index < 0) {
        Code_RaiseError("Illegal socket index");
        return;
    }
    const char* text = Arg_GetString(args, 1);
    const int32_t port = Arg_GetInt32(args, 2);
    dvSocket* socket = ConnectTarget(index);
    if (socket == nullptr) return;
    socket->raw = true;
    if (forceAsync) {
        ForcedAsync forced;
        if (socket->ConnectWrap(text, port, false) >= 0) Result_SetNumber(result, index);
        return;
    }
    Result_SetNumber(result, socket->Connect(text, port));
}

void F_NetworkConnectRaw(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckWallpaper("network_connect_raw");
    ConnectRaw(result, args, false);
}

void F_NetworkConnectRawAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckWallpaper("network_connect_raw_async");
    ConnectRaw(result, args, true);
}

// ---- Sends ----

void F_NetworkSendPacket(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckWallpaper("network_send_packet");
    Result_SetNumber(result, -1);
    SocketsLock hold;
    SocketTableEntry* entry = UsedEntry(Arg_GetInt32(args, 0));
    if (entry == nullptr) return;
    dvSocket* socket = entry->socket;
    if (socket == nullptr) {
        g_MainConsole->Output("network_send_packet() - can only be used on TCP sockets (not servers)\n");
        return;
    }
    if (!SocketType_IsStream(socket->kind)) {
        g_MainConsole->Output("network_send_packet() - can only be used on TCP sockets\n");
        return;
    }
    if (socket->raw)
        g_MainConsole->Output(
            "WARNING: network_send_packet() called on RAW socket - you appear to be mixing raw/non-raw APIs.\n");
    IBuffer* buffer = BufferArgument(args, 1);
    if (buffer == nullptr) return;
    const int32_t size = SendSize(buffer, Arg_GetInt32(args, 2));
    if (size < 0) return;
    Result_SetNumber(result, socket->SendFramed(buffer->data, size));
}

void F_NetworkSendRaw(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    CheckWallpaper("network_send_raw");
    Result_SetNumber(result, -1);
    SocketsLock hold;
    const int32_t options = argc >= 4 ? Arg_GetInt32(args, 3) : 0;
    if ((options & 3) == 3)
        Code_RaiseError("network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
    if ((options & ~3) != 0) Code_RaiseError("network_send_raw() - Invalid 'options' parameter");
    SocketTableEntry* entry = UsedEntry(Arg_GetInt32(args, 0));
    if (entry == nullptr) return;
    dvSocket* socket = entry->socket;
    if (socket == nullptr) {
        g_MainConsole->Output("network_send_raw() - can only be used on TCP sockets (not servers)\n");
        return;
    }
    if (!SocketType_IsStream(socket->kind)) {
        g_MainConsole->Output("network_send_raw() - can only be used on TCP sockets\n");
        return;
    }
    if (!socket->raw)
        g_MainConsole->Output(
            "WARNING: network_send_raw() called on NON-RAW socket - you appear to be mixing raw/non-raw APIs.\n");
    IBuffer* buffer = BufferArgument(args, 1);
    if (buffer == nullptr) return;
    if ((options & 1) != 0)
        Code_RaiseError("network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket");
    else if ((options & 2) != 0)
        Code_RaiseError("network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket");
    const int32_t size = SendSize(buffer, Arg_GetInt32(args, 2));
    if (size < 0) return;
    Result_SetNumber(result, socket->Write(buffer->data, size));
}

void F_NetworkSendBroadcast(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckWallpaper("network_send_broadcast");
    Result_SetNumber(result, -1);
    SocketsLock hold;
    StartLayer();
    IBuffer* buffer = BufferArgument(args, 2);
    if (buffer == nullptr) {
        Code_RaiseError("Illegal Buffer ID");
        return;
    }
    const int32_t index = Arg_GetInt32(args, 0);
    SocketTableEntry* entry = UsedEntry(index);
    if (entry == nullptr) {
        g_MainConsole->Output("network_send_broadcast - invalid socket ID specified (%d)\n", index);
        return;
    }
    dvSocket* socket = EntrySocket(*entry);
    if (socket == nullptr) return;
    if (SocketType_IsStream(socket->kind)) {
        g_MainConsole->Output("network_send_broadcast - can only send broadcast on UDP sockets\n");
        return;
    }
    const int32_t size = SendSize(buffer, Arg_GetInt32(args, 3));
    if (size < 0) return;
    const int32_t r = socket->SendBroadcast(Arg_GetInt32(args, 1), buffer->data, size);
    Result_SetNumber(result, r < 0 ? r : size);
}

void SendUdp(RValue& result, RValue* args, bool framed, const char* name)
{
    Result_SetNumber(result, -1);
    SocketsLock hold;
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t slot = Arg_GetRefChecked(args, 3, REFTYPE_BUFFER, nullptr);
    const char* host = Arg_GetString(args, 1);
    Result_SetNumber(result,
                     Network_SendUDP(index, host, Arg_GetInt32(args, 2), slot, Arg_GetInt32(args, 4), framed, name));
}

void F_NetworkSendUdp(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckWallpaper("network_send_udp");
    SendUdp(result, args, true, "network_send_udp");
}

void F_NetworkSendUdpRaw(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckWallpaper("network_send_udp_raw");
    SendUdp(result, args, false, "network_send_udp_raw");
}

// ---- The rest ----

void F_NetworkResolve(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckWallpaper("network_resolve");
    {
        SocketsLock hold;
        StartLayer();
    }
    char text[64];
    if (!Network_ResolveToText(Arg_GetString(args, 0), text, sizeof text)) text[0] = '\0';
    RValue_Free(&result);
    RValue_InitStringCopy(&result, text);
}

void F_NetworkDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckWallpaper("network_destroy");
    Network_FreeSocketIndex(Arg_GetInt32(args, 0));
}

void F_NetworkSetTimeout(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CheckWallpaper("network_set_timeout");
    Result_SetNumber(result, 0);
    const int32_t index = Arg_GetInt32(args, 0);
    if (UsedEntry(index) == nullptr) return;
    SocketsLock hold;
    SocketTableEntry* entry = UsedEntry(index);
    dvSocket* socket = entry != nullptr ? EntrySocket(*entry) : nullptr;
    if (socket == nullptr) return;
    Result_SetNumber(result, socket->SetTimeouts(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void F_NetworkSetConfig(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    CheckWallpaper("network_set_config");
    Result_SetNumber(result, 0);
    SocketsLock hold;
    const int32_t option = argc > 0 ? Arg_GetInt32(args, 0) : -1;
    if (option == 0) {
        g_NetworkConnectTimeout = Arg_GetInt32(args, 1);
        return;
    }
    if (option == 1) {
        g_NetworkAsyncConnect = Arg_GetBool(args, 1);
        return;
    }
    if (option < 0 || option > 8) {
        Code_RaiseError("network_set_config : unknown parameter");
        Result_SetNumber(result, -1);
        return;
    }
    SocketTableEntry* entry = argc > 1 ? UsedEntry(Arg_GetInt32(args, 1)) : nullptr;
    if (entry == nullptr) return;
    dvSocket* own = entry->socket;
    dvSocket* either = EntrySocket(*entry);
    switch (option) {
    case 2:
        if (own == nullptr)
            Code_RaiseError("unable to enable reliable UDP on a server it must be a socket");
        else
            own->reliableUdp = true;
        break;
    case 3:
        if (own == nullptr)
            Code_RaiseError("unable to disable reliable UDP on a server it must be a socket");
        else
            own->reliableUdp = false;
        break;
    case 4:
        if (either != nullptr) Result_SetNumber(result, either->AvoidTimeWait());
        break;
    case 5:
        if (own == nullptr) {
            Code_RaiseError("unable to set WS Protocol on a server it must be a socket");
        } else {
            const char* text = argc > 2 ? Arg_GetString(args, 2) : "";
            own->webSocketProtocol.assign(text, text + std::strlen(text) + 1);
        }
        break;
    case 6:
    case 7:
        if (either != nullptr) either->SetMulticast(option == 6);
        break;
    case 8:
        if (either != nullptr && argc > 2) either->maxMessageSize = Arg_GetInt32(args, 2);
        break;
    default: break;
    }
}

} // namespace

// ---- The table ----

void Network_LockSockets() { SocketMutex().Lock(); }
void Network_UnlockSockets() { SocketMutex().Unlock(); }

int32_t Network_AllocSocketSlot()
{
    SocketsLock hold;
    for (int32_t i = 0; i < kSocketTableSize; ++i) {
        if (g_Sockets[i].used) continue;
        g_Sockets[i] = SocketTableEntry{};
        g_Sockets[i].used = true;
        return i;
    }
    return -1;
}

void Network_FreeSocketIndex(int32_t index)
{
    if (index < 0 || index >= kSocketTableSize) {
        g_MainConsole->Output("FreeSocket: Specified socket %d invalid\n", index);
        return;
    }
    SocketsLock hold;
    if (g_Sockets[index].used) FreeEntry(g_Sockets[index]);
}

int32_t FreeSocket(dvSocket* socket)
{
    SocketsLock hold;
    for (int32_t i = 0; i < kSocketTableSize; ++i)
        if (g_Sockets[i].used && g_Sockets[i].socket == socket) {
            FreeEntry(g_Sockets[i]);
            return i;
        }
    return -1;
}

void Network_FreeAllSockets()
{
    for (SocketTableEntry& entry : g_Sockets) {
        SocketsLock hold;
        if (entry.used) FreeEntry(entry);
    }
    SocketsLock hold;
    Rely_Shutdown();
}

int32_t Network_SendUDP(int32_t index, const char* host, int32_t port, int32_t bufferIndex, int32_t size, bool framed,
                        const char* name)
{
    SocketsLock hold;
    SocketTableEntry* entry = UsedEntry(index);
    IBuffer* buffer = Buffer_Get(bufferIndex);
    if (entry == nullptr || buffer == nullptr) return -1;
    dvSocket* socket = EntrySocket(*entry);
    if (socket == nullptr) return -1;
    if (SocketType_IsStream(socket->kind)) {
        g_MainConsole->Output("%s() - can only send UDP on UDP sockets\n", name);
        return -1;
    }
    // Only network_send_udp on a socket of its own goes through reliable UDP.
    if (framed && entry->socket != nullptr && entry->socket->reliableUdp)
        return Rely_Send(index, host, port, bufferIndex, size);
    const int32_t bytes = SendSize(buffer, size);
    if (bytes < 0) return -1;
    return socket->SendTo(host, port, buffer->data, bytes, framed);
}

SocketTableEntry* Network_SocketEntry(int32_t index)
{
    return index >= 0 && index < kSocketTableSize ? &g_Sockets[index] : nullptr;
}

bool Network_SocketsStarted() { return g_SocketsStarted; }

// The WebSocket client is not built on this platform yet.
bool Network_IsWebSocketAvailable() { return false; }

// ---- The poll and the events ----

void Network_Poll()
{
    const bool rebuilt = Network_RefreshInterfaces();
    SocketsLock hold;
    for (SocketTableEntry& entry : g_Sockets) {
        if (!entry.used || entry.socket == nullptr) continue;
        dvSocket* socket = entry.socket;
        if (rebuilt && socket->multicast) socket->SyncMulticastGroups(Network_InterfaceSet());
        socket->Update();
        if (socket->receiveBuffer.empty() || socket->servingServer != nullptr || socket->Connecting()) continue;
        if (SocketType_IsStream(socket->kind))
            socket->ReceiveStream(nullptr);
        else if (socket->kind == 1 || socket->kind == 4 || socket->kind == 5)
            socket->ReceiveDatagram();
    }
    Rely_RunTimers();
}

void Network_PollServers()
{
    // Servers are not built yet: there is nothing to poll.
}

void Network_PostDataEvent(int32_t socketId, int32_t buffer, int32_t size, const int32_t* messageType)
{
    const int32_t map = CreateDsMap(0);
    {
        SocketsLock hold;
        SocketTableEntry* entry = UsedEntry(socketId);
        const dvSocket* socket = entry != nullptr ? EntrySocket(*entry) : nullptr;
        DsMapAddNumber(map, "type", 3);
        DsMapAddNumber(map, "id", socketId);
        DsMapAddNumber(map, "size", size);
        RValue reference;
        RValue_InitRef(&reference, REFTYPE_BUFFER, uint32_t(buffer));
        DsMapAddValue(map, "buffer", &reference);
        DsMapAddString(map, "ip", socket != nullptr ? socket->addressText : "");
        DsMapAddNumber(map, "port", socket != nullptr ? socket->port : 0);
        if (messageType != nullptr) DsMapAddNumber(map, "message_type", *messageType);
    }
    Async_PostMapBufferEvent(map, buffer, kNetworkingSubtype);
}

void Network_PostConnectResultEvent(int32_t socketId, bool succeeded)
{
    const int32_t map = CreateDsMap(0);
    {
        SocketsLock hold;
        SocketTableEntry* entry = UsedEntry(socketId);
        const dvSocket* socket = entry != nullptr ? EntrySocket(*entry) : nullptr;
        DsMapAddNumber(map, "type", 4);
        DsMapAddNumber(map, "socket", socketId);
        DsMapAddNumber(map, "id", socketId);
        DsMapAddNumber(map, "succeeded", succeeded ? 1 : 0);
        DsMapAddString(map, "ip", socket != nullptr ? socket->addressText : "");
        DsMapAddNumber(map, "port", socket != nullptr ? socket->port : 0);
    }
    Async_PostMapEvent(map, kNetworkingSubtype);
}

void Networking_AddFunctions()
{
    {
        SocketsLock hold;
        for (SocketTableEntry& entry : g_Sockets) entry = SocketTableEntry{};
    }
    Function_Add("network_create_socket", F_NetworkCreateSocket, 1, true);
    Function_Add("network_create_socket_ext", F_NetworkCreateSocketExt, 2, true);
    Function_Add("network_connect", F_NetworkConnect, 3, true);
    Function_Add("network_connect_raw", F_NetworkConnectRaw, 3, true);
    Function_Add("network_connect_async", F_NetworkConnectAsync, 3, true);
    Function_Add("network_connect_raw_async", F_NetworkConnectRawAsync, 3, true);
    Function_Add("network_send_packet", F_NetworkSendPacket, 3, true);
    Function_Add("network_send_raw", F_NetworkSendRaw, 3, true);
    Function_Add("network_send_broadcast", F_NetworkSendBroadcast, 3, true);
    Function_Add("network_send_udp", F_NetworkSendUdp, 5, true);
    Function_Add("network_send_udp_raw", F_NetworkSendUdpRaw, 5, true);
    Function_Add("network_resolve", F_NetworkResolve, 1, true);
    Function_Add("network_destroy", F_NetworkDestroy, 1, true);
    Function_Add("network_set_timeout", F_NetworkSetTimeout, 3, true);
    Function_Add("network_set_config", F_NetworkSetConfig, -1, true);
}
