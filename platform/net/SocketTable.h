// The process's sockets by SOCKET number. Numbers are handed out once and never
// again, so a stale number finds nothing. An entry owns the host descriptor and
// closes it when the last user lets go: closesocket only takes the entry out of
// the table and shuts the connection down, so a thread still inside a call on
// it wakes and returns before the descriptor (whose number the host reuses at
// once) is closed.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/net/WinSock.h"

namespace platform::net
{

struct SocketEntry {
    SocketEntry(int hostFd, int socketType) : fd(hostFd), type(socketType) {}
    ~SocketEntry();
    SocketEntry(const SocketEntry&) = delete;
    SocketEntry& operator=(const SocketEntry&) = delete;

    const int fd;
    const int type; // SOCK_STREAM or SOCK_DGRAM
    std::atomic<bool> closed{false};
    std::atomic<bool> sendShut{false};
    std::atomic<bool> recvShut{false}; // datagram sockets: receiving was shut down
};

class SocketTable
{
public:
    static SocketTable& Instance();

    SOCKET Add(int fd, int type);
    std::shared_ptr<SocketEntry> Find(SOCKET s) const;
    // Takes the entry out of the table, marks it closed and shuts it down.
    bool Close(SOCKET s);
    void CloseAll();

private:
    SocketTable() = default;
    static void Retire(SocketEntry& entry);

    mutable std::mutex m_lock;
    std::unordered_map<SOCKET, std::shared_ptr<SocketEntry>> m_sockets;
    SOCKET m_next = 0x100;
};

} // namespace platform::net
