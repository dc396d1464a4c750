// The operating system's sockets in the shape the engine's socket object
// expects: one family for every socket (IPv6 with IPv4-mapped peers, or IPv4
// on a kernel without IPv6), Winsock error numbers for errno, and the
// link-local interfaces with their change notices.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

using NativeSocket = int;
constexpr NativeSocket kNoSocket = -1;

// Winsock numbers of the errors the engine names (WSAEWOULDBLOCK ...); other
// errno values map to their Winsock counterparts where one exists, else
// 10000 + errno.
enum : int32_t {
    kSockEINTR = 10004,
    kSockEBADF = 10009,
    kSockEACCES = 10013,
    kSockEFAULT = 10014,
    kSockEINVAL = 10022,
    kSockEMFILE = 10024,
    kSockEWOULDBLOCK = 10035,
    kSockEINPROGRESS = 10036,
    kSockEALREADY = 10037,
    kSockENOTSOCK = 10038,
    kSockEDESTADDRREQ = 10039,
    kSockEPROTOTYPE = 10041,
    kSockEPROTONOSUPPORT = 10043,
    kSockEOPNOTSUPP = 10045,
    kSockETIMEDOUT = 10060,
    kSockECONNREFUSED = 10061,
    kSockSERVICE_NOT_FOUND = 10108,
};
int32_t Socket_ErrorCode(int err);
// The Winsock number of the last failed call on this thread.
int32_t Socket_LastError();

// A stream (TCP) or datagram (UDP) socket of the engine's family. Where the
// kernel refuses IPv6 the socket is IPv4 and the sink hears it once.
NativeSocket Socket_Open(bool stream, void (*log)(const char* text));
void Socket_Close(NativeSocket socket);

// Options; 0 or -1 as setsockopt.
int Socket_SetNoDelay(NativeSocket socket, bool on);
int Socket_SetLinger(NativeSocket socket, bool on, int seconds);
int Socket_SetV6Only(NativeSocket socket, bool on); // 0 on an IPv4 socket
int Socket_SetNonBlocking(NativeSocket socket, bool on);
int Socket_SetReceiveTimeout(NativeSocket socket, int32_t ms);
int Socket_SetSendTimeout(NativeSocket socket, int32_t ms);
int Socket_SetReuseAddress(NativeSocket socket, bool on);
int Socket_SetBroadcast(NativeSocket socket, bool on);
// SO_ERROR; false when it cannot be read.
bool Socket_PendingError(NativeSocket socket, int32_t* code);
// Joins or leaves FF02::1 on an interface; 0 or -1.
int Socket_JoinAllNodes(NativeSocket socket, uint32_t interfaceIndex, bool join);

// Calls on addresses in the IPv6 form (IPv4 peers as ::ffff:a.b.c.d); 0 or -1
// as the system call, the error through Socket_LastError. A connect still
// under way fails with kSockEWOULDBLOCK.
int Socket_Connect(NativeSocket socket, const sockaddr_in6& address);
int Socket_Bind(NativeSocket socket, const sockaddr_in6& address);
int Socket_Listen(NativeSocket socket, int backlog);
NativeSocket Socket_Accept(NativeSocket socket, sockaddr_in6* peer);
int Socket_PeerAddress(NativeSocket socket, sockaddr_in6* peer);

// Bytes waiting (FIONREAD), 0 when the call fails. On a datagram socket the
// size of the next datagram.
int32_t Socket_Available(NativeSocket socket);
// Whether a receive would find something (an empty datagram included).
bool Socket_Readable(NativeSocket socket);
// recv / send / recvfrom / sendto; a send never raises SIGPIPE.
int Socket_Receive(NativeSocket socket, void* into, int32_t count, int flags);
int Socket_Send(NativeSocket socket, const void* data, int32_t count, int flags);
int Socket_ReceiveFrom(NativeSocket socket, void* into, int32_t count, int flags, sockaddr_in6* sender);
int Socket_SendTo(NativeSocket socket, const void* data, int32_t count, const sockaddr_in6& to);

// select over one socket for writing and exceptions: 1 ready, 0 timed out,
// -1 failed; ms < 0 waits without limit.
int Socket_WaitWritable(NativeSocket socket, int32_t ms, bool* writable, bool* failed);
// select over sets of sockets; each vector is replaced by its ready members.
int Socket_Select(std::vector<NativeSocket>* read, std::vector<NativeSocket>* write, std::vector<NativeSocket>* except,
                  int32_t ms);

// getaddrinfo with AI_ALL | AI_ADDRCONFIG over every family: the IPv4
// candidate (as IPv4-mapped) wins, else the IPv6 one. Answers getaddrinfo's
// code (0 found; "no candidate" gives EAI_NONAME).
int Socket_Resolve(const char* host, sockaddr_in6* out);
// The numeric text: dotted for IPv4 and IPv4-mapped, inet_ntop's text for
// IPv6 with "%scope" when link-local; false (empty text) for another family.
bool Socket_AddressText(const sockaddr_in6& address, char* out, size_t size);
// The address with its port: "a.b.c.d:port" or "[v6]:port".
bool Socket_AddressPortText(const sockaddr_in6& address, char* out, size_t size);
bool Socket_IsV4Mapped(const in6_addr& address);

// The interface indices with a link-local (fe80::/10) IPv6 address.
std::set<uint32_t> Socket_LinkLocalInterfaces();
// Opens the watch on interface changes; 0, or the errno of the failure.
int Socket_WatchInterfaces();
// Whether the kernel reported an address or link change since the last
// call (the watch's netlink socket, drained without blocking).
bool Socket_InterfacesChanged();
