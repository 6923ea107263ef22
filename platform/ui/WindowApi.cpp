// The window functions of creation and destruction, the window tree, texts, timers,
// and odds and ends; the rest are in WindowState.cpp and WindowPainting.cpp.
#include "platform/ui/WindowApi.h"

#include <algorithm>

#include "platform/base/BenchSettings.h"
#include "platform/base/LastError.h"
#include "platform/base/VirtualClock.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/UiMetrics.h"
#include "platform/ui/WindowApiInternals.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/Wnd.h"

using platform::ui::OwnWindow;
using platform::ui::SendSize;
using platform::ui::Window;
using platform::ui::WindowManager;
using platform::ui::WM;

namespace platform::ui
{

Window* OwnWindow(HWND hwnd)
{
    Window* w = WM().Find(hwnd);
    if (!w || w->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return w;
}

void SendSize(Window* w)
{
    QRect c = WM().ClientInWindow(*w);
    HWND h = w->hwnd;
    platform::ui::CallWindow(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width(), c.height()));
}

} // namespace platform::ui

namespace
{

void DestroyTree(HWND hwnd);

} // namespace

// ---- Creation and destruction ---------------------------------------------------------

HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    CWnd* hook = platform::ui::CreatingWnd();
    platform::ui::CreatingWnd() = nullptr;
    platform::ui::RegisterBuiltinClasses();
    const platform::ui::WindowClass* cls = platform::ui::FindClass(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window* parentWindow = nullptr;
    if (parent) {
        parentWindow = OwnWindow(parent);
        if (!parentWindow) return nullptr;
    }
    if ((style & WS_CHILD) && !parentWindow) {
        SetLastError(ERROR_NOT_CHILD_WINDOW);
        return nullptr;
    }
    platform::ui::EnableWorkerWindowTimers();
    auto w = std::make_unique<Window>();
    w->threadId = GetCurrentThreadId();
    w->cls = cls;
    w->classProc = cls->proc;
    w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    w->exStyle = exStyle;
    w->text = windowName ? std::u16string(windowName) : std::u16string();
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(menuOrId));
    } else {
        // A pop-up's owner is always a top-level window.
        w->owner = parent ? WM().TopLevelOf(parent) : nullptr;
    }
    w->rect = CRect(x, y, x + std::max(0, width), y + std::max(0, height));
    if (!(style & WS_CHILD)) w->rect = platform::ui::KeptOnScreen(w->rect, platform::ui::ScreenSize());
    w->font = nullptr;
    Window* raw = w.get();
    HWND hwnd = WM().Add(std::move(w));
    WM().Link(raw);
    if (hook) platform::ui::AttachPermanent(raw, hook);

    CREATESTRUCT cs{param,      instance,  menuOrId, parent, height, width, y, x, static_cast<LONG>(style),
                    windowName, className, exStyle};
    if (!platform::ui::CallWindow(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) && IsWindow(hwnd)) {
        // FALSE from WM_NCCREATE means creation failed; the default answers TRUE.
    }
    if (!IsWindow(hwnd) || platform::ui::CallWindow(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!IsWindow(hwnd)) return nullptr;
    Window* again = WM().Find(hwnd);
    SendSize(again);
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

namespace
{

void SendDestroy(HWND hwnd)
{
    platform::ui::CallWindow(hwnd, WM_DESTROY, 0, 0);
    Window* w = WM().Find(hwnd);
    if (!w) return;
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        if (WM().Find(c)) {
            WM().Find(c)->destroying = true;
            SendDestroy(c);
        }
}

void FinishDestroy(HWND hwnd)
{
    Window* w = WM().Find(hwnd);
    if (!w) return;
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        FinishDestroy(c);
    platform::ui::CallWindow(hwnd, WM_NCDESTROY, 0, 0);
    w = WM().Find(hwnd);
    if (!w) return;
    w->timers.clear();
    if (auto queue = platform::FindQueue(w->threadId)) queue->RemoveWindowMessages(hwnd);
    WM().Unlink(w);
    delete w->temporary;
    w->temporary = nullptr;
    WM().Remove(hwnd);
}

void DestroyTree(HWND hwnd)
{
    Window* w = WM().Find(hwnd);
    if (!w) return;
    // Windows it owns go first, as on the device.
    for (HWND h : WM().OwnedBy(hwnd)) {
        Window* o = WM().Find(h);
        if (o && o->owner == hwnd && !o->destroying) DestroyWindow(h);
    }
    w = WM().Find(hwnd);
    if (!w) return;
    bool wasVisible = WM().IsVisible(*w);
    if (wasVisible) platform::ui::WindowLeaving(hwnd);
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    HWND focus = WM().focus;
    if (focus == hwnd || WM().IsDescendant(hwnd, focus)) WM().focus = nullptr;
    if (WM().capture == hwnd || WM().IsDescendant(hwnd, WM().capture)) WM().capture = nullptr;
    SendDestroy(hwnd);
    FinishDestroy(hwnd);
    if (wasVisible) platform::ui::ScreenChanged();
}

} // namespace

BOOL DestroyWindow(HWND hwnd)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    w->destroying = true;
    HWND active = WM().active;
    // The keys go on to a window that stays, as when the window is hidden.
    const HWND focus = WM().focus;
    const bool hadFocus = focus && (focus == hwnd || WM().IsDescendant(hwnd, focus));
    const bool child = (w->style & WS_CHILD) != 0;
    const HWND next = child ? w->parent : w->owner;
    DestroyTree(hwnd);
    if (active == hwnd) {
        // Activation goes back to the topmost visible top-level window left.
        auto tree = WM().LockTree();
        for (HWND top : WM().TopLevel()) {
            Window* t = WM().Find(top);
            if (t && (t->style & WS_VISIBLE)) {
                WM().active = top;
                break;
            }
        }
    }
    if (hadFocus && !WM().focus && GetCurrentThreadId() == platform::ui::GuiThreadId())
        if (HWND successor = platform::ui::FocusAfter(hwnd, next, child)) SetFocus(successor);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    Window* w = WM().Find(hwnd);
    return w != nullptr;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    return WM().IsDescendant(parent, hwnd) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd)
{
    Window* w = WM().Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent)
{
    Window* w = OwnWindow(child);
    if (!w) return nullptr;
    Window* p = newParent ? OwnWindow(newParent) : nullptr;
    if (newParent && !p) return nullptr;
    HWND old = (w->style & WS_CHILD) ? w->parent : w->owner;
    WM().Unlink(w);
    if (p && (w->style & WS_CHILD)) {
        w->parent = newParent;
    } else if (p) {
        w->owner = WM().TopLevelOf(newParent);
    } else {
        // Without a parent a child becomes a top-level window at the same place.
        w->style &= ~static_cast<DWORD>(WS_CHILD);
        w->style |= WS_POPUP;
        w->parent = nullptr;
    }
    // Put at the top of its new siblings; its rectangle keeps its numbers, now in
    // the new parent's client coordinates.
    WM().Link(w, true);
    platform::ui::ScreenChanged();
    return old;
}

HWND GetWindow(HWND hwnd, UINT cmd)
{
    Window* w = WM().Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (cmd == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->owner;
    // Siblings in creation order (children) or in stacking order (top-level windows).
    const std::vector<HWND>* list = nullptr;
    std::vector<HWND> topLevel;
    if (w->style & WS_CHILD) {
        Window* p = WM().Find(w->parent);
        if (!p) return nullptr;
        list = &p->children;
    } else {
        topLevel = WM().TopLevel();
        list = &topLevel;
    }
    auto it = std::find(list->begin(), list->end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST:
        return list->empty() ? nullptr : list->front();
    case GW_HWNDLAST:
        return list->empty() ? nullptr : list->back();
    case GW_HWNDNEXT:
        return (it == list->end() || it + 1 == list->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return (it == list->end() || it == list->begin()) ? nullptr : *(it - 1);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    if (!hwnd) {
        const std::vector<HWND> tops = WM().TopLevel();
        return tops.empty() ? nullptr : tops.front();
    }
    Window* w = WM().Find(hwnd);
    return (w && !w->zorder.empty()) ? w->zorder.front() : nullptr;
}

HWND GetDlgItem(HWND dialog, int id)
{
    Window* w = WM().Find(dialog);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    for (HWND c : w->children) {
        Window* child = WM().Find(c);
        if (child && static_cast<int>(static_cast<WORD>(child->id)) == static_cast<int>(static_cast<WORD>(id)))
            return c;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    Window* w = WM().Find(hwnd);
    return (w && (w->style & WS_CHILD)) ? static_cast<int>(w->id) : 0;
}

HWND GetDesktopWindow()
{
    return nullptr;
}

namespace
{

constexpr const char16_t* kTaskBarClass = u"HHTaskBar";

// The shell's task bar, which the image has none of: with `[shell] taskbar = 1`
// in the bench settings a hidden, empty top-level window of its class stands in,
// so a program's EnableWindow/ShowWindow on it can be watched. It does nothing else.
HWND MakeTaskBarStandIn()
{
    if (!platform::bench::GetBool("shell", "taskbar", false)) return nullptr;
    if (!platform::ui::FindClass(kTaskBarClass)) {
        WNDCLASS wc{};
        wc.lpfnWndProc = &DefWindowProc;
        wc.lpszClassName = kTaskBarClass;
        RegisterClass(&wc);
    }
    return CreateWindowEx(0, kTaskBarClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

bool SameClassName(const std::u16string& a, const char16_t* b)
{
    std::u16string other(b);
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    return a.size() == other.size() &&
           std::equal(a.begin(), a.end(), other.begin(), [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

} // namespace

HWND FindWindow(LPCTSTR className, LPCTSTR windowName)
{
    {
        auto tree = WM().LockTree();
        for (HWND h : WM().TopLevel()) {
            Window* w = WM().Find(h);
            if (!w || w->destroying) continue;
            if (className && !SameClassName(w->cls->name, className)) continue;
            if (windowName && w->text != std::u16string(windowName)) continue;
            return h;
        }
    }
    if (className && !windowName && SameClassName(kTaskBarClass, className)) return MakeTaskBarStandIn();
    return nullptr;
}

// ---- Texts --------------------------------------------------------------------------------

BOOL SetWindowText(HWND hwnd, LPCTSTR text)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")));
}

int GetWindowText(HWND hwnd, LPTSTR buffer, int bufferMax)
{
    if (!buffer || bufferMax <= 0) return 0;
    buffer[0] = 0;
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferMax), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd)
{
    return IsWindow(hwnd) ? static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCTSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPTSTR buffer, int bufferMax)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        if (buffer && bufferMax > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(item, buffer, bufferMax));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    std::u16string s;
    std::string n = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    for (char c : n)
        s += static_cast<char16_t>(c);
    return SetDlgItemText(dialog, id, s.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    TCHAR buf[64];
    GetDlgItemText(dialog, id, buf, 64);
    std::string n;
    for (TCHAR* p = buf; *p; ++p)
        n += static_cast<char>(*p < 128 ? *p : '?');
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(n.c_str(), &end, 10);
    bool ok = !n.empty() && end && *end == 0 && errno == 0 &&
              (isSigned ? (v >= INT32_MIN && v <= INT32_MAX) : (v >= 0 && v <= UINT32_MAX));
    if (translated) *translated = ok ? TRUE : FALSE;
    return ok ? static_cast<UINT>(v) : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    SendMessage(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    for (int id = firstId; id <= lastId; ++id)
        CheckDlgButton(dialog, id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// ---- Timers --------------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return 0;
    platform::ui::Timer& t = w->timers[id];
    t.periodMs = elapseMs;
    // Re-arming with another callback (or none) replaces it, as the period.
    t.proc = proc;
    t.dueTick = platform::clock::TickMs() + std::max<UINT>(elapseMs, 1);
    // Wake the loop so its next wait honours the new deadline.
    if (auto queue = platform::FindQueue(w->threadId)) queue->Post(nullptr, WM_NULL, 0, 0);
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    Window* w = WM().Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return w->timers.erase(id) ? TRUE : FALSE;
}

// ---- Odds and ends ---------------------------------------------------------------------------------

BOOL GetCursorPos(LPPOINT point)
{
    if (!point) return FALSE;
    *point = platform::LastCursorPos();
    return TRUE;
}

BOOL MessageBeep(UINT)
{
    return TRUE;
}

HICON LoadIcon(HINSTANCE, LPCTSTR name)
{
    // Icons are only handed back to SetIcon; the device shows none in captions.
    return reinterpret_cast<HICON>(const_cast<TCHAR*>(name ? name : u""));
}

HCURSOR LoadCursor(HINSTANCE, LPCTSTR)
{
    return nullptr;
}

HCURSOR SetCursor(HCURSOR)
{
    return nullptr;
}
