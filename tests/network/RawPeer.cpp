#include "tests/network/RawPeer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace r8test
{

namespace
{

int ListenOnLoopback(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

} // namespace

RawPeer::RawPeer()
{
    m_listen = ListenOnLoopback(m_port);
}

RawPeer::~RawPeer()
{
    Close();
    if (m_listen >= 0) ::close(m_listen);
}

bool RawPeer::Accept()
{
    pollfd p{m_listen, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(kWaitLimit.count())) <= 0) return false;
    m_fd = ::accept(m_listen, nullptr, nullptr);
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return m_fd >= 0;
}

void RawPeer::Send(const std::string& bytes, std::size_t segment)
{
    if (segment == 0) segment = bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += segment) {
        const std::size_t n = std::min(segment, bytes.size() - at);
        ::send(m_fd, bytes.data() + at, n, MSG_NOSIGNAL);
        // Separate segments: let each one leave before the next is written.
        if (n < bytes.size()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool RawPeer::Readable(std::chrono::steady_clock::time_point deadline) const
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{m_fd, POLLIN, 0};
    if (m_fd >= 0 && left.count() > 0 && ::poll(&p, 1, static_cast<int>(left.count())) > 0) return true;
    ADD_FAILURE() << "the link sent nothing for " << kWaitLimit.count() << " ms";
    return false;
}

std::string RawPeer::Receive(std::size_t n)
{
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    std::string out(n, '\0');
    std::size_t held = 0;
    while (held < n) {
        if (!Readable(deadline)) return {};
        const ssize_t r = ::recv(m_fd, out.data() + held, n - held, 0);
        if (r <= 0) return {};
        held += static_cast<std::size_t>(r);
    }
    return out;
}

std::string RawPeer::ReceiveAll()
{
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    std::string out;
    char buffer[4096];
    for (;;) {
        if (!Readable(deadline)) return out;
        const ssize_t r = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (r <= 0) return out;
        out.append(buffer, static_cast<std::size_t>(r));
    }
}

void RawPeer::Close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

std::uint16_t RawPeer::UnusedPort()
{
    std::uint16_t port = 0;
    const int fd = ListenOnLoopback(port);
    ::close(fd);
    return port;
}

} // namespace r8test
