// The host's IPv4 sockets, one call each, with POSIX kept out of the interface so
// that the WinSock declarations never meet the host's. Addresses and ports are
// in network order, as in sockaddr_in. A failing call returns -1 and leaves the
// host's errno value in `error`; EINTR is retried here and never returned.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::net::host
{

struct Address {
    std::uint32_t addr = 0;
    std::uint16_t port = 0;
};

// type: 1 stream, 2 datagram.
int Socket(int type, int& error);
void Close(int fd);
// how: 0 receive, 1 send, 2 both.
int Shutdown(int fd, int how, int& error);
int SetLinger(int fd, bool on, int seconds, int& error);
int GetLingerSeconds(int fd, int& seconds, int& error);

// Blocking connect that gives up at `deadline` with ETIMEDOUT.
int Connect(int fd, const Address& to, std::chrono::steady_clock::time_point deadline, int& error);
int Bind(int fd, const Address& at, int& error);
int Listen(int fd, int backlog, int& error);
int Accept(int fd, Address& from, int& error);
int PeerName(int fd, Address& peer, int& error);
int SockName(int fd, Address& local, int& error);

// flags: the WinSock MSG_ bits (OOB 1, PEEK 2, DONTROUTE 4). Send never raises SIGPIPE.
long Send(int fd, const char* buf, std::size_t len, int flags, int& error);
long SendTo(int fd, const char* buf, std::size_t len, int flags, const Address& to, int& error);
long Recv(int fd, char* buf, std::size_t len, int flags, int& error);
// As Recv, and the sender's address of the datagram taken.
long RecvFrom(int fd, char* buf, std::size_t len, int flags, Address& from, int& error);

// Name resolution by the host's resolver, IPv4 addresses only. On failure
// returns -1 with `error` one of: 1 not found, 2 try again, 3 no recovery,
// 4 name without addresses.
int Resolve(const std::string& name, std::string& canonical, std::vector<std::uint32_t>& addrs, int& error);

} // namespace platform::net::host
