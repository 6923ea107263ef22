// What the layer keeps about one thread: its id, its message queue, its suspend
// count, priority and end state. A thread made by CreateThread or CWinThread has
// its record (and so its queue) from creation; any other thread (the process's
// first thread, a simulator thread) gets one the first time it asks for it, and
// loses it when it ends.
//
// Ids are the layer's own, unique for the life of the process and never the
// host's thread ids. A record is the kernel object behind a thread handle: it is
// signalled once the thread has ended, after its queue has ended. A thread the
// layer started has ended when the host thread is gone, its clean-up (thread-local
// objects, the libraries' thread data) done.
//
// Internal to the threads module and the window system; system code uses the
// Win32 calls of ThreadApi.h and the classes of WinThread.h.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/base/KernelObject.h"

class CWinThread;

namespace platform
{

class ThreadQueue;

class ThreadRecord : public KernelObject
{
public:
    ThreadRecord(DWORD id, DWORD suspendCount);
    ~ThreadRecord() override;

    DWORD Id() const { return m_id; }
    const std::shared_ptr<ThreadQueue>& Queue() const { return m_queue; }

    // WAIT_OBJECT_0 once the thread has ended, WAIT_TIMEOUT before.
    DWORD Wait(DWORD timeoutMs) override;
    bool Ended() const;

    // The previous suspend count; (DWORD)-1 with the last error set on failure.
    DWORD Resume();
    DWORD Suspend();

    int Priority() const;
    void SetPriority(int priority);

    // The CWinThread object running on this thread (NULL for a plain thread).
    CWinThread* Object() const;
    void SetObject(CWinThread* thread);

    // Called on the thread itself: waits until the suspend count is zero.
    void WaitWhileSuspended();
    // Called when the thread's body has returned: ends the queue, forgets the id.
    void EndQueue();
    // Called once the thread has ended: the same, then marks it ended and wakes
    // the waiters.
    void Finish();

private:
    const DWORD m_id;
    const std::shared_ptr<ThreadQueue> m_queue;
    mutable std::mutex m_lock;
    std::condition_variable m_cv;
    DWORD m_suspendCount;
    bool m_running = false; // past its start gate
    bool m_ended = false;
    int m_priority;
    CWinThread* m_object = nullptr;
};

// The calling thread's record (made on first use for a thread the layer did not start).
// Asked for several times for every message: the bound record is read in place.
extern constinit thread_local ThreadRecord* t_currentRecord;
ThreadRecord& CurrentThreadRecordSlow();
inline ThreadRecord& CurrentThreadRecord()
{
    if (ThreadRecord* record = t_currentRecord) return *record;
    return CurrentThreadRecordSlow();
}
// The same, or nullptr once the calling thread's binding has been destroyed
// (the main thread while global objects are destroyed at exit).
ThreadRecord* CurrentThreadRecordIfBound();
// The record of a live thread by id; NULL when unknown or ended.
std::shared_ptr<ThreadRecord> FindThreadRecord(DWORD id);
// The record behind a thread handle or the pseudo-handle of GetCurrentThread();
// NULL (last error ERROR_INVALID_HANDLE) for anything else.
std::shared_ptr<ThreadRecord> ThreadFromHandle(HANDLE handle);

// Starts a thread that runs `body` once its suspend count is zero (at once unless
// CREATE_SUSPENDED is in `flags`); its result is the thread's exit code. Returns
// the new thread handle, NULL with the last error set when no thread could be made.
HANDLE StartThread(std::function<DWORD()> body, UINT stackSize, DWORD flags, DWORD* threadId);

} // namespace platform
