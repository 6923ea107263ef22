// A plain receiver on loopback for benchmarks that compare with "the same bytes
// over the wire": one TCP connection from a sender socket of its own to a thread
// that reads every byte and counts it. Host sockets only, kept out of the
// benchmarks' translation units (the layer's WinSock names collide with them).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace bench
{

class LoopbackSink
{
public:
    LoopbackSink();
    ~LoopbackSink();
    LoopbackSink(const LoopbackSink&) = delete;
    LoopbackSink& operator=(const LoopbackSink&) = delete;

    bool Ready() const { return m_thread.joinable(); }
    // Sends all `n` bytes (blocking); false when the connection failed.
    bool Send(const char* bytes, std::size_t n);
    // Bytes the receiving thread has read so far.
    std::int64_t Received() const { return m_received; }

private:
    int m_sender = -1;
    int m_peer = -1;
    std::thread m_thread;
    std::atomic<std::int64_t> m_received{0};
};

} // namespace bench
