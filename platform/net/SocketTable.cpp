#include "platform/net/SocketTable.h"

#include "platform/net/HostSockets.h"

namespace platform::net
{

SocketEntry::~SocketEntry()
{
    host::Close(fd);
}

SocketTable& SocketTable::Instance()
{
    static SocketTable* table = new SocketTable;
    return *table;
}

SOCKET SocketTable::Add(int fd, int type)
{
    auto entry = std::make_shared<SocketEntry>(fd, type);
    std::lock_guard<std::mutex> guard(m_lock);
    // Multiples of 4, as the device's handles are.
    SOCKET s = m_next;
    m_next += 4;
    m_sockets.emplace(s, std::move(entry));
    return s;
}

std::shared_ptr<SocketEntry> SocketTable::Find(SOCKET s) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_sockets.find(s);
    return it == m_sockets.end() ? nullptr : it->second;
}

void SocketTable::Retire(SocketEntry& entry)
{
    entry.closed = true;
    // Wakes a thread blocked on it (recv returns, send fails, accept and a
    // pending connect end); a plain close would not.
    int ignored = 0;
    host::Shutdown(entry.fd, 2, ignored);
}

bool SocketTable::Close(SOCKET s)
{
    std::shared_ptr<SocketEntry> entry;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_sockets.find(s);
        if (it == m_sockets.end()) return false;
        entry = std::move(it->second);
        m_sockets.erase(it);
    }
    Retire(*entry);
    return true;
}

void SocketTable::CloseAll()
{
    std::unordered_map<SOCKET, std::shared_ptr<SocketEntry>> all;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        all.swap(m_sockets);
    }
    for (auto& [s, entry] : all)
        Retire(*entry);
}

} // namespace platform::net
