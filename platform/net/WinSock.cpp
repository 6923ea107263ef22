/*
 * Implements the WinSock calls on the host socket wrappers in host::, keeping each SOCKET as a
 * SocketTable entry that holds the host descriptor, the socket type and the closed, recvShut and
 * sendShut flags. A per-socket call goes through Enter, which checks the WSAStartup count and
 * finds the entry, then checks its arguments and makes one host call that reports a host errno.
 * Leave then turns that result into SOCKET_ERROR plus a WinSock number stored as the thread's last
 * error. WSAStartup must come first, and the WSACleanup that brings the count to zero closes every
 * open socket.
 */
#include "platform/net/WinSock.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/BenchSettings.h"
#include "platform/base/LastError.h"
#include "platform/base/VirtualClock.h"
#include "platform/net/HostSockets.h"
#include "platform/net/NetworkLink.h"
#include "platform/net/SocketTable.h"

using platform::net::SocketEntry;
using platform::net::SocketTable;
namespace host = platform::net::host;

namespace
{

// Used when the bench setting is missing, zero, negative or NaN; ConnectDeadline caps any value at
// one hour.
constexpr double kDefaultConnectTimeoutS = 20;

// Counts WSAStartup calls not yet matched by WSACleanup; the mutex guards the count because any
// thread may start, clean up or make a socket call.
struct Startup {
    std::mutex lock;
    int count = 0;
};

Startup& TheStartup()
{
    // Allocated once and never deleted, so the counter outlives static destruction at exit.
    static Startup* s = new Startup;
    return *s;
}

bool Started()
{
    auto& s = TheStartup();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.count > 0;
}

// Stores the WinSock error as the thread's last error and returns the failure value in one step; T
// lets the same helper return SOCKET_ERROR, INVALID_SOCKET or a null hostent*.
template <class T> T Fail(int wsaError, T result)
{
    SetLastError(static_cast<DWORD>(wsaError));
    return result;
}

int Fail(int wsaError)
{
    return Fail(wsaError, SOCKET_ERROR);
}

// The host's errno as the WinSock number the system sees.
int WsaError(int e)
{
    // Any errno not listed, ENOENT for example, becomes WSASYSCALLFAILURE; EPIPE maps to
    // WSAECONNRESET, which Leave narrows to WSAESHUTDOWN after our own send shutdown.
    switch (e) {
    case EINTR:
        return WSAEINTR;
    case EBADF:
        return WSAENOTSOCK;
    case EPERM:
    case EACCES:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case EAGAIN:
        return WSAEWOULDBLOCK;
    case EINPROGRESS:
        return WSAEINPROGRESS;
    case EALREADY:
        return WSAEALREADY;
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EDESTADDRREQ:
        return WSAEDESTADDRREQ;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EPROTOTYPE:
        return WSAEPROTOTYPE;
    case ENOPROTOOPT:
        return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
        return WSAEPROTONOSUPPORT;
    case EOPNOTSUPP:
        return WSAEOPNOTSUPP;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ENETRESET:
        return WSAENETRESET;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case EPIPE:
    case ECONNRESET:
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case EHOSTDOWN:
        return WSAEHOSTDOWN;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    default:
        return WSASYSCALLFAILURE;
    }
}

// Looks the socket up for one call; sets the error and returns null when the
// call cannot go ahead.
std::shared_ptr<SocketEntry> Enter(SOCKET s)
{
    if (!Started()) {
        SetLastError(WSANOTINITIALISED);
        return nullptr;
    }
    // The caller holds this shared_ptr until it returns, so the entry and its closed flag can
    // still be read after closesocket runs on another thread.
    auto entry = SocketTable::Instance().Find(s);
    if (!entry) SetLastError(WSAENOTSOCK);
    return entry;
}

// The result of a host call on `entry`, with the error the system sees. A call
// that returns because closesocket shut the socket under it fails as cancelled,
// whatever the host said (a receive would otherwise look like an orderly close).
template <class T> T Leave(const SocketEntry& entry, T result, int hostError)
{
    // Checked before the result, so even a positive count or a 0 from a call that closesocket woke
    // is reported as WSAEINTR.
    if (entry.closed) return Fail(WSAEINTR, static_cast<T>(SOCKET_ERROR));
    // A non-negative result, 0 bytes included, passes through and leaves the last error as it was.
    if (result >= 0) return result;
    int wsa = WsaError(hostError);
    // The host says EPIPE both after our own shutdown and after the peer's reset.
    if (hostError == EPIPE && entry.sendShut) wsa = WSAESHUTDOWN;
    return Fail(wsa, static_cast<T>(SOCKET_ERROR));
}

bool ReadAddress(const sockaddr* name, int namelen, host::Address& out, int& wsaError)
{
    // Only a buffer of at least 16 bytes (sizeof sockaddr_in) is read; a null or shorter one is
    // WSAEFAULT before the family is looked at.
    if (!name || namelen < static_cast<int>(sizeof(sockaddr_in))) {
        wsaError = WSAEFAULT;
        return false;
    }
    sockaddr_in in;
    // Copying instead of casting does not depend on the caller's sockaddr being aligned as a
    // sockaddr_in.
    std::memcpy(&in, name, sizeof in);
    if (in.sin_family != AF_INET) {
        wsaError = WSAEAFNOSUPPORT;
        return false;
    }
    // Address and port stay in network order, as the structure holds them.
    out.addr = in.sin_addr.S_un.S_addr;
    out.port = in.sin_port;
    return true;
}

bool WriteAddress(const host::Address& a, sockaddr* name, int* namelen)
{
    // Returns false without writing when the buffer is missing or shorter than 16 bytes.
    if (!name || !namelen || *namelen < static_cast<int>(sizeof(sockaddr_in))) return false;
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = a.port;
    out.sin_addr.S_un.S_addr = a.addr;
    std::memcpy(name, &out, sizeof out);
    *namelen = sizeof out;
    return true;
}

std::chrono::steady_clock::time_point ConnectDeadline()
{
    // Read on each connect; 0.25, for example, gives a 250 ms deadline.
    double seconds = platform::bench::GetDouble("net", "connect_timeout_s", kDefaultConnectTimeoutS);
    // The negated test also catches NaN, which compares false with everything.
    if (!(seconds > 0)) seconds = kDefaultConnectTimeoutS;
    seconds = std::min(seconds, 3600.0);
    // The cap keeps the milliseconds within uint32: 3600 s is 3,600,000 ms, and fractions of a
    // millisecond are dropped by the cast.
    return platform::clock::RealDeadline(static_cast<std::uint32_t>(seconds * 1000));
}

// One part of an address in the classic notation: decimal, 0-octal or 0x-hex.
bool ParsePart(const char*& p, unsigned long long& value)
{
    // A leading 0 selects octal and also counts as the first digit, so "0" alone parses as zero.
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
        // At least one hex digit must follow 0x, so "0x" alone is rejected.
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
    } else if (p[0] == '0') {
        base = 8;
    }
    // A part must start with a digit; in hex the check above already ensured this.
    if (!std::isdigit(static_cast<unsigned char>(*p)) && base != 16) return false;
    value = 0;
    for (;; ++p) {
        int d;
        unsigned char c = static_cast<unsigned char>(*p);
        if (std::isdigit(c))
            d = c - '0';
        else if (base == 16 && std::isxdigit(c))
            d = std::tolower(c) - 'a' + 10;
        else
            break;
        // A digit too large for the base fails the whole parse instead of ending the part: "019"
        // is rejected at the 9.
        if (d >= base) return false;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Checked after every digit, so the accumulator never exceeds 32 bits; "4294967296" fails
        // here.
        if (value > 0xffffffffull) return false;
    }
    // p is left on the first character after the part, which the caller expects to be '.' or the
    // end.
    return true;
}

bool ParseAddress(const char* cp, ULONG& hostOrder)
{
    // inet_addr turns this failure into INADDR_NONE.
    if (!cp || !*cp) return false;
    unsigned long long parts[4];
    int n = 0;
    const char* p = cp;
    for (;;) {
        // A fifth part fails here; an empty part, as in "1..2" or a trailing dot, fails in
        // ParsePart.
        if (n == 4 || !ParsePart(p, parts[n])) return false;
        ++n;
        if (*p == '.') {
            ++p;
            continue;
        }
        // Any other character after a part, such as a space or a letter, rejects the whole string.
        if (*p != '\0') return false;
        break;
    }
    // The last part fills the bytes the earlier ones leave: a.b.c.d, a.b.c16, a.b24, a32.
    unsigned long long value = 0;
    for (int i = 0; i < n - 1; ++i) {
        if (parts[i] > 0xff) return false;
        // Earlier parts fill bytes from the top: in 10.1.2 the 10 goes to bits 24..31 and the 1 to
        // bits 16..23.
        value |= parts[i] << (24 - 8 * i);
    }
    // For 10.1.2, n is 3, so the last part may reach 0xffff; the 2 fills the low 16 bits, giving
    // 0x0A010002.
    unsigned long long lastMax = 0xffffffffull >> (8 * (n - 1));
    if (parts[n - 1] > lastMax) return false;
    // The value is in host order; callers apply htonl.
    hostOrder = static_cast<ULONG>(value | parts[n - 1]);
    return true;
}

// The per-thread result of gethostbyname.
struct HostRecord {
    std::string name;
    std::vector<ULONG> addrs;
    // Pointers into addrs ending in a null entry, as h_addr_list needs; rebuilt on each Fill
    // because assigning addrs may move its storage.
    std::vector<char*> addrList;
    // An alias list holding only its terminating null.
    char* aliases[1] = {nullptr};
    hostent h{};

    // The returned hostent points into this record's members, so it stays valid only until this
    // record is filled again.
    hostent* Fill(const std::string& canonical, const std::vector<ULONG>& networkOrder)
    {
        name = canonical;
        addrs = networkOrder;
        addrList.clear();
        for (auto& a : addrs)
            addrList.push_back(reinterpret_cast<char*>(&a));
        addrList.push_back(nullptr);
        h.h_name = name.data();
        h.h_aliases = aliases;
        h.h_addrtype = AF_INET;
        h.h_length = 4;
        h.h_addr_list = addrList.data();
        return &h;
    }
};

// Folds ASCII case so the name map is looked up without regard to the case of the name asked.
std::string Lower(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data)
{
    // The low byte carries the major number, so MAKEWORD(2, 2) reads as 2.2.
    const BYTE major = LOBYTE(versionRequested);
    const BYTE minor = HIBYTE(versionRequested);
    // Versions below 1.1 are refused without touching data or the count; these errors are
    // returned, not stored as the last error.
    if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
    if (!data) return WSAEFAULT;
    std::memset(data, 0, sizeof *data);
    // A request of 2.2 or above gets 2.2; from 1.1 to 2.1 the request is echoed, so 2.0 gets 2.0.
    data->wVersion = (major > 2 || (major == 2 && minor >= 2)) ? MAKEWORD(2, 2) : versionRequested;
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "WinSock 2.2 over host IPv4 sockets");
    std::strcpy(data->szSystemStatus, "Running");
    auto& s = TheStartup();
    std::lock_guard<std::mutex> guard(s.lock);
    // Each success raises the count, so each needs its own WSACleanup.
    ++s.count;
    return 0;
}

int WSACleanup()
{
    auto& s = TheStartup();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // With no outstanding startup this fails with WSANOTINITIALISED; otherwise only the call
        // that brings the count to zero goes on to close sockets.
        if (s.count == 0) return Fail(WSANOTINITIALISED);
        if (--s.count > 0) return 0;
    }
    // Runs outside the lock, so the startup mutex is not held while sockets close; a socket call
    // starting now fails in Enter, since the count is zero.
    SocketTable::Instance().CloseAll();
    return 0;
}

int WSAGetLastError()
{
    // Shares the slot with GetLastError, so any later call that sets the last error replaces the
    // WinSock code.
    return static_cast<int>(GetLastError());
}

void WSASetLastError(int error)
{
    SetLastError(static_cast<DWORD>(error));
}

SOCKET socket(int af, int type, int protocol)
{
    if (!Started()) return Fail(WSANOTINITIALISED, INVALID_SOCKET);
    if (af != AF_INET) return Fail(WSAEAFNOSUPPORT, INVALID_SOCKET);
    // Only IPv4 stream and datagram sockets exist; protocol 0 picks the matching one, while
    // IPPROTO_TCP with SOCK_DGRAM is WSAEPROTONOSUPPORT.
    if (type != SOCK_STREAM && type != SOCK_DGRAM) return Fail(WSAESOCKTNOSUPPORT, INVALID_SOCKET);
    if (protocol != 0 && protocol != (type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP))
        return Fail(WSAEPROTONOSUPPORT, INVALID_SOCKET);
    int error = 0;
    int fd = host::Socket(type, error);
    if (fd < 0) return Fail(WsaError(error), INVALID_SOCKET);
    // The caller gets the table's SOCKET value, not the host descriptor.
    return SocketTable::Instance().Add(fd, type);
}

int closesocket(SOCKET s)
{
    if (!Started()) return Fail(WSANOTINITIALISED);
    // Close returning false, for a value not in the table, gives WSAENOTSOCK.
    return SocketTable::Instance().Close(s) ? 0 : Fail(WSAENOTSOCK);
}

int shutdown(SOCKET s, int how)
{
    auto e = Enter(s);
    if (!e) return SOCKET_ERROR;
    // Checked after Enter, so an unknown socket is reported before a bad how.
    if (how != SD_RECEIVE && how != SD_SEND && how != SD_BOTH) return Fail(WSAEINVAL);
    const bool datagram = e->type == SOCK_DGRAM;
    // Marked first: a receive the host wakes with 0 must already see it.
    if (datagram && how != SD_SEND) e->recvShut = true;
    int error = 0;
    int r = host::Shutdown(e->fd, how, error);
    // A datagram socket needs no connection to be shut down, as on the device;
    // the host says ENOTCONN but has shut it down and woken its receives.
    if (r < 0 && datagram && error == ENOTCONN) r = 0;
    // sendShut is set only when the host accepted a send-side shutdown; Leave then reports a later
    // EPIPE on this socket as WSAESHUTDOWN.
    if (r == 0 && how != SD_RECEIVE) e->sendShut = true;
    return Leave(*e, r, error);
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen)
{
    auto e = Enter(s);
    if (!e) return SOCKET_ERROR;
    // Level, name and socket type are checked before optval, so a datagram socket gets
    // WSAENOPROTOOPT even with a bad buffer.
    if (level != SOL_SOCKET || (optname != SO_LINGER && optname != SO_DONTLINGER) || e->type != SOCK_STREAM)
        return Fail(WSAENOPROTOOPT);
    int error = 0;
    int r = 0;
    if (optname == SO_LINGER) {
        if (!optval || optlen < static_cast<int>(sizeof(linger))) return Fail(WSAEFAULT);
        linger l;
        std::memcpy(&l, optval, sizeof l);
        // A nonzero l_onoff turns lingering on for l_linger seconds.
        r = host::SetLinger(e->fd, l.l_onoff != 0, l.l_linger, error);
    } else {
        if (!optval || optlen < static_cast<int>(sizeof(BOOL))) return Fail(WSAEFAULT);
        BOOL dontLinger;
        std::memcpy(&dontLinger, optval, sizeof dontLinger);
        // Turning lingering back on keeps the time set before.
        int seconds = 0;
        r = host::GetLingerSeconds(e->fd, seconds, error);
        // A TRUE dontLinger turns lingering off and FALSE turns it on with the seconds just read;
        // a failed read skips the set and its error is reported.
        if (r == 0) r = host::SetLinger(e->fd, !dontLinger, seconds, error);
    }
    return Leave(*e, r, error);
}

int connect(SOCKET s, const sockaddr* name, int namelen)
{
    auto e = Enter(s);
    if (!e) return SOCKET_ERROR;
    host::Address to;
    int wsa = 0;
    if (!ReadAddress(name, namelen, to, wsa)) return Fail(wsa);
    // Checked only once the address is accepted, so a malformed address still reports WSAEFAULT or
    // WSAEAFNOSUPPORT.
    if (!platform::net::NetworkAvailable()) return Fail(WSAENETUNREACH);
    int error = 0;
    // A connect that closesocket wakes before the deadline still fails as WSAEINTR through Leave.
    int r = host::Connect(e->fd, to, ConnectDeadline(), error);
    return Leave(*e, r, error);
}

int bind(SOCKET s, const sockaddr* name, int namelen)
{
    auto e = Enter(s);
    if (!e) return SOCKET_ERROR;
    host::Address at;
    int wsa = 0;
    if (!ReadAddress(name, namelen, at, wsa)) return Fail(wsa);
    int error = 0;
    // The call first: it writes error, which Leave reads.
    int r = host::Bind(e->fd, at, error);
    return Leave(*e, r, error);
}

int listen(SOCKET s, int backlog)
{
    auto e = Enter(s);
    if (!e) return SOCKET_ERROR;
    if (e->type != SOCK_STREAM) return Fail(WSAEOPNOTSUPP);
    int error = 0;
    // A negative backlog is passed as 0; other values, SOMAXCONN included, go to the host
    // unchanged.
    int r = host::Listen(e->fd, std::max(backlog, 0), error);
    return Leave(*e, r, error);
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen)
{
    auto e = Enter(s);
    if (!e) return INVALID_SOCKET;
    // The output buffer is checked before blocking, so a short one fails at once instead of after
    // a connection is taken.
    if (addr && (!addrlen || *addrlen < static_cast<int>(sizeof(sockaddr_in)))) return Fail(WSAEFAULT, INVALID_SOCKET);
    host::Address from;
    int error = 0;
    int fd = host::Accept(e->fd, from, error);
    // A connection accepted just as closesocket ran is closed here, so its host descriptor never
    // gets a table entry.
    if (e->closed) {
        if (fd >= 0) host::Close(fd);
        return Fail(WSAEINTR, INVALID_SOCKET);
    }
    if (fd < 0) return Fail(WsaError(error), INVALID_SOCKET);
    if (addr) WriteAddress(from, addr, addrlen);
    return SocketTable::Instance().Add(fd, SOCK_STREAM);
}

int getpeername(SOCKET s, sockaddr* name, int* namelen)
{
    auto e = Enter(s);
    if (!e) return SOCKET_ERROR;
    if (!name || !namelen || *namelen < static_cast<int>(sizeof(sockaddr_in))) return Fail(WSAEFAULT);
    host::Address a;
    int error = 0;
    int r = host::PeerName(e->fd, a, error);
    // The address is written only when the host call succeeded.
    if (r == 0) WriteAddress(a, name, namelen);
    return Leave(*e, r, error);
}

int getsockname(SOCKET s, sockaddr* name, int* namelen)
{
    auto e = Enter(s);
    if (!e) return SOCKET_ERROR;
    if (!name || !namelen || *namelen < static_cast<int>(sizeof(sockaddr_in))) return Fail(WSAEFAULT);
    host::Address a;
    int error = 0;
    int r = host::SockName(e->fd, a, error);
    if (r == 0) WriteAddress(a, name, namelen);
    return Leave(*e, r, error);
}

int send(SOCKET s, const char* buf, int len, int flags)
{
    auto e = Enter(s);
    if (!e) return SOCKET_ERROR;
    // A null buffer is allowed only with len 0; a negative len is WSAEFAULT.
    if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
    // Only MSG_OOB and MSG_DONTROUTE are accepted; any other bit fails before the host call.
    if (flags & ~(MSG_OOB | MSG_DONTROUTE)) return Fail(WSAEOPNOTSUPP);
    int error = 0;
    long n = host::Send(e->fd, buf, static_cast<std::size_t>(len), flags, error);
    return static_cast<int>(Leave(*e, n, error));
}

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen)
{
    auto e = Enter(s);
    if (!e) return SOCKET_ERROR;
    // A connected stream ignores the address, as on the device.
    if (e->type == SOCK_STREAM || !to) {
        // The entry is released here because send does its own Enter.
        e.reset();
        return send(s, buf, len, flags);
    }
    if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
    if (flags & ~(MSG_OOB | MSG_DONTROUTE)) return Fail(WSAEOPNOTSUPP);
    host::Address a;
    int wsa = 0;
    // Read after the buffer and flag checks, so those errors come before an address error.
    if (!ReadAddress(to, tolen, a, wsa)) return Fail(wsa);
    int error = 0;
    long n = host::SendTo(e->fd, buf, static_cast<std::size_t>(len), flags, a, error);
    return static_cast<int>(Leave(*e, n, error));
}

int recv(SOCKET s, char* buf, int len, int flags)
{
    auto e = Enter(s);
    if (!e) return SOCKET_ERROR;
    if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
    if (flags & ~(MSG_OOB | MSG_PEEK)) return Fail(WSAEOPNOTSUPP);
    // shutdown sets recvShut only for datagram sockets, and such a receive fails at once instead
    // of blocking.
    if (e->recvShut) return Fail(WSAESHUTDOWN);
    int error = 0;
    long n = host::Recv(e->fd, buf, static_cast<std::size_t>(len), flags, error);
    // A 0 that a concurrent shutdown woke is not an empty datagram and becomes WSAESHUTDOWN,
    // unless closesocket caused the wake, which Leave reports as WSAEINTR.
    if (n == 0 && e->recvShut && !e->closed) return Fail(WSAESHUTDOWN);
    return static_cast<int>(Leave(*e, n, error));
}

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen)
{
    auto e = Enter(s);
    if (!e) return SOCKET_ERROR;
    // A connected stream ignores the address, as on the device.
    if (e->type == SOCK_STREAM) {
        e.reset();
        return recv(s, buf, len, flags);
    }
    if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT);
    if (from && (!fromlen || *fromlen < static_cast<int>(sizeof(sockaddr_in)))) return Fail(WSAEFAULT);
    if (flags & ~(MSG_OOB | MSG_PEEK)) return Fail(WSAEOPNOTSUPP);
    if (e->recvShut) return Fail(WSAESHUTDOWN);
    host::Address sender;
    int error = 0;
    long n = host::RecvFrom(e->fd, buf, static_cast<std::size_t>(len), flags, sender, error);
    if (n == 0 && e->recvShut && !e->closed) return Fail(WSAESHUTDOWN);
    n = Leave(*e, n, error);
    // The sender is written only for a delivered datagram; a failure leaves from untouched.
    if (n >= 0 && from) WriteAddress(sender, from, fromlen);
    return static_cast<int>(n);
}

ULONG inet_addr(const char* cp)
{
    ULONG hostOrder = 0;
    return ParseAddress(cp, hostOrder) ? htonl(hostOrder) : INADDR_NONE;
}

hostent* gethostbyname(const char* name)
{
    if (!Started()) return Fail(WSANOTINITIALISED, static_cast<hostent*>(nullptr));
    if (!name) return Fail(WSAEFAULT, static_cast<hostent*>(nullptr));
    // One record per thread, refilled by each call, so a pointer returned earlier on the same
    // thread shows the new answer.
    thread_local HostRecord record;
    const std::string text(name);

    // The bench's name map stands in for the network's name service.
    std::string mapped = platform::bench::Get("net.hosts", Lower(text));
    // A mapped entry comes first; a mapping that is not a valid address fails as not found without
    // trying the host resolver.
    if (!mapped.empty()) {
        ULONG a = 0;
        if (!ParseAddress(mapped.c_str(), a)) return Fail(WSAHOST_NOT_FOUND, static_cast<hostent*>(nullptr));
        return record.Fill(text, {htonl(a)});
    }
    ULONG a = 0;
    // A literal address is answered without resolving, with the text itself as the name.
    if (ParseAddress(name, a)) return record.Fill(text, {htonl(a)});

    std::string canonical;
    std::vector<std::uint32_t> addrs;
    int error = 0;
    if (host::Resolve(text, canonical, addrs, error) < 0) {
        // Host errors 1 to 4 index this table directly; any other value, 0 included, uses slot 0,
        // WSANO_RECOVERY.
        static const int codes[] = {WSANO_RECOVERY, WSAHOST_NOT_FOUND, WSATRY_AGAIN, WSANO_RECOVERY, WSANO_DATA};
        return Fail(codes[error >= 1 && error <= 4 ? error : 0], static_cast<hostent*>(nullptr));
    }
    // The addresses are copied value for value, keeping the byte order Resolve gave.
    return record.Fill(canonical, std::vector<ULONG>(addrs.begin(), addrs.end()));
}
