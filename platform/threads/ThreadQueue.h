// The message queue of one thread. Every thread the layer knows has one from the
// moment it is created (also while suspended), so a message posted before the
// thread runs is kept and delivered in order. Thread messages (hwnd NULL) and
// window messages of windows the thread owns share the queue, as on the device.
//
// Order of retrieval: posted and input messages first-in first-out; then, only
// when nothing is posted, a WM_PAINT; WM_TIMER last, at most one pending per
// timer. Paint and timer messages are not stored here: the window system makes
// them through the `synthesize` hook when asked.
//
// Lifecycle: created by CurrentQueue() on first use or by the thread classes when
// they create a thread; ended with EndCurrentQueue() when the thread ends, after
// which posting to it fails with ERROR_INVALID_THREAD_ID.
//
// Threading: Post, PostQuit and End may be called from any thread; Get, Peek,
// WaitForMessage, SetHooks and RemoveWindowMessages belong to the owning thread.
// WM_QUIT is a flag, not a queued entry: it is retrieved after the posted
// messages and before paint and timers.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/base/Win32Types.h"
#include "platform/threads/ThreadRecord.h"

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

namespace platform
{

class ThreadQueue
{
public:
    using RealTime = std::chrono::steady_clock::time_point;

    // Installed by the window system on its GUI thread; a worker thread has none
    // and waits on a condition variable.
    struct Hooks {
        // Waits for outside events (the Qt event loop) until `wake` is called or the
        // real-time deadline passes, processing them; processing may post here.
        // A deadline already passed means: process what is pending, do not block.
        // A `wake` that arrives before `wait` starts must still end that wait (the
        // queue looks at its messages, then calls `wait`; a post may fall between).
        std::function<void(RealTime deadline)> wait;
        // Wakes a thread blocked in `wait`; callable from any thread, called after
        // a post (without the queue's lock held) when the owner is in `wait` or about
        // to enter it; a busy owner looks at its queue before waiting again.
        std::function<void()> wake;
        // Makes a WM_PAINT or WM_TIMER when one is due and nothing is posted.
        // Returns false when none is due; sets *nextDue to the real time at which
        // the next timer falls due (max() when none). Called on the owning thread
        // without the queue's lock held; the queue stamps MSG.time and MSG.pt.
        std::function<bool(MSG* msg, bool remove, RealTime* nextDue)> synthesize;
    };

    explicit ThreadQueue(DWORD threadId);
    DWORD ThreadId() const { return m_threadId; }

    // Queues a message; never blocks. Sets MSG.time (GetTickCount) and MSG.pt
    // (the stylus position now). FALSE when the queue has ended.
    bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Queues a stylus move. When the newest input message queued (a key or mouse
    // message) is a move for the same window, that move takes the new position,
    // time and MSG.pt in its place instead: the device makes its move message
    // from the latest position when it is taken, so a slow handler sees one move,
    // never a backlog. A press or release queued after it ends the coalescing.
    bool PostMouseMove(HWND hwnd, WPARAM wParam, LPARAM lParam);
    // Queues a message ahead of everything queued, so it is the next one taken:
    // the WM_CHAR that TranslateMessage makes from the key-down just taken.
    bool PostFront(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Queues WM_QUIT with the exit code; Get() then returns false.
    void PostQuit(int exitCode);

    // GetMessage: waits for the next message; false for WM_QUIT (also once the
    // queue has ended). The filter is GetMessage's: hwnd NULL = any message,
    // (HWND)-1 = thread messages only, another value = that window exactly;
    // filterMin = filterMax = 0 = any number. WM_QUIT passes every filter.
    bool Get(MSG* msg, HWND hwnd = nullptr, UINT filterMin = 0, UINT filterMax = 0);
    // PeekMessage: PM_REMOVE or PM_NOREMOVE; never waits (the GUI thread's hook
    // still gets a chance to process pending outside events).
    bool Peek(MSG* msg, UINT removeFlags, HWND hwnd = nullptr, UINT filterMin = 0, UINT filterMax = 0);
    // Waits at most `timeoutMs` virtual milliseconds for a message to be available.
    bool WaitForMessage(DWORD timeoutMs);

    // Drops queued messages addressed to a window that is being destroyed.
    void RemoveWindowMessages(HWND hwnd);
    // Key and mouse messages queued and not yet taken; any thread may ask.
    std::size_t QueuedInput() const;
    // True when a posted message or WM_QUIT waits: PeekMessage with PM_NOREMOVE and
    // no filter would answer TRUE without taking the queue's lock. False says only
    // that nothing is posted (a paint or a timer may still be due).
    bool HasPosted() const { return m_postedFlag.load(std::memory_order_acquire); }

    void SetHooks(Hooks hooks);
    bool HasHooks() const;
    // True once any hook is installed (a worker thread may have `synthesize` alone).
    bool HasAnyHooks() const;
    void End();
    bool Ended() const;

private:
    struct Filter;
    // *arrivals: the count of arrivals when the queue was looked at (for WaitForActivity).
    bool Take(MSG* msg, bool remove, const Filter& filter, RealTime* nextDue, std::uint64_t* arrivals);
    bool Enqueue(const MSG& m, bool front, bool coalesceMove);
    // Blocks until something arrived after the look that counted `seenArrivals`, the
    // deadline passes, or (for a timed wait) the clock's wait epoch moves on from
    // `seenEpoch` (read before the deadline was worked out).
    void WaitForActivity(RealTime deadline, std::uint64_t seenArrivals, std::uint64_t seenEpoch);
    // After a post, with the lock released: wakes the owner when it waits.
    // Under the lock: counts a new message or quit and says whether the owner,
    // waiting for one, is to be woken (with the hooks to wake it by).
    bool NoteArrival(std::shared_ptr<const Hooks>* hooks);
    void WakeOwner(const std::shared_ptr<const Hooks>& hooks);
    // Caller holds the lock. Written only when it changes: the owner reads it at
    // every message, and a poster's write would take its cache line away each time.
    void UpdatePostedFlag()
    {
        const bool posted = !m_posted.empty() || m_quitPending;
        if (m_postedFlag.load(std::memory_order_relaxed) != posted)
            m_postedFlag.store(posted, std::memory_order_release);
    }

    // Queued messages carry a number that rises from the front to the back (a message
    // put at the front gets one below all others), so the newest input message can
    // be found again by number instead of by a scan of the whole queue at every post.
    struct Entry {
        MSG msg;
        std::int64_t seq;
    };
    void Erased(const Entry& e);
    void FindNewestInput();

    const DWORD m_threadId;
    mutable std::mutex m_lock;
    std::condition_variable m_cv;
    std::deque<Entry> m_posted;
    std::int64_t m_backSeq = 0;
    std::int64_t m_frontSeq = 0;
    // Input (key and mouse) messages queued, and the number of the newest of them
    // in queue order (meaningless while m_inputCount is 0).
    std::size_t m_inputCount = 0;
    std::int64_t m_newestInput = 0;
    // Replaced as a whole, so a poster can call `wake` after letting go of the lock.
    std::shared_ptr<const Hooks> m_hooks;
    bool m_ended = false;
    // m_ended for readers outside the lock (a poster looking the queue up).
    std::atomic<bool> m_endedFlag{false};
    bool m_quitPending = false;
    int m_quitCode = 0;
    // Posts, front posts and quits so far: the owner waits only when none came
    // since it last looked, and a poster wakes it only while it waits (a wake is a
    // system call on the GUI thread).
    std::uint64_t m_arrivals = 0;
    bool m_ownerWaiting = false;
    std::atomic<bool> m_postedFlag{false};
};

// Called on the taking thread for every message that GetMessage, or PeekMessage
// with PM_REMOVE, takes off a queue (the window system keeps the thread's key
// state from the key messages taken, whoever consumes them afterwards, and
// hands a key meant for a window that can no longer take it to the window that
// has the keys now). The observer may change the message before the caller
// sees it. One observer for the process; NULL removes it.
void SetTakenMessageObserver(void (*observer)(MSG& msg));

// The calling thread's queue, created on first use (any thread gets an id).
ThreadQueue& CurrentQueue();
// The queue of a live thread, NULL for an unknown or ended thread.
std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId);
// The same for a post from the calling thread, without a reference count: valid
// until the calling thread's next call (it keeps the queue it answered alive).
ThreadQueue* QueueForPosting(DWORD threadId);
// Ends the calling thread's queue (the thread is ending).
void EndCurrentQueue();

// The last stylus position in screen coordinates, kept by the window system;
// every queued message carries it in MSG.pt. Starts at (0, 0).
void SetLastCursorPos(POINT pt);
POINT LastCursorPos();

} // namespace platform

// Win32 forms over the calling thread's queue.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Asked for several times for every message: the bound record is read in place.
inline DWORD GetCurrentThreadId()
{
    return platform::CurrentThreadRecord().Id();
}
DWORD GetMessagePos();
LONG GetMessageTime();
