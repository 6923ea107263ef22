// CReceiveQueue: the whole frames a socket link has received and not yet handed
// on, oldest first. Every queue of every link is guarded by the one process-wide
// ReceiveQueueLock, held only while an entry is appended, removed or counted.
#pragma once

#include <deque>
#include <vector>

#include "platform/base/Win32Types.h"

struct ReceivedFrame {
    std::vector<BYTE> m_buffer; // the whole frame, L + 8 bytes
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

private:
    std::deque<ReceivedFrame> m_frames;
};
