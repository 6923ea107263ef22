// WinSock 2 over the host's IPv4 sockets: the calls, structures and error numbers
// the system's socket link uses. Blocking calls block the calling thread, as on
// the device.
//
// Behaviour kept on purpose, and where the layer is safer than the original:
// - SOCKET values are the layer's own numbers, never reused in a process, so a
//   stale SOCKET fails with WSAENOTSOCK (10038) instead of reaching another
//   connection.
// - closesocket() from another thread wakes a thread blocked in recv, send,
//   accept or connect on that socket at once; the woken call fails with
//   WSAEINTR (10004). A plain close on Linux would leave recv blocked.
// - send() never raises SIGPIPE: writing to a connection the peer closed fails
//   with WSAECONNRESET (10054), after our own shutdown(SD_SEND) with
//   WSAESHUTDOWN (10058).
// - connect() gives up after bench.ini [net] connect_timeout_s (default 20) of
//   virtual time with WSAETIMEDOUT (10060), not the host's two minutes.
// - An EINTR of the host is retried inside the layer, never reported.
// - WSAGetLastError is the thread's last-error value (GetLastError), as on the
//   original platform; every failing call sets it.
//
// Simulation hooks (bench.ini, read at each call):
//   [net] require_association = 1   connect fails with WSAENETUNREACH (10051)
//                                   while the simulated wireless adapter is not
//                                   associated with a network
//   [net.hosts] name = a.b.c.d       gethostbyname answers from this map first
//
// Not offered: select(). The host C library declares fd_set, FD_SET and select
// in every C++ translation unit, so a WinSock-shaped select cannot be declared
// next to them; the system does not call it.
//
// Never include this header together with the host's socket headers: the names
// are the same, the types are not.
#pragma once

#include <bit>

#include "platform/base/Win32Types.h"

static_assert(std::endian::native == std::endian::little, "the byte-order helpers assume a little-endian host");

using SOCKET = UINT_PTR;
#define INVALID_SOCKET (static_cast<SOCKET>(~static_cast<SOCKET>(0)))
#define SOCKET_ERROR (-1)

#define AF_UNSPEC 0
#define AF_INET 2
#define PF_INET AF_INET
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define IPPROTO_IP 0
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17

#define SOL_SOCKET 0xffff
#define SO_LINGER 0x0080
#define SO_DONTLINGER (static_cast<int>(~SO_LINGER))

#define SD_RECEIVE 0x00
#define SD_SEND 0x01
#define SD_BOTH 0x02

#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define MSG_DONTROUTE 0x4

#define SOMAXCONN 0x7fffffff

#define INADDR_ANY static_cast<ULONG>(0x00000000)
#define INADDR_LOOPBACK static_cast<ULONG>(0x7f000001)
#define INADDR_BROADCAST static_cast<ULONG>(0xffffffff)
#define INADDR_NONE static_cast<ULONG>(0xffffffff)

// ---- Error numbers ----------------------------------------------------------
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSASYSCALLFAILURE 10107
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

// ---- Structures, with the device's layout (sockaddr_in is 16 bytes) ----------
struct in_addr {
    union {
        struct {
            UCHAR s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct {
            USHORT s_w1, s_w2;
        } S_un_w;
        ULONG S_addr;
    } S_un;
};
#define s_addr S_un.S_addr

struct sockaddr {
    USHORT sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    SHORT sin_family;
    USHORT sin_port;  // network order
    in_addr sin_addr; // network order
    char sin_zero[8];
};

struct linger {
    USHORT l_onoff;
    USHORT l_linger;
};

struct hostent {
    char* h_name;
    char** h_aliases;
    SHORT h_addrtype;
    SHORT h_length;
    char** h_addr_list;
};
#define h_addr h_addr_list[0]

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    USHORT iMaxSockets;
    USHORT iMaxUdpDg;
    char* lpVendorInfo;
};

using SOCKADDR = sockaddr;
using PSOCKADDR = sockaddr*;
using LPSOCKADDR = sockaddr*;
using SOCKADDR_IN = sockaddr_in;
using PSOCKADDR_IN = sockaddr_in*;
using LPSOCKADDR_IN = sockaddr_in*;
using IN_ADDR = in_addr;
using HOSTENT = hostent;
using PHOSTENT = hostent*;
using LPHOSTENT = hostent*;
using LINGER = linger;
using LPWSADATA = WSADATA*;

// ---- Calls ---------------------------------------------------------------------
// Counted: every WSAStartup needs its WSACleanup; the last WSACleanup closes the
// sockets still open. Every other call fails with WSANOTINITIALISED before the
// first WSAStartup.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int shutdown(SOCKET s, int how);
// SOL_SOCKET with SO_LINGER (a linger) or SO_DONTLINGER (a BOOL), stream
// sockets only; anything else fails with WSAENOPROTOOPT.
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);

int connect(SOCKET s, const sockaddr* name, int namelen);
int bind(SOCKET s, const sockaddr* name, int namelen);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
int getpeername(SOCKET s, sockaddr* name, int* namelen);
int getsockname(SOCKET s, sockaddr* name, int* namelen);

// One host send or receive: fewer bytes than asked is a normal result and the
// caller loops. recv returns 0 when the peer closed the connection in order.
int send(SOCKET s, const char* buf, int len, int flags);
int recv(SOCKET s, char* buf, int len, int flags);
// One datagram and its sender (a stream socket ignores `from`). A datagram
// longer than `len` is cut. After shutdown(SD_RECEIVE or SD_BOTH) a datagram
// socket's recv and recvfrom fail with WSAESHUTDOWN (10058), a blocked one at
// once; 0 is an empty datagram, never an end.
int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);
int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);

// "a.b.c.d" and the shorter classic forms ("a.b.c", "a.b", "a"; parts in
// decimal, octal with a leading 0 or hex with 0x). Anything else, trailing
// characters included, gives INADDR_NONE. The result is in network order.
ULONG inet_addr(const char* cp);
// IPv4 only. The result lives in a buffer of the calling thread, valid until
// that thread's next gethostbyname. Failure: NULL with WSAHOST_NOT_FOUND,
// WSATRY_AGAIN or WSANO_RECOVERY.
hostent* gethostbyname(const char* name);

inline USHORT htons(USHORT v)
{
    return static_cast<USHORT>((v << 8) | (v >> 8));
}
inline USHORT ntohs(USHORT v)
{
    return htons(v);
}
inline ULONG htonl(ULONG v)
{
    return (v << 24) | ((v << 8) & 0x00ff0000u) | ((v >> 8) & 0x0000ff00u) | (v >> 24);
}
inline ULONG ntohl(ULONG v)
{
    return htonl(v);
}
