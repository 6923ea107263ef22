#include "platform/net/HostSockets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::net::host
{
namespace
{

sockaddr_in ToHost(const Address& a)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = a.port;
    sa.sin_addr.s_addr = a.addr;
    return sa;
}

Address FromHost(const sockaddr_in& sa)
{
    return Address{sa.sin_addr.s_addr, sa.sin_port};
}

int HostFlags(int flags)
{
    int out = 0;
    if (flags & 0x1) out |= MSG_OOB;
    if (flags & 0x2) out |= MSG_PEEK;
    if (flags & 0x4) out |= MSG_DONTROUTE;
    return out;
}

template <class F> auto Retry(F call) -> decltype(call())
{
    for (;;) {
        auto r = call();
        if (r >= 0 || errno != EINTR) return r;
    }
}

int Fail(int& error)
{
    error = errno;
    return -1;
}

} // namespace

int Socket(int type, int& error)
{
    int hostType = type == 1 ? SOCK_STREAM : SOCK_DGRAM;
    int fd = ::socket(AF_INET, hostType | SOCK_CLOEXEC, 0);
    return fd < 0 ? Fail(error) : fd;
}

void Close(int fd)
{
    ::close(fd);
}

int Shutdown(int fd, int how, int& error)
{
    int hostHow = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
    return ::shutdown(fd, hostHow) < 0 ? Fail(error) : 0;
}

int SetLinger(int fd, bool on, int seconds, int& error)
{
    ::linger l{};
    l.l_onoff = on ? 1 : 0;
    l.l_linger = seconds;
    return ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) < 0 ? Fail(error) : 0;
}

int GetLingerSeconds(int fd, int& seconds, int& error)
{
    ::linger l{};
    socklen_t len = sizeof l;
    if (::getsockopt(fd, SOL_SOCKET, SO_LINGER, &l, &len) < 0) return Fail(error);
    seconds = l.l_linger;
    return 0;
}

int Connect(int fd, const Address& to, std::chrono::steady_clock::time_point deadline, int& error)
{
    // Non-blocking for the duration of the call, so that the wait is ours and
    // bounded; a shutdown of the socket from another thread ends the wait too.
    int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl | O_NONBLOCK) < 0) return Fail(error);
    sockaddr_in sa = ToHost(to);
    int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    int result = 0;
    if (r < 0 && errno != EINPROGRESS && errno != EINTR) {
        result = Fail(error);
    } else if (r < 0) {
        for (;;) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                error = ETIMEDOUT;
                result = -1;
                break;
            }
            pollfd p{fd, POLLOUT, 0};
            int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = Fail(error);
                break;
            }
            if (n == 0) continue;
            int soError = 0;
            socklen_t len = sizeof soError;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) < 0) {
                result = Fail(error);
            } else if (soError != 0) {
                error = soError;
                result = -1;
            } else if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0 && errno != EISCONN) {
                // Asking again completes the connection in the socket's own
                // state (so that a later connect says EISCONN), or tells why not.
                result = Fail(error);
            }
            break;
        }
    }
    ::fcntl(fd, F_SETFL, fl);
    return result;
}

int Bind(int fd, const Address& at, int& error)
{
    sockaddr_in sa = ToHost(at);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) < 0 ? Fail(error) : 0;
}

int Listen(int fd, int backlog, int& error)
{
    return ::listen(fd, backlog) < 0 ? Fail(error) : 0;
}

int Accept(int fd, Address& from, int& error)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    int client = Retry([&] { return ::accept4(fd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC); });
    if (client < 0) return Fail(error);
    from = FromHost(sa);
    return client;
}

int PeerName(int fd, Address& peer, int& error)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) < 0) return Fail(error);
    peer = FromHost(sa);
    return 0;
}

int SockName(int fd, Address& local, int& error)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) < 0) return Fail(error);
    local = FromHost(sa);
    return 0;
}

long Send(int fd, const char* buf, std::size_t len, int flags, int& error)
{
    long n = Retry([&] { return static_cast<long>(::send(fd, buf, len, HostFlags(flags) | MSG_NOSIGNAL)); });
    return n < 0 ? Fail(error) : n;
}

long SendTo(int fd, const char* buf, std::size_t len, int flags, const Address& to, int& error)
{
    sockaddr_in sa = ToHost(to);
    long n = Retry([&] {
        return static_cast<long>(
            ::sendto(fd, buf, len, HostFlags(flags) | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa), sizeof sa));
    });
    return n < 0 ? Fail(error) : n;
}

long Recv(int fd, char* buf, std::size_t len, int flags, int& error)
{
    long n = Retry([&] { return static_cast<long>(::recv(fd, buf, len, HostFlags(flags))); });
    return n < 0 ? Fail(error) : n;
}

long RecvFrom(int fd, char* buf, std::size_t len, int flags, Address& from, int& error)
{
    sockaddr_in sa{};
    socklen_t salen = sizeof sa;
    long n = Retry([&] {
        salen = sizeof sa;
        return static_cast<long>(::recvfrom(fd, buf, len, HostFlags(flags), reinterpret_cast<sockaddr*>(&sa), &salen));
    });
    if (n < 0) return Fail(error);
    from = FromHost(sa);
    return n;
}

int Resolve(const std::string& name, std::string& canonical, std::vector<std::uint32_t>& addrs, int& error)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    int r = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (r != 0) {
        switch (r) {
        case EAI_NONAME:
        case EAI_FAMILY:
            error = 1;
            break;
        case EAI_AGAIN:
            error = 2;
            break;
#ifdef EAI_NODATA
        case EAI_NODATA:
        case EAI_ADDRFAMILY:
            error = 4;
            break;
#endif
        default:
            error = 3;
            break;
        }
        return -1;
    }
    canonical = list->ai_canonname ? list->ai_canonname : name;
    addrs.clear();
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET) continue;
        std::uint32_t a = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        for (auto x : addrs)
            seen = seen || x == a;
        if (!seen) addrs.push_back(a);
    }
    ::freeaddrinfo(list);
    if (addrs.empty()) {
        error = 4;
        return -1;
    }
    return 0;
}

} // namespace platform::net::host
