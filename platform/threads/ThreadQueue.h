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
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/base/Win32Types.h"

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

namespace platform {

class ThreadQueue {
public:
    using RealTime = std::chrono::steady_clock::time_point;

    // Installed by the window system on its GUI thread; a worker thread has none
    // and waits on a condition variable.
    struct Hooks {
        // Waits for outside events (the Qt event loop) until `wake` is called or the
        // real-time deadline passes, processing them; processing may post here.
        std::function<void(RealTime deadline)> wait;
        // Wakes a thread blocked in `wait`; callable from any thread.
        std::function<void()> wake;
        // Makes a WM_PAINT or WM_TIMER when one is due and nothing is posted.
        // Returns false when none is due; sets *nextDue to the real time at which
        // the next timer falls due (max() when none).
        std::function<bool(MSG* msg, bool remove, RealTime* nextDue)> synthesize;
    };

    explicit ThreadQueue(DWORD threadId);
    DWORD ThreadId() const { return m_threadId; }

    // Queues a message; never blocks. Sets MSG.time (GetTickCount) and MSG.pt
    // (the stylus position now). FALSE when the queue has ended.
    bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Queues WM_QUIT with the exit code; Get() then returns false.
    void PostQuit(int exitCode);

    // GetMessage: waits for the next message; false for WM_QUIT.
    bool Get(MSG* msg);
    // PeekMessage: PM_REMOVE or PM_NOREMOVE; never waits (the GUI thread's hook
    // still gets a chance to process pending outside events).
    bool Peek(MSG* msg, UINT removeFlags);
    // Waits at most `timeoutMs` virtual milliseconds for a message to be available.
    bool WaitForMessage(DWORD timeoutMs);

    // Drops queued messages addressed to a window that is being destroyed.
    void RemoveWindowMessages(HWND hwnd);

    void SetHooks(Hooks hooks);
    bool HasHooks() const;
    void End();
    bool Ended() const;

private:
    bool TakeLocked(MSG* msg, bool remove, RealTime* nextDue);

    const DWORD m_threadId;
    mutable std::mutex m_lock;
    std::condition_variable m_cv;
    std::deque<MSG> m_posted;
    Hooks m_hooks;
    bool m_ended = false;
    bool m_quitPending = false;
    int m_quitCode = 0;
};

// The calling thread's queue, created on first use (any thread gets an id).
ThreadQueue& CurrentQueue();
// The queue of a live thread, NULL for an unknown or ended thread.
std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId);
// Ends the calling thread's queue (the thread is ending).
void EndCurrentQueue();

// The last stylus position in screen coordinates, kept by the window system;
// every queued message carries it in MSG.pt. Starts at (0, 0).
void SetLastCursorPos(POINT pt);
POINT LastCursorPos();

}  // namespace platform

// Win32 forms over the calling thread's queue.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
DWORD GetCurrentThreadId();
DWORD GetMessagePos();
LONG GetMessageTime();
