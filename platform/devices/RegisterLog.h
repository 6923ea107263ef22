// Every register write of the acquisition board (offset, value, writing thread),
// kept in a ring buffer of the newest kCapacity writes, so tests can check the
// programming sequences (gain A then B, delay HI then LO, the order of a stop).
// Reads of the data ports are not recorded. Any thread may use it.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/base/Win32Types.h"

namespace platform::devices
{

struct RegisterWrite {
    std::uint64_t sequence; // counts every write since the process started
    DWORD offset;
    USHORT value;
    DWORD threadId;
};

class RegisterLog
{
public:
    static constexpr std::size_t kCapacity = 8192;

    void Append(DWORD offset, USHORT value, DWORD threadId);
    // The kept writes, oldest first.
    std::vector<RegisterWrite> Snapshot() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<RegisterWrite> m_ring;
    std::size_t m_next = 0;
    std::uint64_t m_sequence = 0;
};

} // namespace platform::devices
