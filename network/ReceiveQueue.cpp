#include "network/ReceiveQueue.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{

std::mutex& ReceiveQueueLock()
{
    static auto* lock = new std::mutex; // shared by every link, lives for the process
    return *lock;
}

int Unread(const ReceivedFrame& frame)
{
    return static_cast<int>(frame.m_buffer.size()) - frame.m_nReadPos;
}

} // namespace

void CReceiveQueue::Append(ReceivedFrame frame)
{
    std::lock_guard<std::mutex> hold(ReceiveQueueLock());
    m_nBytes += Unread(frame);
    m_frames.push_back(std::move(frame));
}

BOOL CReceiveQueue::RemoveHead(ReceivedFrame& frame)
{
    {
        std::lock_guard<std::mutex> hold(ReceiveQueueLock());
        if (m_frames.empty()) return FALSE;
        frame = std::move(m_frames.front());
        m_frames.pop_front();
        m_nBytes -= Unread(frame);
    }
    m_room.notify_all();
    return TRUE;
}

int CReceiveQueue::PeekHeadLength() const
{
    std::lock_guard<std::mutex> hold(ReceiveQueueLock());
    if (m_frames.empty()) return 0;
    return Unread(m_frames.front());
}

void CReceiveQueue::Clear()
{
    {
        std::lock_guard<std::mutex> hold(ReceiveQueueLock());
        m_frames.clear();
        m_nBytes = 0;
    }
    m_room.notify_all();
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

int CReceiveQueue::GetByteCount() const
{
    std::lock_guard<std::mutex> hold(ReceiveQueueLock());
    return m_nBytes;
}

int CReceiveQueue::Read(BYTE* buffer, int n)
{
    int copied = 0;
    {
        std::lock_guard<std::mutex> hold(ReceiveQueueLock());
        while (copied < n && !m_frames.empty()) {
            ReceivedFrame& head = m_frames.front();
            const int take = std::min(n - copied, Unread(head));
            if (take > 0) {
                std::memcpy(buffer + copied, head.m_buffer.data() + head.m_nReadPos, static_cast<std::size_t>(take));
            }
            copied += take;
            head.m_nReadPos += take;
            if (Unread(head) == 0) m_frames.pop_front();
        }
        m_nBytes -= copied;
    }
    if (copied > 0) m_room.notify_all();
    return copied;
}

BOOL CReceiveQueue::TakeThrough(BYTE terminator, std::string& bytes)
{
    {
        std::lock_guard<std::mutex> hold(ReceiveQueueLock());
        // Find the terminator first: nothing leaves the queue without it.
        std::size_t through = 0;
        bool found = false;
        for (const ReceivedFrame& frame : m_frames) {
            const BYTE* from = frame.m_buffer.data() + frame.m_nReadPos;
            const std::size_t count = static_cast<std::size_t>(Unread(frame));
            const void* at = count > 0 ? std::memchr(from, terminator, count) : nullptr;
            if (at) {
                through += static_cast<std::size_t>(static_cast<const BYTE*>(at) - from) + 1;
                found = true;
                break;
            }
            through += count;
        }
        if (!found) return FALSE;
        bytes.clear();
        bytes.reserve(through);
        while (bytes.size() < through) {
            ReceivedFrame& head = m_frames.front();
            const std::size_t take = std::min(through - bytes.size(), static_cast<std::size_t>(Unread(head)));
            bytes.append(reinterpret_cast<const char*>(head.m_buffer.data() + head.m_nReadPos), take);
            head.m_nReadPos += static_cast<int>(take);
            if (Unread(head) == 0) m_frames.pop_front();
        }
        m_nBytes -= static_cast<int>(through);
    }
    m_room.notify_all();
    return TRUE;
}

BOOL CReceiveQueue::WaitForRoom(int limit, const std::function<bool()>& keepWaiting)
{
    std::unique_lock<std::mutex> hold(ReceiveQueueLock());
    m_room.wait(hold, [&] { return m_nBytes < limit || !keepWaiting(); });
    return m_nBytes < limit;
}

void CReceiveQueue::WakeWaiters()
{
    // Taking the lock orders the caller's change before a waiter's next look.
    {
        std::lock_guard<std::mutex> hold(ReceiveQueueLock());
    }
    m_room.notify_all();
}
