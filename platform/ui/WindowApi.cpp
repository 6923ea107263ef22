#include "platform/ui/WindowApi.h"

#include <algorithm>
#include <cstring>

#include <QPainter>

#include "platform/base/BenchSettings.h"
#include "platform/base/LastError.h"
#include "platform/base/VirtualClock.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiQt.h"
#include "platform/threads/ThreadQueue.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/Wnd.h"

using platform::ui::Window;
using platform::ui::WindowManager;

namespace {

WindowManager& WM()
{
    return WindowManager::Get();
}

// The window for a call that must run on the window's own thread.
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

int CopyText(const std::u16string& text, LPTSTR buffer, int bufferMax)
{
    if (!buffer || bufferMax <= 0) return 0;
    int n = std::min(static_cast<int>(text.size()), bufferMax - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n) * sizeof(TCHAR));
    buffer[n] = 0;
    return n;
}

void SendSize(Window* w)
{
    QRect c = WM().ClientInWindow(*w);
    HWND h = w->hwnd;
    platform::ui::CallWindow(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width(), c.height()));
}

void DestroyTree(HWND hwnd);

}  // namespace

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
    w->font = nullptr;
    Window* raw = w.get();
    HWND hwnd = WM().Add(std::move(w));
    WM().Link(raw);
    if (hook) platform::ui::AttachPermanent(raw, hook);

    CREATESTRUCT cs{param, instance, menuOrId, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                    className, exStyle};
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

namespace {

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
    for (HWND c : children) FinishDestroy(c);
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
    for (HWND h : WM().All()) {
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

}  // namespace

BOOL DestroyWindow(HWND hwnd)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    w->destroying = true;
    HWND active = WM().active;
    DestroyTree(hwnd);
    if (active == hwnd) {
        // Activation goes back to the topmost visible top-level window left.
        for (HWND top : WM().TopLevel()) {
            Window* t = WM().Find(top);
            if (t && (t->style & WS_VISIBLE)) {
                WM().active = top;
                break;
            }
        }
    }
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
    if (w->style & WS_CHILD) {
        Window* p = WM().Find(w->parent);
        if (!p) return nullptr;
        list = &p->children;
    } else {
        list = &WM().TopLevel();
    }
    auto it = std::find(list->begin(), list->end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST: return list->empty() ? nullptr : list->front();
    case GW_HWNDLAST: return list->empty() ? nullptr : list->back();
    case GW_HWNDNEXT: return (it == list->end() || it + 1 == list->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == list->end() || it == list->begin()) ? nullptr : *(it - 1);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    if (!hwnd) return WM().TopLevel().empty() ? nullptr : WM().TopLevel().front();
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

namespace {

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

}  // namespace

HWND FindWindow(LPCTSTR className, LPCTSTR windowName)
{
    for (HWND h : WM().TopLevel()) {
        Window* w = WM().Find(h);
        if (!w || w->destroying) continue;
        if (className && !SameClassName(w->cls->name, className)) continue;
        if (windowName && w->text != std::u16string(windowName)) continue;
        return h;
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
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferMax),
                                        reinterpret_cast<LPARAM>(buffer)));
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
    for (char c : n) s += static_cast<char16_t>(c);
    return SetDlgItemText(dialog, id, s.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    TCHAR buf[64];
    GetDlgItemText(dialog, id, buf, 64);
    std::string n;
    for (TCHAR* p = buf; *p; ++p) n += static_cast<char>(*p < 128 ? *p : '?');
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
    for (int id = firstId; id <= lastId; ++id) CheckDlgButton(dialog, id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// ---- Showing, enabling, placing ------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int cmd)
{
    if (!hwnd) return FALSE;  // harmless on NULL, as the programs rely on
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    bool was = (w->style & WS_VISIBLE) != 0;
    bool show = cmd != SW_HIDE;
    if (show == was) return was ? TRUE : FALSE;
    platform::ui::CallWindow(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    w = WM().Find(hwnd);
    if (!w) return was ? TRUE : FALSE;
    if (show) {
        w->style |= WS_VISIBLE;
        w->frameDirty = true;
        WM().Invalidate(w, nullptr, true);
        if (!(w->style & WS_CHILD) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) {
            WM().active = hwnd;
            HWND focus = WM().focus;
            if (!focus || (focus != hwnd && !WM().IsDescendant(hwnd, focus))) SetFocus(hwnd);
        }
        platform::ui::WindowShown(hwnd);
    } else {
        platform::ui::WindowLeaving(hwnd);
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        if (WM().focus == hwnd || WM().IsDescendant(hwnd, WM().focus)) {
            // The focus leaves a hidden window for its parent (a top-level's owner,
            // which takes activation too); none when that one is disabled.
            HWND next = (w->style & WS_CHILD) ? w->parent : w->owner;
            Window* n = WM().Find(next);
            if (!n || (n->style & WS_DISABLED)) next = nullptr;
            SetFocus(next);
        }
        if (WM().active == hwnd) WM().active = (w->style & WS_CHILD) ? WM().active : w->owner;
    }
    platform::ui::ScreenChanged();
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    Window* w = WM().Find(hwnd);
    return (w && WM().IsVisible(*w)) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    if (!hwnd) return FALSE;
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable == !wasDisabled) return wasDisabled ? TRUE : FALSE;
    if (enable) {
        w->style &= ~static_cast<DWORD>(WS_DISABLED);
    } else {
        w->style |= WS_DISABLED;
        if (WM().focus == hwnd) SetFocus(nullptr);
        if (WM().capture == hwnd) WM().capture = nullptr;
    }
    platform::ui::CallWindow(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    if ((w = WM().Find(hwnd))) WM().Invalidate(w, nullptr, true);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Window* w = WM().Find(hwnd);
    return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    CRect old = w->rect;
    CRect r = old;
    if (!(flags & SWP_NOMOVE)) r.MoveToXY(x, y);
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(0, cx);
        r.bottom = r.top + std::max(0, cy);
    }
    w->rect = r;
    if (!(flags & SWP_NOZORDER)) WM().Restack(w, insertAfter);
    bool sized = r.Width() != old.Width() || r.Height() != old.Height();
    if (sized) {
        w->frameDirty = true;
        // Children that lay outside the old rectangle were never painted there:
        // a grown window repaints its whole tree.
        WM().InvalidateTree(w, true);
        SendSize(w);
        if (!IsWindow(hwnd)) return TRUE;
    }
    if (r.left != old.left || r.top != old.top)
        platform::ui::CallWindow(hwnd, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    platform::ui::ScreenChanged();
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    if (!SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE)) return FALSE;
    if (repaint)
        if (Window* w = WM().Find(hwnd)) WM().Invalidate(w, nullptr, true);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    Window* w = WM().Find(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = WM().WindowRectOnScreen(*w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    Window* w = WM().Find(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    QRect c = WM().ClientInWindow(*w);
    *rect = RECT{0, 0, c.width(), c.height()};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    Window* w = WM().Find(hwnd);
    if (!w || !point) return FALSE;
    QPoint o = WM().ClientOriginOnScreen(*w);
    point->x += o.x();
    point->y += o.y();
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    Window* w = WM().Find(hwnd);
    if (!w || !point) return FALSE;
    QPoint o = WM().ClientOriginOnScreen(*w);
    point->x -= o.x();
    point->y -= o.y();
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    QPoint a, b;
    if (Window* f = WM().Find(from)) a = WM().ClientOriginOnScreen(*f);
    if (Window* t = WM().Find(to)) b = WM().ClientOriginOnScreen(*t);
    int dx = a.x() - b.x(), dy = a.y() - b.y();
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

LONG GetWindowLong(HWND hwnd, int index)
{
    Window* w = WM().Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_ID: return static_cast<LONG>(w->id);
    case GWL_USERDATA: return static_cast<LONG>(w->userData);
    case DWL_MSGRESULT: return static_cast<LONG>(w->dialogResult);
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return 0;
    LONG old = GetWindowLong(hwnd, index);
    switch (index) {
    case GWL_STYLE: {
        // Visibility changes only through ShowWindow; scroll information stays
        // when the bars are removed.
        DWORD keep = w->style & WS_VISIBLE;
        w->style = (static_cast<DWORD>(value) & ~static_cast<DWORD>(WS_VISIBLE)) | keep;
        w->frameDirty = true;
        WM().Invalidate(w, nullptr, true);
        break;
    }
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        w->frameDirty = true;
        break;
    case GWL_ID: w->id = static_cast<UINT>(value); break;
    case GWL_USERDATA: w->userData = value; break;
    case DWL_MSGRESULT: w->dialogResult = value; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
    return old;
}

int GetClassName(HWND hwnd, LPTSTR buffer, int bufferMax)
{
    Window* w = WM().Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return CopyText(w->cls->name, buffer, bufferMax);
}

// ---- Painting -------------------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    if (rect) {
        QRegion area(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
        WM().Invalidate(w, &area, erase);
    } else {
        WM().Invalidate(w, nullptr, erase);
    }
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    if (rect)
        w->update -= QRegion(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
    else
        w->update = QRegion();
    if (w->update.isEmpty()) w->erase = false;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!OwnWindow(hwnd)) return FALSE;
    platform::ui::PaintNow(hwnd, true);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    if (flags & RDW_INVALIDATE) {
        if (region) {
            QRegion area = platform::gdi::RegionOf(region);
            WM().Invalidate(w, &area, (flags & RDW_ERASE) != 0);
        } else {
            InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
        }
        if (flags & RDW_FRAME) w->frameDirty = true;
        if (flags & RDW_ALLCHILDREN) WM().InvalidateTree(w, (flags & RDW_ERASE) != 0);
    }
    if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) platform::ui::PaintNow(hwnd, (flags & RDW_ALLCHILDREN) != 0);
    return TRUE;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return 0;
    if (w->region && w->region != region) {
        platform::gdi::SetRegionOwnedByWindow(w->region, false);
        DeleteObject(w->region);
    }
    w->region = region;
    if (region) platform::gdi::SetRegionOwnedByWindow(region, true);
    if (redraw) WM().Invalidate(w, nullptr, true);
    platform::ui::ScreenChanged();
    return 1;
}

// ---- Focus, capture, activation ----------------------------------------------------------------

HWND SetFocus(HWND hwnd)
{
    // The keyboard focus belongs to the UI thread's windows: a worker's hidden
    // windows neither take it nor take it away (nor may it call into the UI
    // thread's windows to tell them).
    if (platform::ui::GuiThreadId() != 0 && GetCurrentThreadId() != platform::ui::GuiThreadId()) return nullptr;
    HWND old = WM().focus;
    if (hwnd) {
        Window* w = OwnWindow(hwnd);
        if (!w) return nullptr;
        if (w->style & WS_DISABLED) return nullptr;
    }
    if (old == hwnd) return old;
    WM().focus = hwnd;
    if (old && IsWindow(old)) platform::ui::CallWindow(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && IsWindow(hwnd) && WM().focus == hwnd) {
        HWND top = WM().TopLevelOf(hwnd);
        if (top) WM().active = top;
        platform::ui::CallWindow(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus()
{
    return WM().focus;
}

HWND SetCapture(HWND hwnd)
{
    HWND old = WM().capture;
    if (hwnd && !OwnWindow(hwnd)) return old;
    WM().capture = hwnd;
    if (old && old != hwnd && IsWindow(old))
        platform::ui::CallWindow(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = WM().capture;
    WM().capture = nullptr;
    if (old && IsWindow(old)) platform::ui::CallWindow(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return WM().capture;
}

HWND GetActiveWindow()
{
    return WM().active;
}

HWND SetActiveWindow(HWND hwnd)
{
    HWND old = WM().active;
    if (hwnd && !OwnWindow(hwnd)) return nullptr;
    WM().active = hwnd ? WM().TopLevelOf(hwnd) : nullptr;
    return old;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    return SetActiveWindow(hwnd) || hwnd ? TRUE : FALSE;
}

HWND GetForegroundWindow()
{
    return WM().active;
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

// ---- Scrolling -----------------------------------------------------------------------------------

namespace {

void Clamp(SCROLLINFO& si)
{
    // The window's rule: nPos within [nMin, nMax - max(nPage - 1, 0)].
    int range = si.nMax - si.nMin + 1;
    if (range < 0) range = 0;
    if (si.nPage > static_cast<UINT>(range)) si.nPage = static_cast<UINT>(range);
    int maxPos = si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0);
    if (maxPos < si.nMin) maxPos = si.nMin;
    si.nPos = std::clamp(si.nPos, si.nMin, maxPos);
}

}  // namespace

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    Window* w = OwnWindow(hwnd);
    if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    SCROLLINFO& si = w->scroll[bar];
    if (info->fMask & SIF_RANGE) {
        si.nMin = info->nMin;
        si.nMax = info->nMax;
    }
    if (info->fMask & SIF_PAGE) si.nPage = info->nPage;
    if (info->fMask & SIF_POS) si.nPos = info->nPos;
    Clamp(si);
    if (redraw) w->frameDirty = true;
    return si.nPos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info)
{
    Window* w = WM().Find(hwnd);
    if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
    const SCROLLINFO& si = w->scroll[bar];
    if (info->fMask & SIF_RANGE) {
        info->nMin = si.nMin;
        info->nMax = si.nMax;
    }
    if (info->fMask & SIF_PAGE) info->nPage = si.nPage;
    if (info->fMask & SIF_POS) info->nPos = si.nPos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = si.nPos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    Window* w = WM().Find(hwnd);
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    int old = w->scroll[bar].nPos;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar)
{
    Window* w = WM().Find(hwnd);
    return (w && (bar == SB_HORZ || bar == SB_VERT)) ? w->scroll[bar].nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    return SetScrollInfo(hwnd, bar, &si, redraw) >= 0 && IsWindow(hwnd);
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos)
{
    Window* w = WM().Find(hwnd);
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
    if (minPos) *minPos = w->scroll[bar].nMin;
    if (maxPos) *maxPos = w->scroll[bar].nMax;
    return TRUE;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect)
{
    Window* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    QRect client(QPoint(0, 0), WM().ClientInWindow(*w).size());
    auto toQt = [](const RECT* r) { return QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)); };
    QRect area = scrollRect ? toQt(scrollRect) & client : client;
    // Only pixels inside the clip rectangle change, whatever is scrolled into it.
    const QRect clip = clipRect ? toQt(clipRect) & client : client;
    // Move the pixels, then let the exposed strip repaint.
    if (!w->surface.isNull()) {
        QImage copy = w->surface.copy(area.translated(WM().ClientInWindow(*w).topLeft()));
        QPainter p(&w->surface);
        p.setClipRect((area & clip).translated(WM().ClientInWindow(*w).topLeft()));
        p.drawImage(area.topLeft() + WM().ClientInWindow(*w).topLeft() + QPoint(dx, dy), copy);
    }
    // What was waiting to be painted inside the scrolled area moved with the
    // pixels; the part leaving the area is gone with them.
    const QRegion moving = w->update & QRegion(area & clip);
    w->update = (w->update - moving) | (moving.translated(dx, dy) & QRegion(area & clip));
    QRegion exposed = (QRegion(area) - QRegion(area.translated(dx, dy))) & QRegion(clip);
    WM().Invalidate(w, &exposed, true);
    if (!scrollRect) {
        for (HWND c : w->children) {
            if (Window* child = WM().Find(c)) {
                child->rect.OffsetRect(dx, dy);
                platform::ui::CallWindow(c, WM_MOVE, 0, MAKELPARAM(child->rect.left, child->rect.top));
            }
        }
    }
    platform::ui::ScreenChanged();
    return TRUE;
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
