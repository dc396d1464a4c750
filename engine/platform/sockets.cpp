#include "platform/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Set once a socket of the IPv6 family was refused by the kernel.
std::atomic<bool> g_v4Only{false};

// An address of the engine's form as the socket's own family wants it.
socklen_t ToNative(const sockaddr_in6& address, sockaddr_storage* out)
{
    std::memset(out, 0, sizeof *out);
    if (!g_v4Only.load()) {
        std::memcpy(out, &address, sizeof address);
        return sizeof address;
    }
    auto* v4 = reinterpret_cast<sockaddr_in*>(out);
    v4->sin_family = AF_INET;
    v4->sin_port = address.sin6_port;
    if (Socket_IsV4Mapped(address.sin6_addr))
        std::memcpy(&v4->sin_addr, &address.sin6_addr.s6_addr[12], 4);
    else if (IN6_IS_ADDR_UNSPECIFIED(&address.sin6_addr))
        v4->sin_addr.s_addr = htonl(INADDR_ANY);
    else
        return 0; // no IPv6 peers without IPv6
    return sizeof *v4;
}

void FromNative(const sockaddr_storage& native, sockaddr_in6* out)
{
    std::memset(out, 0, sizeof *out);
    out->sin6_family = AF_INET6;
    if (native.ss_family == AF_INET6) {
        std::memcpy(out, &native, sizeof *out);
    } else if (native.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(native);
        out->sin6_port = v4.sin_port;
        out->sin6_addr.s6_addr[10] = 0xFF;
        out->sin6_addr.s6_addr[11] = 0xFF;
        std::memcpy(&out->sin6_addr.s6_addr[12], &v4.sin_addr, 4);
    } else {
        out->sin6_family = native.ss_family;
    }
}

int SetInt(NativeSocket socket, int level, int name, int value)
{
    return setsockopt(socket, level, name, &value, sizeof value);
}

int SetMilliseconds(NativeSocket socket, int name, int32_t ms)
{
    timeval t{};
    if (ms > 0) {
        t.tv_sec = ms / 1000;
        t.tv_usec = (ms % 1000) * 1000;
    }
    return setsockopt(socket, SOL_SOCKET, name, &t, sizeof t);
}

void FillSet(const std::vector<NativeSocket>* sockets, fd_set* set, int* highest)
{
    FD_ZERO(set);
    for (NativeSocket s : *sockets)
        if (s >= 0 && s < FD_SETSIZE) {
            FD_SET(s, set);
            *highest = std::max(*highest, s);
        }
}

void KeepReady(std::vector<NativeSocket>* sockets, const fd_set* set)
{
    sockets->erase(std::remove_if(sockets->begin(), sockets->end(),
                                  [&](NativeSocket s) { return s < 0 || s >= FD_SETSIZE || !FD_ISSET(s, set); }),
                   sockets->end());
}

// The netlink socket that hears address and link changes; -1 when none.
int g_interfaceWatch = -1;

} // namespace

int32_t Socket_ErrorCode(int err)
{
    switch (err) {
    case 0: return 0;
    case EINTR: return kSockEINTR;
    case EBADF: return kSockEBADF;
    case EACCES:
    case EPERM: return kSockEACCES;
    case EFAULT: return kSockEFAULT;
    case EINVAL: return kSockEINVAL;
    case EMFILE:
    case ENFILE: return kSockEMFILE;
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
    case EWOULDBLOCK: return kSockEWOULDBLOCK;
    case EINPROGRESS: return kSockEINPROGRESS;
    case EALREADY: return kSockEALREADY;
    case ENOTSOCK: return kSockENOTSOCK;
    case EDESTADDRREQ: return kSockEDESTADDRREQ;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return kSockEPROTOTYPE;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return kSockEPROTONOSUPPORT;
    case EOPNOTSUPP: return kSockEOPNOTSUPP;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ECONNABORTED: return 10053;
    case ECONNRESET:
    case EPIPE: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ETIMEDOUT: return kSockETIMEDOUT;
    case ECONNREFUSED: return kSockECONNREFUSED;
    case EHOSTUNREACH: return 10065;
    default: return 10000 + err;
    }
}

int32_t Socket_LastError() { return Socket_ErrorCode(errno); }

NativeSocket Socket_Open(bool stream, void (*log)(const char* text))
{
    const int type = (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC;
    const int protocol = stream ? IPPROTO_TCP : IPPROTO_UDP;
    if (!g_v4Only.load()) {
        const NativeSocket s = ::socket(AF_INET6, type, protocol);
        if (s >= 0 || errno != EAFNOSUPPORT) return s;
        if (!g_v4Only.exchange(true) && log != nullptr)
            log("IPv6 sockets are not available on this system: using IPv4\n");
    }
    return ::socket(AF_INET, type, protocol);
}

void Socket_Close(NativeSocket socket)
{
    if (socket >= 0) close(socket);
}

int Socket_SetNoDelay(NativeSocket socket, bool on) { return SetInt(socket, IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0); }

int Socket_SetLinger(NativeSocket socket, bool on, int seconds)
{
    linger l{};
    l.l_onoff = on ? 1 : 0;
    l.l_linger = seconds;
    return setsockopt(socket, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

int Socket_SetV6Only(NativeSocket socket, bool on)
{
    if (g_v4Only.load()) return 0;
    return SetInt(socket, IPPROTO_IPV6, IPV6_V6ONLY, on ? 1 : 0);
}

int Socket_SetNonBlocking(NativeSocket socket, bool on)
{
    const int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0) return -1;
    return fcntl(socket, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) < 0 ? -1 : 0;
}

int Socket_SetReceiveTimeout(NativeSocket socket, int32_t ms) { return SetMilliseconds(socket, SO_RCVTIMEO, ms); }
int Socket_SetSendTimeout(NativeSocket socket, int32_t ms) { return SetMilliseconds(socket, SO_SNDTIMEO, ms); }
int Socket_SetReuseAddress(NativeSocket socket, bool on) { return SetInt(socket, SOL_SOCKET, SO_REUSEADDR, on); }
int Socket_SetBroadcast(NativeSocket socket, bool on) { return SetInt(socket, SOL_SOCKET, SO_BROADCAST, on); }

bool Socket_PendingError(NativeSocket socket, int32_t* code)
{
    int value = 0;
    socklen_t length = sizeof value;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &value, &length) != 0) return false;
    *code = Socket_ErrorCode(value);
    return true;
}

int Socket_JoinAllNodes(NativeSocket socket, uint32_t interfaceIndex, bool join)
{
    if (g_v4Only.load()) {
        errno = EAFNOSUPPORT;
        return -1;
    }
    ipv6_mreq request{};
    inet_pton(AF_INET6, "ff02::1", &request.ipv6mr_multiaddr);
    request.ipv6mr_interface = interfaceIndex;
    return setsockopt(socket, IPPROTO_IPV6, join ? IPV6_JOIN_GROUP : IPV6_LEAVE_GROUP, &request, sizeof request);
}

int Socket_Connect(NativeSocket socket, const sockaddr_in6& address)
{
    sockaddr_storage native;
    const socklen_t length = ToNative(address, &native);
    if (length == 0) {
        errno = EAFNOSUPPORT;
        return -1;
    }
    const int r = connect(socket, reinterpret_cast<const sockaddr*>(&native), length);
    if (r != 0 && errno == EINPROGRESS) errno = EWOULDBLOCK; // as a non-blocking Winsock connect reports it
    return r;
}

int Socket_Bind(NativeSocket socket, const sockaddr_in6& address)
{
    sockaddr_storage native;
    const socklen_t length = ToNative(address, &native);
    if (length == 0) {
        errno = EAFNOSUPPORT;
        return -1;
    }
    return bind(socket, reinterpret_cast<const sockaddr*>(&native), length);
}

int Socket_Listen(NativeSocket socket, int backlog) { return listen(socket, backlog); }

NativeSocket Socket_Accept(NativeSocket socket, sockaddr_in6* peer)
{
    sockaddr_storage native{};
    socklen_t length = sizeof native;
    const NativeSocket s = accept4(socket, reinterpret_cast<sockaddr*>(&native), &length, SOCK_CLOEXEC);
    if (s >= 0 && peer != nullptr) FromNative(native, peer);
    return s;
}

int Socket_PeerAddress(NativeSocket socket, sockaddr_in6* peer)
{
    sockaddr_storage native{};
    socklen_t length = sizeof native;
    const int r = getpeername(socket, reinterpret_cast<sockaddr*>(&native), &length);
    if (r == 0) FromNative(native, peer);
    return r;
}

int32_t Socket_Available(NativeSocket socket)
{
    int count = 0;
    return ioctl(socket, FIONREAD, &count) == 0 ? count : 0;
}

bool Socket_Readable(NativeSocket socket)
{
    pollfd p{};
    p.fd = socket;
    p.events = POLLIN;
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

int Socket_Receive(NativeSocket socket, void* into, int32_t count, int flags)
{
    return int(recv(socket, into, size_t(std::max(count, 0)), flags));
}

int Socket_Send(NativeSocket socket, const void* data, int32_t count, int flags)
{
    return int(send(socket, data, size_t(std::max(count, 0)), flags | MSG_NOSIGNAL));
}

int Socket_ReceiveFrom(NativeSocket socket, void* into, int32_t count, int flags, sockaddr_in6* sender)
{
    sockaddr_storage native{};
    socklen_t length = sizeof native;
    const int r =
        int(recvfrom(socket, into, size_t(std::max(count, 0)), flags, reinterpret_cast<sockaddr*>(&native), &length));
    if (r >= 0 && sender != nullptr) FromNative(native, sender);
    return r;
}

int Socket_SendTo(NativeSocket socket, const void* data, int32_t count, const sockaddr_in6& to)
{
    sockaddr_storage native;
    const socklen_t length = ToNative(to, &native);
    if (length == 0) {
        errno = EAFNOSUPPORT;
        return -1;
    }
    return int(sendto(socket, data, size_t(std::max(count, 0)), MSG_NOSIGNAL,
                      reinterpret_cast<const sockaddr*>(&native), length));
}

int Socket_WaitWritable(NativeSocket socket, int32_t ms, bool* writable, bool* failed)
{
    pollfd p{};
    p.fd = socket;
    p.events = POLLOUT;
    const int r = poll(&p, 1, ms < 0 ? -1 : ms);
    *writable = r > 0 && (p.revents & (POLLERR | POLLHUP)) == 0 && (p.revents & POLLOUT) != 0;
    *failed = r > 0 && (p.revents & (POLLERR | POLLHUP)) != 0;
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int Socket_Select(std::vector<NativeSocket>* read, std::vector<NativeSocket>* write, std::vector<NativeSocket>* except,
                  int32_t ms)
{
    fd_set r, w, e;
    int highest = -1;
    if (read) FillSet(read, &r, &highest);
    if (write) FillSet(write, &w, &highest);
    if (except) FillSet(except, &e, &highest);
    timeval t{};
    t.tv_sec = ms / 1000;
    t.tv_usec = (ms % 1000) * 1000;
    const int result =
        select(highest + 1, read ? &r : nullptr, write ? &w : nullptr, except ? &e : nullptr, ms < 0 ? nullptr : &t);
    if (result < 0) return result;
    if (read) KeepReady(read, &r);
    if (write) KeepReady(write, &w);
    if (except) KeepReady(except, &e);
    return result;
}

bool Socket_IsV4Mapped(const in6_addr& address) { return IN6_IS_ADDR_V4MAPPED(&address) != 0; }

int Socket_Resolve(const char* host, sockaddr_in6* out)
{
    if (std::strcmp(host, "localhost") == 0) host = "127.0.0.1";
    addrinfo hints{};
    hints.ai_flags = AI_ALL | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const int code = getaddrinfo(host, nullptr, &hints, &found);
    if (code != 0) return code;
    sockaddr_in6 v4{}, v6{};
    bool haveV4 = false, haveV6 = false;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        sockaddr_storage native{};
        if (a->ai_addrlen > sizeof native || a->ai_addr == nullptr) continue;
        std::memcpy(&native, a->ai_addr, a->ai_addrlen);
        sockaddr_in6 address;
        if (a->ai_family == AF_INET) {
            FromNative(native, &address);
            v4 = address, haveV4 = true;
        } else if (a->ai_family == AF_INET6) {
            FromNative(native, &address);
            if (Socket_IsV4Mapped(address.sin6_addr))
                v4 = address, haveV4 = true;
            else
                v6 = address, haveV6 = true;
        }
    }
    freeaddrinfo(found);
    if (!haveV4 && !haveV6) return EAI_NONAME;
    *out = haveV4 ? v4 : v6;
    out->sin6_port = 0;
    return 0;
}

bool Socket_AddressText(const sockaddr_in6& address, char* out, size_t size)
{
    if (size == 0) return false;
    out[0] = '\0';
    if (address.sin6_family != AF_INET6) return false;
    if (Socket_IsV4Mapped(address.sin6_addr))
        return inet_ntop(AF_INET, &address.sin6_addr.s6_addr[12], out, socklen_t(size)) != nullptr;
    if (inet_ntop(AF_INET6, &address.sin6_addr, out, socklen_t(size)) == nullptr) return false;
    if (IN6_IS_ADDR_LINKLOCAL(&address.sin6_addr)) {
        const size_t used = std::strlen(out);
        std::snprintf(out + used, size - used, "%%%u", unsigned(address.sin6_scope_id));
    }
    return true;
}

bool Socket_AddressPortText(const sockaddr_in6& address, char* out, size_t size)
{
    char host[INET6_ADDRSTRLEN + 16];
    if (!Socket_AddressText(address, host, sizeof host)) return false;
    const unsigned port = ntohs(address.sin6_port);
    if (Socket_IsV4Mapped(address.sin6_addr))
        std::snprintf(out, size, "%s:%u", host, port);
    else
        std::snprintf(out, size, "[%s]:%u", host, port);
    return true;
}

std::set<uint32_t> Socket_LinkLocalInterfaces()
{
    std::set<uint32_t> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET6) continue;
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
        const uint8_t* b = v6->sin6_addr.s6_addr;
        if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) found.insert(if_nametoindex(a->ifa_name));
    }
    freeifaddrs(list);
    found.erase(0u);
    return found;
}

int Socket_WatchInterfaces()
{
    if (g_interfaceWatch >= 0) return 0;
    const int s = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (s < 0) return errno;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV6_IFADDR;
    if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        close(s);
        return error;
    }
    g_interfaceWatch = s;
    return 0;
}

bool Socket_InterfacesChanged()
{
    if (g_interfaceWatch < 0) return false;
    bool changed = false;
    char drain[4096];
    while (recv(g_interfaceWatch, drain, sizeof drain, MSG_DONTWAIT) > 0) changed = true;
    return changed;
}
