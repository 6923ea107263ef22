// The far end for the socket-link tests: a listener on 127.0.0.1 that accepts
// one connection and sends exactly the bytes a test gives, in the segments it
// asks for. Host sockets only; no WinSock names.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace r8test
{

class RawPeer
{
public:
    RawPeer();
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    std::uint16_t Port() const { return m_port; }
    // Every wait ends within this: a link that sends nothing fails the test
    // instead of holding it.
    static constexpr std::chrono::milliseconds kWaitLimit{10000};

    // Waits for the link to connect; false when nobody came.
    bool Accept();
    // Sends the bytes; with `segment` > 0, in pieces of that size (Nagle off).
    void Send(const std::string& bytes, std::size_t segment = 0);
    // Reads exactly n bytes ("" when the connection ends first, or nothing
    // comes for kWaitLimit).
    std::string Receive(std::size_t n);
    // Reads until the link closes its end (or kWaitLimit has passed); returns
    // what arrived.
    std::string ReceiveAll();
    void Close();
    // A port on 127.0.0.1 where nothing listens.
    static std::uint16_t UnusedPort();

private:
    bool Readable(std::chrono::steady_clock::time_point deadline) const;

    int m_listen = -1;
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

} // namespace r8test
