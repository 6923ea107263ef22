#include "platform/devices/RegisterLog.h"

namespace platform::devices
{

void RegisterLog::Append(DWORD offset, USHORT value, DWORD threadId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    RegisterWrite w{m_sequence++, offset, value, threadId};
    if (m_ring.size() < kCapacity) {
        m_ring.push_back(w);
    } else {
        m_ring[m_next] = w;
        m_next = (m_next + 1) % kCapacity;
    }
}

std::vector<RegisterWrite> RegisterLog::Snapshot() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<RegisterWrite> out;
    out.reserve(m_ring.size());
    for (std::size_t i = 0; i < m_ring.size(); ++i)
        out.push_back(m_ring[(m_next + i) % m_ring.size()]);
    return out;
}

void RegisterLog::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_ring.clear();
    m_next = 0;
}

} // namespace platform::devices
