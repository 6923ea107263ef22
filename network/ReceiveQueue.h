// CReceiveQueue: the whole frames a socket link has received and not yet handed
// on, oldest first. Every queue of every link is guarded by the one process-wide
// ReceiveQueueLock, held only while an entry is appended, read, removed or
// counted. The queue counts the bytes still unread, so that the receive loop
// can wait for room before it takes more from a peer.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Win32Types.h"

struct ReceivedFrame {
    std::vector<BYTE> m_buffer; // the whole frame as it arrived
    int m_nReadPos = 0;         // bytes already handed out by a partial read
};

class CReceiveQueue
{
public:
    void Append(ReceivedFrame frame);
    // Takes the oldest frame out; FALSE when the queue is empty.
    BOOL RemoveHead(ReceivedFrame& frame);
    // The length of the oldest frame still to be read, 0 when empty.
    int PeekHeadLength() const;
    void Clear();
    BOOL IsEmpty() const;
    int GetCount() const;
    // Bytes not yet read, over all frames.
    int GetByteCount() const;

    // Copies up to n bytes, oldest frame first, taking part of a frame when n
    // ends inside it; frames read to their end leave the queue. Returns the
    // bytes copied.
    int Read(BYTE* buffer, int n);
    // When the unread bytes hold `terminator`, takes them up to and including
    // its first occurrence into `bytes` and returns TRUE; else takes nothing.
    BOOL TakeThrough(BYTE terminator, std::string& bytes);

    // Waits while `limit` or more bytes are unread and keepWaiting() holds;
    // TRUE when there is room. keepWaiting is asked under the lock, so whoever
    // makes it false calls WakeWaiters afterwards.
    BOOL WaitForRoom(int limit, const std::function<bool()>& keepWaiting);
    void WakeWaiters();

private:
    std::deque<ReceivedFrame> m_frames;
    int m_nBytes = 0;
    std::condition_variable m_room;
};
