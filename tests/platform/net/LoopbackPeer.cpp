#include "tests/platform/net/LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace r8test
{
namespace
{

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sa;
}

std::uint16_t BoundPort(int fd)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) throw std::runtime_error("getsockname");
    return ntohs(sa.sin_port);
}

} // namespace

LoopbackPeer::LoopbackPeer(int backlog)
{
    // Binds to port 0 and reads back the port the kernel chose; any failed step throws.
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = Loopback(0);
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(m_fd, backlog) != 0)
        throw std::runtime_error("loopback listener");
    m_port = BoundPort(m_fd);
}

LoopbackPeer::~LoopbackPeer()
{
    if (m_fd >= 0) close(m_fd);
}

int LoopbackPeer::Accept()
{
    int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) throw std::runtime_error("accept");
    return fd;
}

std::uint16_t LoopbackPeer::UnusedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = Loopback(0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) throw std::runtime_error("bind");
    std::uint16_t port = BoundPort(fd);
    close(fd);
    return port;
}

int LoopbackPeer::ConnectTo(std::uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = Loopback(port);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) throw std::runtime_error("connect");
    return fd;
}

void LoopbackPeer::SendBytes(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a send on a closed connection fail with an error instead of raising
        // SIGPIPE.
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("peer send");
        done += static_cast<std::size_t>(n);
    }
}

void LoopbackPeer::SendOneByteSegments(int fd, const std::string& bytes)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    for (char c : bytes)
        SendBytes(fd, std::string(1, c));
}

std::string LoopbackPeer::ReceiveExactly(int fd, std::size_t n)
{
    std::string out(n, '\0');
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = recv(fd, out.data() + done, n - done, 0);
        // An end or an error before n bytes drops what has arrived and returns an empty string.
        if (r <= 0) return {};
        done += static_cast<std::size_t>(r);
    }
    return out;
}

void LoopbackPeer::Close(int fd)
{
    close(fd);
}

} // namespace r8test
