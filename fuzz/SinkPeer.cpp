#include "fuzz/SinkPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace r8fuzz
{

std::uint16_t StartSinkPeer()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        std::abort();
    }
    std::thread([listener] {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        char sink[4096];
        for (;;) {
            if (::poll(fds.data(), fds.size(), -1) <= 0) continue;
            for (std::size_t i = fds.size(); i-- > 1;) {
                if (fds[i].revents == 0) continue;
                if (::recv(fds[i].fd, sink, sizeof sink, 0) <= 0) {
                    ::close(fds[i].fd);
                    fds.erase(fds.begin() + static_cast<long>(i));
                }
            }
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept(listener, nullptr, nullptr);
                if (fd >= 0) fds.push_back({fd, POLLIN, 0});
            }
        }
    }).detach();
    return ntohs(a.sin_port);
}

} // namespace r8fuzz
