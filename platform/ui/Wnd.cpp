// CWnd itself: the handle map, creation and destruction, message routing, data exchange and the default handlers.
#include "platform/ui/Wnd.h"

#include "platform/base/LastError.h"
#include "platform/gdi/Gdi.h"
#include "platform/resources/ModuleState.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessagePump.h"
#include "platform/ui/UiGdiBridge.h"
#include "platform/ui/UiMetrics.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowInternals.h"

using platform::ui::SafeHandle;
using platform::ui::Window;
using platform::ui::WindowManager;

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

const CWnd CWnd::wndTop(HWND_TOP);
// Each marker holds only a handle constant; SetWindowPos passes it on through SafeHandle like any
// other insert-after window.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

namespace platform::ui
{

// Per-thread slot naming the object whose window CreateEx is creating. It is set just before
// CreateWindowEx and cleared right after, and thread_local keeps creations on different threads
// apart. It returns a reference so callers can assign to it.
CWnd*& CreatingWnd()
{
    thread_local CWnd* creating = nullptr;
    return creating;
}

// Links both ways: the record names wnd as permanent and keeps the module state in effect now, and
// wnd takes the record's handle. It does not check for an existing permanent object; Attach does
// that before calling.
void AttachPermanent(Window* w, CWnd* wnd)
{
    w->permanent = wnd;
    w->moduleState = AfxGetModuleState();
    wnd->m_hWnd = w->hwnd;
}

CWnd* WndFromHandle(HWND hwnd)
{
    return CWnd::FromHandle(hwnd);
}

// Lets an optional CWnd* be passed on as a handle: a null object gives a null handle.
HWND SafeHandle(const CWnd* wnd)
{
    return wnd ? wnd->m_hWnd : nullptr;
}

} // namespace platform::ui

CWnd::CWnd() = default;

CWnd::CWnd(HWND hwnd) : m_hWnd(hwnd) {}

// Only the permanent object destroys its window; a wrapper or a marker only clears its handle.
// DestroyWindow is skipped on another thread or while destruction is already under way, so
// deleting the object during its own teardown does not start a second destroy.
CWnd::~CWnd()
{
    Window* w = WindowManager::Get().Find(m_hWnd);
    if (w && w->permanent == this) {
        // The object goes first: its window cannot outlive it.
        if (w->threadId == GetCurrentThreadId() && !w->destroying) {
            ::DestroyWindow(m_hWnd);
        }
        // The record is looked up again rather than reusing the earlier pointer, because
        // WM_NCDESTROY in WindowProc may already have cleared the link during DestroyWindow.
        if ((w = WindowManager::Get().Find(m_hWnd)) && w->permanent == this) w->permanent = nullptr;
    }
    m_hWnd = nullptr;
}

HWND CWnd::GetSafeHwnd() const
{
    return SafeHandle(this);
}

BOOL CWnd::IsWindow() const
{
    return ::IsWindow(m_hWnd);
}

// Never makes a wrapper, so null means the window is unknown or has no permanent object.
CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    Window* w = WindowManager::Get().Find(hwnd);
    return w ? w->permanent : nullptr;
}

// The permanent object wins over any wrapper made earlier.
CWnd* CWnd::FromHandle(HWND hwnd)
{
    Window* w = WindowManager::Get().Find(hwnd);
    if (!w) return nullptr;
    if (w->permanent) return w->permanent;
    // The wrapper is made once, from the window class's name, and cached in the record, so
    // repeated calls return the same pointer.
    if (!w->temporary) {
        w->temporary = platform::ui::MakeWrapper(w->cls->name);
        w->temporary->m_hWnd = hwnd;
    }
    return w->temporary;
}

// Fails when the handle is unknown, already has a permanent object, or this object already holds a
// handle, so one object maps to at most one window and the reverse.
BOOL CWnd::Attach(HWND hwnd)
{
    Window* w = WindowManager::Get().Find(hwnd);
    if (!w || w->permanent || m_hWnd) return FALSE;
    platform::ui::AttachPermanent(w, this);
    return TRUE;
}

// The link is cleared only if it points here, so detaching a stale object leaves another object's
// link alone. The window survives and its handle goes to the caller.
HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    Window* w = WindowManager::Get().Find(h);
    if (w && w->permanent == this) w->permanent = nullptr;
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    // PreSubclassWindow runs only after a successful Attach, when m_hWnd is already set.
    if (!Attach(hwnd)) return FALSE;
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    // A null parent gives a null parent handle; a missing item returns FALSE without touching this
    // object.
    HWND item = ::GetDlgItem(SafeHandle(parent), static_cast<int>(id));
    return item ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    return Detach();
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*)
{
    // WS_CHILD is added to whatever style is given, the extended style is 0, and the context
    // argument is ignored.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // The rectangle becomes origin and size: {10,20,110,70} gives x 10, y 20, width 100, height
    // 50. The control ID travels in the menu-handle slot.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, SafeHandle(pParentWnd),
                    reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    // A CWnd holds one window; creating again while a handle is set fails with
    // ERROR_INVALID_PARAMETER and leaves the existing window alone.
    if (m_hWnd) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Fields follow CREATESTRUCT's declaration order, so height comes before width and y before x;
    // PreCreateWindow may change any of them before use.
    CREATESTRUCT cs{lpParam, AfxGetInstanceHandle(),     nIDorHMenu,     hWndParent,    nHeight,  nWidth, y,
                    x,       static_cast<LONG>(dwStyle), lpszWindowName, lpszClassName, dwExStyle};
    // A refused creation still calls PostNcDestroy, so a self-deleting class may already be gone
    // when FALSE returns.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // Set only around the call and cleared whether or not the creation succeeded.
    platform::ui::CreatingWnd() = this;
    HWND h = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx,
                              cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    platform::ui::CreatingWnd() = nullptr;
    if (!h) {
        // A failed creation ends like a refused one: no handle, and PostNcDestroy runs.
        m_hWnd = nullptr;
        PostNcDestroy();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    // The object's own cleanup happens when WM_NCDESTROY reaches WindowProc, not here.
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // The default class is used only when none was given; returning FALSE would cancel the
    // creation in CreateEx.
    if (!cs.lpszClass) cs.lpszClass = u"AfxWnd";
    return TRUE;
}

void CWnd::PreSubclassWindow() {}

void CWnd::PostNcDestroy() {}

// ---- Messages -------------------------------------------------------------------------------------

namespace
{

// The message being handled on this thread (Default() passes it on); a handler
// may delete its own object, so nothing of the object is touched afterwards.
thread_local MSG t_lastSent{};

} // namespace

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The previous message is saved and restored so that a message sent while this one is handled
    // does not leave Default() replaying the wrong one.
    MSG saved = t_lastSent;
    t_lastSent = MSG{m_hWnd, message, wParam, lParam, 0, {0, 0}};
    LRESULT result = 0;
    // The handle is copied before dispatch, since a handler may detach the object and clear
    // m_hWnd.
    HWND self = m_hWnd;
    // The message map decides first; anything it does not claim goes to the class behaviour.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    // On the last message the object is unlinked only if it is still the permanent one.
    if (message == WM_NCDESTROY) {
        Window* w = WindowManager::Get().Find(self);
        if (w && w->permanent == this) {
            w->permanent = nullptr;
            m_hWnd = nullptr;
            // The application ends with its main window.
            if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
                app->m_pMainWnd = nullptr;
                ::PostQuitMessage(0);
            }
            // Restored before PostNcDestroy, because the object may delete itself there and
            // nothing of it is read afterwards.
            t_lastSent = saved;
            // Last: a class that deletes itself does it here.
            PostNcDestroy();
            return result;
        }
    }
    t_lastSent = saved;
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = WindowManager::Get().Find(m_hWnd);
    // Unknown handles answer 0; a recorded class procedure takes precedence over the system
    // default.
    if (!w) return 0;
    return w->classProc ? w->classProc(m_hWnd, message, wParam, lParam)
                        : ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Replays the message WindowProc is handling on this thread with its own parameters; outside
    // WindowProc it replays whatever t_lastSent last held.
    return DefWindowProc(t_lastSent.message, t_lastSent.wParam, t_lastSent.lParam);
}

const MSG* CWnd::GetCurrentMessage()
{
    // Filled when asked for: where the stylus was and when, for the message the
    // thread took last.
    DWORD pos = ::GetMessagePos();
    t_lastSent.pt = POINT{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
    t_lastSent.time = static_cast<DWORD>(::GetMessageTime());
    // The pointer is to thread-local storage, overwritten by the next message WindowProc handles
    // on this thread.
    return &t_lastSent;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // TRUE means handled and only then is *pResult written; FALSE sends WindowProc on to
    // DefWindowProc.
    LRESULT result = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        // A handled command answers 1.
        result = 1;
    } else if (message == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        // A null notification header counts as unhandled, which also keeps OnNotify from reading
        // it.
        if (!hdr || !OnNotify(wParam, lParam, &result)) return FALSE;
    } else {
        // Every control-colour message, from the message-box one to the static one, shares the
        // single WM_CTLCOLOR map entry; the thunk still gets the real message.
        bool ctlColor = message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
        const AFX_MSGMAP_ENTRY* e = FindMessageEntry(ctlColor ? WM_CTLCOLOR : message, 0, 0);
        if (e) {
            result = e->pfnThunk(this, message, wParam, lParam, e);
        } else if (message == WM_DRAWITEM || message == WM_MEASUREITEM) {
            // Unhandled by the parent: the control draws itself (owner-drawn buttons).
            HWND item = nullptr;
            if (message == WM_DRAWITEM)
                item = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem;
            else
                item = ::GetDlgItem(m_hWnd, static_cast<int>(wParam));
            // Only a permanent child object can draw itself; a control with a wrapper or none
            // falls through to the default.
            CWnd* child = FromHandlePermanent(item);
            if (!child || !child->OnChildNotify(message, wParam, lParam, &result)) return FALSE;
            // The answer becomes TRUE whatever the child wrote.
            result = TRUE;
        } else {
            return FALSE;
        }
    }
    if (pResult) *pResult = result;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // For wParam made as MAKEWPARAM(1001, 1) the ID is 1001 and the code 1.
    UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    // The control's own object gets the first chance; a declined or handle-less command goes to
    // this window's map.
    if (control) {
        CWnd* child = FromHandlePermanent(control);
        LRESULT r = 0;
        if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void*, void*)
{
    // Message, code and ID must all match, so an entry for ID 1001 with code 0 does not catch code
    // 1. The thunk gets an lParam of 0.
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, static_cast<WORD>(nCode), nID);
    if (!e) return FALSE;
    e->pfnThunk(this, WM_COMMAND, MAKEWPARAM(nID, nCode), 0, e);
    return TRUE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom));
    if (!e) return FALSE;
    *pResult = 0;
    // The result pointer travels in wParam so the handler can write its answer; it is zeroed
    // first, so a handler that writes nothing answers 0.
    e->pfnThunk(this, WM_NOTIFY, reinterpret_cast<WPARAM>(pResult), lParam, e);
    return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    // The base class claims nothing, so a child declines and the parent keeps the message.
    return FALSE;
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    // Only a permanent child is asked, and it gets the message now being handled on this thread,
    // not one of its own.
    CWnd* child = FromHandlePermanent(hWndChild);
    if (!child) return FALSE;
    const MSG* m = child->GetCurrentMessage();
    return child->OnChildNotify(m->message, m->wParam, m->lParam, pResult);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    // The base class filters nothing, so every message is dispatched normally.
    return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep)
{
    Window* w = WindowManager::Get().Find(m_hWnd);
    if (!w) return;
    // The child list is copied first, so a handler that creates or destroys children does not
    // disturb the loop.
    std::vector<HWND> children = w->children;
    for (HWND c : children) {
        ::SendMessage(c, message, wParam, lParam);
        // FromHandle makes a wrapper for a child without an object, so the walk reaches the whole
        // subtree.
        if (bDeep)
            if (CWnd* child = FromHandle(c)) child->SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}

// ---- Dialog-ish -----------------------------------------------------------------------------------

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    // A null caption falls back to the application's name.
    if (!lpszCaption) lpszCaption = AfxGetAppName();
    return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    // A CDataExchange::Failure from any exchange step stops the rest and yields FALSE; other
    // exceptions pass through.
    try {
        DoDataExchange(&dx);
    } catch (const CDataExchange::Failure&) {
        return FALSE;
    }
    return TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::ExecuteDlgInit(LPCTSTR)
{
    // Does nothing and reports success for any resource name.
    return TRUE;
}

// ---- Default handlers: the window's class does what it does -------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT)
{
    // The class behaviour's answer decides; for WM_CREATE, -1 cancels the creation.
    return static_cast<int>(Default());
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnNcDestroy()
{
    Default();
}
void CWnd::OnPaint()
{
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT)
{
    return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*)
{
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*)
{
    Default();
}
void CWnd::OnContextMenu(CWnd*, CPoint)
{
    Default();
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // The item's permanent object may draw it, with wParam passed as 0; otherwise the class
    // default handles the message.
    CWnd* child = FromHandlePermanent(lpDrawItemStruct->hwndItem);
    LRESULT r = 0;
    if (!child || !child->OnChildNotify(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(lpDrawItemStruct), &r)) Default();
}
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT)
{
    Default();
}
void CWnd::OnClose()
{
    Default();
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnMove(int, int)
{
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnEnable(BOOL)
{
    Default();
}
UINT CWnd::OnGetDlgCode()
{
    return static_cast<UINT>(Default());
}

CWnd* AfxGetMainWnd()
{
    CWinThread* thread = AfxGetLoopThread();
    // Null when no thread runs the message loop.
    return thread ? thread->GetMainWnd() : nullptr;
}
