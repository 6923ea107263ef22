#include "bench/support/LoopbackSink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace bench
{

LoopbackSink::LoopbackSink()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Port 0 from the zeroed address lets the kernel choose; getsockname writes the chosen port
    // back into a for connect.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(listener);
        return;
    }
    m_sender = ::socket(AF_INET, SOCK_STREAM, 0);
    // The listen backlog of 1 holds the connection, so accept returns after connect without
    // blocking.
    if (m_sender >= 0 && ::connect(m_sender, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        m_peer = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    if (m_peer < 0) return;
    m_thread = std::thread([this] {
        std::vector<char> buffer(65536);
        for (;;) {
            const ssize_t r = ::recv(m_peer, buffer.data(), buffer.size(), 0);
            if (r <= 0) return;
            m_received += r;
        }
    });
}

LoopbackSink::~LoopbackSink()
{
    // Shutting the sender down makes recv return 0, which ends the thread; without it the join
    // below would wait forever.
    if (m_sender >= 0) {
        ::shutdown(m_sender, SHUT_RDWR);
        ::close(m_sender);
    }
    if (m_thread.joinable()) m_thread.join();
    if (m_peer >= 0) ::close(m_peer);
}

bool LoopbackSink::Send(const char* bytes, std::size_t n)
{
    while (n > 0) {
        // MSG_NOSIGNAL makes a broken connection return an error instead of raising SIGPIPE;
        // partial sends are resumed from where they stopped.
        const ssize_t s = ::send(m_sender, bytes, n, MSG_NOSIGNAL);
        if (s <= 0) return false;
        bytes += s;
        n -= static_cast<std::size_t>(s);
    }
    return true;
}

} // namespace bench
