#include "platform/ui/MessagePump.h"

#include <atomic>

#include "platform/base/LastError.h"
#include "platform/base/VirtualClock.h"
#include "platform/resources/ModuleState.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/threads/WinThread.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/Wnd.h"

using platform::ui::Window;
using platform::ui::WindowManager;

namespace platform::ui
{
namespace
{

std::atomic<void (*)()> g_observer{nullptr};

char16_t CharOf(WPARAM vk, bool shift)
{
    if (vk >= 'A' && vk <= 'Z') return static_cast<char16_t>(shift ? vk : vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9') return shift ? u")!@#$%^&*("[vk - '0'] : static_cast<char16_t>(vk);
    switch (vk) {
    case VK_SPACE:
        return u' ';
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    case VK_RETURN:
        return 13;
    case VK_ESCAPE:
        return 27;
    case VK_OEM_MINUS:
        return shift ? u'_' : u'-';
    case VK_OEM_PERIOD:
        return shift ? u'>' : u'.';
    case VK_ADD:
        return u'+';
    case VK_SUBTRACT:
        return u'-';
    case VK_DECIMAL:
        return u'.';
    default:
        return 0;
    }
}

} // namespace

LRESULT CallWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = WindowManager::Get().Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (w->permanent) {
        // A program's window updated inside a library's loop (the battery
        // indicator under the file browser) loads the program's resources.
        AFX_MANAGE_STATE(w->moduleState ? w->moduleState : AfxGetModuleState());
        return w->permanent->WindowProc(message, wParam, lParam);
    }
    return w->classProc ? w->classProc(hwnd, message, wParam, lParam) : ::DefWindowProc(hwnd, message, wParam, lParam);
}

void DispatchPaint(HWND hwnd)
{
    auto& wm = WindowManager::Get();
    Window* w = wm.Find(hwnd);
    if (!w || w->destroying) return;
    wm.PrepareSurface(w);
    if (!w->update.isEmpty()) CallWindow(hwnd, WM_PAINT, 0, 0);
    if ((w = wm.Find(hwnd))) {
        // A handler that did not paint still counts as painted, or the paint
        // would come back for ever.
        w->update = QRegion();
        w->erase = false;
    }
    // The frame and the paint drew into the window's own surface only.
    WindowPixelsChanged(hwnd);
}

namespace
{

// Whether anything was painted.
bool PaintTree(HWND hwnd, bool descendants)
{
    auto& wm = WindowManager::Get();
    Window* w = wm.Find(hwnd);
    if (!w || !wm.IsVisible(*w)) return false;
    bool painted = false;
    if (!w->update.isEmpty() || w->frameDirty) {
        DispatchPaint(hwnd);
        painted = true;
    }
    if (descendants) {
        w = wm.Find(hwnd);
        if (!w) return painted;
        std::vector<HWND> children = w->children;
        for (HWND c : children)
            painted = PaintTree(c, true) || painted;
    }
    return painted;
}

} // namespace

void PaintNow(HWND hwnd, bool descendants)
{
    // A window with nothing to paint (one not shown yet, as while a dialog
    // initialises) changes nothing on the screen: the screen is not composed
    // and shown again for it. A window shown and painted before is still saved.
    if (PaintTree(hwnd, descendants))
        PaintNowDone();
    else
        TakePendingScreenshotsOfPainted();
}

BOOL WalkPreTranslateTree(HWND mainWnd, MSG* msg)
{
    auto& wm = WindowManager::Get();
    HWND target = msg->hwnd;
    if (!target) return FALSE;
    Window* w = wm.Find(target);
    if (!w) return FALSE;
    // Looked up once for each window of the chain (and again after its
    // pre-translation, which may have changed or destroyed it).
    HWND targetTop = (w->style & WS_CHILD) ? wm.TopLevelOf(target) : target;
    for (HWND h = target; h && (w = wm.Find(h));) {
        CWnd* wnd = w->permanent;
        if (wnd && wnd->PreTranslateMessage(msg)) return TRUE;
        if (h == mainWnd) break;
        if (!mainWnd && h == targetTop) break;
        w = wm.Find(h);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            break;
        }
        h = (w->style & WS_CHILD) ? w->parent : w->owner;
    }
    if (mainWnd && IsWindow(mainWnd) && IsWindow(target)) {
        CWnd* targetWnd = CWnd::FromHandle(target);
        CWnd* top = targetWnd ? targetWnd->GetTopLevelParent() : nullptr;
        if (!top || top->GetSafeHwnd() != mainWnd) {
            CWnd* main = CWnd::FromHandlePermanent(mainWnd);
            if (main) return main->PreTranslateMessage(msg);
        }
    }
    return FALSE;
}

namespace
{

BOOL ThreadWalk(CWinThread* thread, MSG* msg)
{
    CWnd* main = thread ? thread->GetMainWnd() : nullptr;
    return WalkPreTranslateTree(main ? main->GetSafeHwnd() : nullptr, msg);
}

void ThreadDispatch(MSG* msg)
{
    ::TranslateMessage(msg);
    ::DispatchMessage(msg);
    NotifyDispatched();
    ProcessOutsideEventsIfDue();
}

} // namespace

void InstallMessageHooks()
{
    static bool done = [] {
        // The key state follows the key messages as they are taken, before any
        // pre-translation can consume one; a key goes to a window that takes it,
        // and a tap only to one that takes it still.
        SetTakenMessageObserver([](MSG& msg) {
            TakeKeyMessage(msg);
            TakeStylusMessage(msg);
        });
        WindowMessageHooks hooks;
        hooks.preTranslate = &ThreadWalk;
        hooks.dispatch = &ThreadDispatch;
        SetWindowMessageHooks(hooks);
        return true;
    }();
    (void)done;
}

void SetDispatchObserver(void (*observer)())
{
    g_observer.store(observer);
}

void NotifyDispatched()
{
    if (auto o = g_observer.load()) o();
}

} // namespace platform::ui

CWinThread* AfxGetLoopThread()
{
    if (GetCurrentThreadId() == platform::ui::GuiThreadId()) {
        // On the UI thread the loop belongs to the module whose state is current:
        // inside a library export that is the library's application object.
        if (CWinApp* app = AfxGetModuleState()->m_pCurrentWinApp) return app;
        if (CWinApp* app = AfxGetApp()) return app;
    }
    return AfxGetThread();
}

BOOL AfxPreTranslateMessage(MSG* msg)
{
    if (CWinThread* thread = AfxGetLoopThread()) return thread->PreTranslateMessage(msg);
    return platform::ui::WalkPreTranslateTree(nullptr, msg);
}

BOOL AfxPumpMessage()
{
    MSG msg{};
    if (!::GetMessage(&msg, nullptr, 0, 0)) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return FALSE;
    }
    if (CWinThread* thread = AfxGetLoopThread()) thread->m_msgCur = msg;
    if (!AfxPreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    platform::ui::NotifyDispatched();
    platform::ui::ProcessOutsideEventsIfDue();
    return TRUE;
}

// ---- Win32 message calls ------------------------------------------------------------------

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD owner = WindowManager::Get().OwnerThread(hwnd);
    if (!owner) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (owner == GetCurrentThreadId()) return platform::ui::CallWindow(hwnd, message, wParam, lParam);
    // Another thread's window: its thread handles the message while it waits for
    // messages, and this thread blocks until it has.
    LRESULT result = 0;
    if (owner != platform::ui::GuiThreadId() ||
        !platform::ui::RunOnGuiThread([&] { result = platform::ui::CallWindow(hwnd, message, wParam, lParam); })) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return result;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd) return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam);
    DWORD owner = WindowManager::Get().OwnerThread(hwnd);
    platform::ThreadQueue* queue = owner ? platform::QueueForPosting(owner) : nullptr;
    if (!queue || !queue->Post(hwnd, message, wParam, lParam)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg || !msg->hwnd) return 0;
    DWORD owner = WindowManager::Get().OwnerThread(msg->hwnd);
    if (owner != GetCurrentThreadId()) return 0;
    if (msg->message == WM_PAINT) {
        platform::ui::DispatchPaint(msg->hwnd);
        return 0;
    }
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam,
                                                 static_cast<DWORD>(platform::clock::TickMs()));
        return 0;
    }
    return platform::ui::CallWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    char16_t ch = platform::ui::CharOf(msg->wParam, shift);
    if (!ch) return FALSE;
    // The character is the next message taken, ahead of input queued after its
    // key-down, as on the device.
    std::shared_ptr<platform::ThreadQueue> queue;
    if (!msg->hwnd)
        queue = platform::FindQueue(GetCurrentThreadId());
    else if (DWORD owner = WindowManager::Get().OwnerThread(msg->hwnd))
        queue = platform::FindQueue(owner);
    if (!queue || !queue->PostFront(msg->hwnd, WM_CHAR, ch, msg->lParam)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}
