/*
 * Implements CWinThread on the layer's thread records. CreateThread always starts a held thread
 * whose body, ThreadMain, binds the object to that thread's record, then runs either the worker
 * function or InitInstance, Run and ExitInstance. Afterwards it ends the queue, detaches the
 * object and lets Delete free it. Run alternates idle calls with pumping; PumpMessage hands each
 * message to PreTranslateMessage, which sends thread messages through the message map and window
 * messages through hooks the window system installs. AfxBeginThread creates the object, starts it
 * held, sets its priority, then resumes it unless the caller asked for suspension.
 */
#include "platform/threads/WinThread.h"

#include <atomic>

#include "platform/base/LastError.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/threads/ThreadRecord.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

namespace
{

// Read by every thread's pump. They stay null until SetWindowMessageHooks; until then no window
// message is dispatched.
std::atomic<BOOL (*)(CWinThread*, MSG*)> g_preTranslate{nullptr};
std::atomic<void (*)(MSG*)> g_dispatch{nullptr};

bool IsRealHandle(HANDLE h)
{
    // Neither the pseudo-handle nor INVALID_HANDLE_VALUE belongs to the object, so neither is
    // closed.
    return h && h != GetCurrentThread() && h != INVALID_HANDLE_VALUE;
}

} // namespace

namespace platform
{

void SetWindowMessageHooks(const WindowMessageHooks& hooks)
{
    g_preTranslate.store(hooks.preTranslate);
    g_dispatch.store(hooks.dispatch);
}

void SetCurrentThreadObject(CWinThread* thread)
{
    CurrentThreadRecord().SetObject(thread);
}

} // namespace platform

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC threadProc, LPVOID parameter)
    : m_pfnThreadProc(threadProc), m_pThreadParams(parameter)
{
}

CWinThread::~CWinThread()
{
    if (IsRealHandle(m_hThread)) ::CloseHandle(m_hThread);
    // If this is still the calling thread's object, detaching it keeps AfxGetThread from returning
    // a destroyed object.
    if (AfxGetThread() == this) platform::SetCurrentThreadObject(nullptr);
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES)
{
    if (m_hThread) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Always start held: the members below must be set before the thread looks at them.
    DWORD id = 0;
    HANDLE h =
        platform::StartThread([this] { return ThreadMain(); }, nStackSize, dwCreateFlags | CREATE_SUSPENDED, &id);
    if (!h) return FALSE;
    m_hThread = h;
    m_nThreadID = id;
    // The thread is resumed only here, after m_hThread and m_nThreadID are set; with
    // CREATE_SUSPENDED the caller resumes it.
    if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(h);
    return TRUE;
}

DWORD CWinThread::ThreadMain()
{
    platform::SetCurrentThreadObject(this);
    int result;
    if (m_pfnThreadProc) {
        result = static_cast<int>(m_pfnThreadProc(m_pThreadParams));
    } else if (!InitInstance()) {
        result = ExitInstance();
    } else {
        result = Run();
    }
    // The queue must not take posts for an object that is about to go.
    platform::EndCurrentQueue();
    // Detaching before Delete means AfxGetThread on this thread never yields the object once it
    // may be freed.
    platform::SetCurrentThreadObject(nullptr);
    // Delete may free this object, so only the local result is used after it.
    Delete();
    return static_cast<DWORD>(result);
}

DWORD CWinThread::ResumeThread()
{
    return ::ResumeThread(m_hThread);
}

DWORD CWinThread::SuspendThread()
{
    return ::SuspendThread(m_hThread);
}

int CWinThread::GetThreadPriority()
{
    return ::GetThreadPriority(m_hThread);
}

BOOL CWinThread::SetThreadPriority(int nPriority)
{
    return ::SetThreadPriority(m_hThread, nPriority);
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
}

BOOL CWinThread::InitInstance()
{
    return FALSE;
}

int CWinThread::ExitInstance()
{
    // m_msgCur holds the last message fetched; once GetMessage has returned FALSE for WM_QUIT, its
    // wParam is the quit code.
    return static_cast<int>(m_msgCur.wParam);
}

int CWinThread::Run()
{
    bool idle = true;
    LONG idleCount = 0;
    // What is posted is looked at without the queue's lock; only an empty queue
    // asks PeekMessage (paints, timers, the GUI thread's outside events).
    platform::ThreadQueue& queue = platform::CurrentQueue();
    auto messageWaits = [&] { return queue.HasPosted() || ::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE); };
    for (;;) {
        // OnIdle gets counts 0, 1, 2 and so on until it returns FALSE or a message waits.
        while (idle && !messageWaits()) {
            if (!OnIdle(idleCount++)) idle = false;
        }
        // The loop drains every waiting message; any message IsIdleMessage accepts re-arms idle
        // processing from count 0.
        do {
            // GetMessage gives FALSE only for WM_QUIT, which ends the loop with ExitInstance's
            // result.
            if (!PumpMessage()) return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                idle = true;
                idleCount = 0;
            }
        } while (messageWaits());
    }
}

BOOL CWinThread::PumpMessage()
{
    if (!::GetMessage(&m_msgCur, nullptr, 0, 0)) return FALSE;
    // A consumed message or a thread message (hwnd NULL) is never dispatched.
    if (!PreTranslateMessage(&m_msgCur) && m_msgCur.hwnd) {
        if (auto dispatch = g_dispatch.load()) dispatch(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    // A thread message with no map entry still goes through the window walk.
    if (!pMsg->hwnd && DispatchThreadMessageEx(pMsg)) return TRUE;
    if (auto walk = g_preTranslate.load()) return walk(this, pMsg);
    return FALSE;
}

BOOL CWinThread::DispatchThreadMessageEx(MSG* pMsg)
{
    LRESULT result = 0;
    return DispatchMapEntry(pMsg->message, pMsg->wParam, pMsg->lParam, &result);
}

BOOL CWinThread::OnIdle(LONG lCount)
{
    // Run never passes a negative count, so the base returns FALSE on its first call.
    return lCount < 0;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
    // A mouse move that did not move, and paints, do not restart idle processing;
    // otherwise an idle handler that repaints would keep itself running.
    if (pMsg->message == WM_MOUSEMOVE) {
        // Example: two WM_MOUSEMOVE messages at (10,20) in a row make the second return FALSE. A
        // WM_PAINT between them sets m_nMsgLast, so the second counts again.
        if (pMsg->pt.x == m_ptCursorLast.x && pMsg->pt.y == m_ptCursorLast.y && pMsg->message == m_nMsgLast)
            return FALSE;
        m_ptCursorLast = pMsg->pt;
        m_nMsgLast = pMsg->message;
        return TRUE;
    }
    m_nMsgLast = pMsg->message;
    return pMsg->message != WM_PAINT;
}

void CWinThread::Delete()
{
    if (m_bAutoDelete) delete this;
}

CWnd* CWinThread::GetMainWnd()
{
    return m_pMainWnd;
}

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // The class is checked before CreateObject, so a class of another kind is never constructed.
    if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CObject* object = pThreadClass->CreateObject();
    auto* thread = dynamic_cast<CWinThread*>(object);
    if (!thread) {
        delete object;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The thread is started held so the priority below is set before it runs any code.
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        // Delete may change the last error, so it is saved first.
        DWORD error = GetLastError();
        thread->Delete();
        SetLastError(error);
        return nullptr;
    }
    thread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
    return thread;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pfnThreadProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* thread = new CWinThread(pfnThreadProc, pParam);
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        DWORD error = GetLastError();
        thread->Delete();
        SetLastError(error);
        return nullptr;
    }
    thread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
    return thread;
}

CWinThread* AfxGetThread()
{
    // NULL while global objects are destroyed after the main thread's record.
    platform::ThreadRecord* record = platform::CurrentThreadRecordIfBound();
    return record ? record->Object() : nullptr;
}
