// CWinThread: a thread with its own message queue, created from a run-time class
// (the acquisition thread) or around a worker function (the battery monitor).
//
// Lifecycle of a thread class:
//   1. AfxBeginThread(RUNTIME_CLASS(CSample), priority, 0, CREATE_SUSPENDED)
//      creates the object, the thread and its queue; m_nThreadID and m_hThread
//      are valid on return and PostThreadMessage already works.
//   2. The creator hands over what the thread needs, then ResumeThread().
//   3. On the new thread: InitInstance(); FALSE runs ExitInstance() and ends the
//      thread, TRUE runs Run(), which pumps the queue until WM_QUIT and then
//      returns ExitInstance().
//   4. When the thread ends its queue ends first (posting fails with
//      ERROR_INVALID_THREAD_ID), then, with m_bAutoDelete (the default), the
//      object deletes itself, then the thread handle is signalled.
// A worker-function thread runs the function instead of steps 3's calls.
//
// Message handling on the thread (MFC's order): PumpMessage takes a message,
// PreTranslateMessage gets it first; a thread message (hwnd NULL) goes through
// the message map (ON_THREAD_MESSAGE; a handler named in a base class's map
// that a subclass overrides as a virtual answers in the subclass), a window
// message through the window system's pre-translation walk; when nobody consumed
// it, the window system translates and dispatches it. CWinApp extends these.
//
// Threads are never joined; at process end they are left running (the process
// ends with _exit).
#pragma once

#include <memory>

#include "platform/base/CmdTarget.h"
#include "platform/threads/ThreadApi.h"
#include "platform/threads/ThreadQueue.h"

class CWnd;

using AFX_THREADPROC = UINT (*)(LPVOID parameter);

namespace platform
{
class ThreadRecord;
}

class CWinThread : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    CWinThread(AFX_THREADPROC threadProc, LPVOID parameter);
    ~CWinThread() override;

    // Creates the thread (suspended with CREATE_SUSPENDED). FALSE when it could
    // not be made or this object already has a thread.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
    DWORD ResumeThread();
    DWORD SuspendThread();
    int GetThreadPriority();
    BOOL SetThreadPriority(int nPriority);
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    operator HANDLE() const { return m_hThread; }

    // Overridables. The base InitInstance returns FALSE (a thread class that pumps
    // messages overrides it); ExitInstance returns the WM_QUIT exit code.
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PumpMessage();
    // Called while the queue is empty; TRUE asks for another call. The base wants
    // one call per burst of messages.
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    // Deletes the object when m_bAutoDelete is set; called as the thread ends.
    virtual void Delete();
    virtual CWnd* GetMainWnd();

    // Calls the message-map handler of a thread message; FALSE when there is none.
    BOOL DispatchThreadMessageEx(MSG* pMsg);

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
    CWnd* m_pMainWnd = nullptr;
    MSG m_msgCur{};
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;

private:
    DWORD ThreadMain();

    POINT m_ptCursorLast{};
    UINT m_nMsgLast = 0;
};

// Creates the object from its run-time class (which must derive from CWinThread
// and be DECLARE_DYNCREATE), then its thread; NULL when either fails.
CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
// The CWinThread object of the calling thread; NULL on a thread without one.
CWinThread* AfxGetThread();

namespace platform
{

// The window half of a thread's message handling, installed once by the window
// system; without it a window message reaching CWinThread's pump is dropped.
struct WindowMessageHooks {
    // The walk from msg->hwnd up to the main window calling each window's
    // PreTranslateMessage; TRUE when one consumed the message.
    BOOL (*preTranslate)(CWinThread* thread, MSG* msg) = nullptr;
    // TranslateMessage, then DispatchMessage.
    void (*dispatch)(MSG* msg) = nullptr;
};
void SetWindowMessageHooks(const WindowMessageHooks& hooks);

// Makes `thread` the calling thread's CWinThread (the application object, which
// runs on the thread that constructed it). NULL detaches.
void SetCurrentThreadObject(CWinThread* thread);

} // namespace platform
