#include "network/ReceiveQueue.h"

#include <mutex>

namespace
{

std::mutex& ReceiveQueueLock()
{
    static auto* lock = new std::mutex; // shared by every link, lives for the process
    return *lock;
}

} // namespace

void CReceiveQueue::Append(ReceivedFrame frame)
{
    std::lock_guard<std::mutex> hold(ReceiveQueueLock());
    m_frames.push_back(std::move(frame));
}

BOOL CReceiveQueue::RemoveHead(ReceivedFrame& frame)
{
    std::lock_guard<std::mutex> hold(ReceiveQueueLock());
    if (m_frames.empty()) return FALSE;
    frame = std::move(m_frames.front());
    m_frames.pop_front();
    return TRUE;
}

int CReceiveQueue::PeekHeadLength() const
{
    std::lock_guard<std::mutex> hold(ReceiveQueueLock());
    if (m_frames.empty()) return 0;
    return static_cast<int>(m_frames.front().m_buffer.size()) - m_frames.front().m_nReadPos;
}

void CReceiveQueue::Clear()
{
    std::lock_guard<std::mutex> hold(ReceiveQueueLock());
    m_frames.clear();
}

BOOL CReceiveQueue::IsEmpty() const
{
    std::lock_guard<std::mutex> hold(ReceiveQueueLock());
    return m_frames.empty();
}

int CReceiveQueue::GetCount() const
{
    std::lock_guard<std::mutex> hold(ReceiveQueueLock());
    return static_cast<int>(m_frames.size());
}
