// The far end of the socket tests, written directly on the host's sockets so that
// it does not depend on the layer under test: a listener on 127.0.0.1 and the
// few operations a collection-server stand-in needs. No WinSock names here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace r8test
{

class LoopbackPeer
{
public:
    // Listens on 127.0.0.1 at a free port with the given backlog.
    explicit LoopbackPeer(int backlog = 8);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    std::uint16_t Port() const { return m_port; }
    // Blocks until a client connects; returns its descriptor.
    int Accept();
    // A port on 127.0.0.1 with nothing listening.
    static std::uint16_t UnusedPort();
    // Opens a host connection to 127.0.0.1:port and leaves it in the listener's
    // queue (used to fill a backlog).
    static int ConnectTo(std::uint16_t port);

    static void SendBytes(int fd, const std::string& bytes);
    // Sends the bytes one per segment (Nagle off).
    static void SendOneByteSegments(int fd, const std::string& bytes);
    // Reads exactly n bytes ("" when the connection ends first).
    static std::string ReceiveExactly(int fd, std::size_t n);
    static void Close(int fd);

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

} // namespace r8test
